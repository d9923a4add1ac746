#include "passwords/EnterPassword.h"

TFrmEnterPassword::TFrmEnterPassword(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmEnterPassword"));
}
