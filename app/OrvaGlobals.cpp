/*
 * Holds the edit-mode flag, false until the main window finds the marker file.
 */
#include "app/OrvaGlobals.h"

bool EditModeFileFound = false;
