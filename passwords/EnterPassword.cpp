#include "passwords/EnterPassword.h"

#include "flipchartview/ModuleFrame.h"
#include "passwords/Passwords.h"
#include "platform/OrvaDialogs.h"
#include "ui_EnterPassword.h"

#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QShowEvent>

TFrmEnterPassword::TFrmEnterPassword(QWidget* parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::TFrmEnterPassword>())
{
    ui->setupUi(this);
    PasswordForm::setUp(*this, {ui->edtEnterPassword}, {ui->Label1, ui->Label4});
}

TFrmEnterPassword::~TFrmEnterPassword() = default;

QLabel* TFrmEnterPassword::lblModule() const
{
    return ui->lblModule;
}

QLabel* TFrmEnterPassword::lblFilename() const
{
    return ui->lblFilename;
}

QLineEdit* TFrmEnterPassword::edtEnterPassword() const
{
    return ui->edtEnterPassword;
}

void TFrmEnterPassword::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TFrmEnterPassword::FormShow()
{
    ui->edtEnterPassword->setFocus(Qt::OtherFocusReason);
}

bool ShowEnterPasswordDialog(TFrmEnterPassword& form, TframModule& module, OrvaDialogs& dialogs)
{
    QLineEdit* edit = form.edtEnterPassword();
    edit->clear();
    PasswordForm::showFlipchart(form.lblModule(), form.lblFilename(), module);
    // Focusing a hidden box only makes it the one to get the focus when shown.
    edit->setFocus(Qt::OtherFocusReason);
    PasswordForm::placeOver(form, module);

    const bool confirmed = form.exec() == QDialog::Accepted;
    const QString typed = edit->text();
    // The hidden form is kept for the whole run: it must not hold the password.
    edit->clear();
    if (!confirmed)
        return false;

    const QString digest = PasswordDigest(typed);
    module.EnteredPasswordDigest = digest;
    if (module.Password == digest)
        return true;
    dialogs.message(MessageKind::Warning, QStringLiteral("Invalid Password"), MessageButtons::Ok);
    return false;
}

namespace PasswordForm {

void setUp(QDialog& form, const QList<QLineEdit*>& edits, const QList<QLabel*>& fitLabels)
{
    form.setWindowFlag(Qt::WindowStaysOnTopHint);
    form.setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
    form.setFixedSize(form.size());

    QFont dialogFont(QStringLiteral("MS Sans Serif"));
    dialogFont.setStyleHint(QFont::SansSerif);
    dialogFont.setPixelSize(14);
    form.setFont(dialogFont);

    // Passwords in a fixed-pitch face, so the number of stars tells the length.
    QFont editFont(QStringLiteral("Courier"));
    editFont.setStyleHint(QFont::TypeWriter);
    editFont.setPixelSize(15);
    for (QLineEdit* edit : edits) {
        edit->setFont(editFont);
        edit->setEchoMode(QLineEdit::Password);
    }
    for (QLabel* label : fitLabels)
        label->adjustSize();
}

void showFlipchart(QLabel* lblModule, QLabel* lblFilename, const TframModule& module)
{
    lblModule->setText(module.Title);
    lblFilename->setText(QFileInfo(module.FileName).fileName());
}

void placeOver(QDialog& form, const QWidget& owner)
{
    const QWidget* window = owner.window();
    if (!window || !window->isVisible())
        return;
    // Client areas, not frames: a form never shown yet does not know its frame.
    QRect area = form.geometry();
    area.moveCenter(window->geometry().center());
    form.setGeometry(area);
}

} // namespace PasswordForm
