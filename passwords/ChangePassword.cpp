#include "passwords/ChangePassword.h"

TFrmChangePW::TFrmChangePW(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmChangePW"));
}
