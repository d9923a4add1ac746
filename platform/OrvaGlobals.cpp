/*
 * The edit-mode flag starts false until the main window sets it.
 */
#include "platform/OrvaGlobals.h"

bool EditModeFileFound = false;
