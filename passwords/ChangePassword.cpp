#include "passwords/ChangePassword.h"

#include "flipchart/FlipchartData.h"
#include "flipchartview/ModuleFrame.h"
#include "passwords/EnterPassword.h"
#include "passwords/Passwords.h"
#include "platform/OrvaDialogs.h"
#include "platform/OrvaError.h"
#include "ui_ChangePassword.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <optional>

namespace {

// The password digest the flipchart file holds, or nothing when the file
// cannot be read.
std::optional<QString> passwordOnDisk(const QString& fileName)
{
    try {
        return FlipchartData::readFile(fileName).Password;
    } catch (const OrvaError&) {
        return std::nullopt;
    }
}

} // namespace

TFrmChangePW::TFrmChangePW(QWidget* parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::TFrmChangePW>())
{
    ui->setupUi(this);
    PasswordForm::setUp(*this, {ui->edtOldPW, ui->edtNewPW, ui->edtConfirmPW},
                        {ui->Label1, ui->Label4, ui->lblOldPW, ui->Label2, ui->Label3});
    // OK decides for itself whether the dialog closes.
    connect(ui->btnOK, &QPushButton::clicked, this, [this] {
        if (m_dialogs)
            m_dialogs->runCommand([this] { btnOKClick(); });
    });
}

TFrmChangePW::~TFrmChangePW() = default;

bool TFrmChangePW::Execute(TframModule& module, OrvaDialogs& dialogs, bool changeUse)
{
    // In the Set use the old-password row stays in sight, greyed.
    ui->lblOldPW->setEnabled(changeUse);
    ui->edtOldPW->clear();
    ui->edtOldPW->setEnabled(changeUse);
    ui->edtNewPW->clear();
    ui->edtConfirmPW->clear();
    setWindowTitle(changeUse ? QStringLiteral("Change Password") : QStringLiteral("Set Password"));
    Module = &module;
    m_dialogs = &dialogs;
    PasswordForm::showFlipchart(ui->lblModule, ui->lblFilename, module);
    PasswordForm::placeOver(*this, module);

    const bool done = exec() == QDialog::Accepted;
    // The hidden form is kept for the whole run: it must not hold passwords,
    // nor point at a flipchart it no longer serves.
    ui->edtOldPW->clear();
    ui->edtNewPW->clear();
    ui->edtConfirmPW->clear();
    Module = nullptr;
    m_dialogs = nullptr;
    if (!done)
        return false;
    dialogs.message(MessageKind::Confirmation,
                    changeUse ? QStringLiteral("Password Changed") : QStringLiteral("Password Set"),
                    MessageButtons::Ok);
    return true;
}

void TFrmChangePW::btnOKClick()
{
    if (!Module || !m_dialogs)
        return;

    // The old password is tested first: when all is wrong, that is what the user hears.
    if (changeUse() && PasswordDigest(ui->edtOldPW->text()) != Module->Password) {
        m_dialogs->message(MessageKind::Error, QStringLiteral("Old Password is Invalid"),
                           MessageButtons::Ok);
        ui->edtOldPW->clear();
        ui->edtOldPW->setFocus(Qt::OtherFocusReason);
        return;
    }

    // Compared as typed, blanks and all: a typing slip that trimming would
    // hide must still be caught before it becomes the password.
    if (ui->edtNewPW->text() != ui->edtConfirmPW->text()) {
        m_dialogs->message(MessageKind::Error, QStringLiteral("New Passwords Don't Match"),
                           MessageButtons::Ok);
        ui->edtNewPW->clear();
        ui->edtConfirmPW->clear();
        ui->edtNewPW->setFocus(Qt::OtherFocusReason);
        return;
    }

    // The password is saved with the whole flipchart; one without a card
    // would not be shown again, so that is the user's choice.
    if (!Module->ConfirmSave())
        return;
    const QString oldPassword = Module->Password;
    Module->Password = PasswordDigest(ui->edtNewPW->text());
    try {
        // The full save: card changes not yet saved go to the file as well.
        // A save the user held back (the file changed on disk) changes no
        // password; one that took the disk's version has the disk's.
        switch (Module->SaveFlipchart()) {
        case SaveOutcome::Saved:
            break;
        case SaveOutcome::NotSaved:
            Module->Password = oldPassword;
            return;
        case SaveOutcome::TookDiskVersion:
            reject();
            return;
        }
    } catch (const OrvaError& error) {
        // What the flipchart keeps must be what its file says, or the next
        // Edit Mode would ask for a password the file does not hold. A save
        // that wrote the file and failed only afterwards (a pending rename)
        // did change the password.
        const bool written = passwordOnDisk(Module->FileName) == Module->Password;
        if (!written)
            Module->Password = oldPassword;
        // Reported as every other failed save is.
        m_dialogs->reportException(error.message());
        if (!written)
            return;
    }
    accept();
}

bool TFrmChangePW::changeUse() const
{
    return ui->edtOldPW->isEnabledTo(this);
}

void TFrmChangePW::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TFrmChangePW::FormShow()
{
    if (ui->edtOldPW->isEnabledTo(this))
        ui->edtOldPW->setFocus(Qt::OtherFocusReason);
    else
        ui->edtNewPW->setFocus(Qt::OtherFocusReason);
}

QLabel* TFrmChangePW::lblModule() const
{
    return ui->lblModule;
}

QLabel* TFrmChangePW::lblFilename() const
{
    return ui->lblFilename;
}

QLabel* TFrmChangePW::lblOldPW() const
{
    return ui->lblOldPW;
}

QLineEdit* TFrmChangePW::edtOldPW() const
{
    return ui->edtOldPW;
}

QLineEdit* TFrmChangePW::edtNewPW() const
{
    return ui->edtNewPW;
}

QLineEdit* TFrmChangePW::edtConfirmPW() const
{
    return ui->edtConfirmPW;
}

QPushButton* TFrmChangePW::btnOK() const
{
    return ui->btnOK;
}

QPushButton* TFrmChangePW::btnCancel() const
{
    return ui->btnCancel;
}

bool ShowChangePasswordDialog(TFrmChangePW& form, TframModule& module, OrvaDialogs& dialogs)
{
    return form.Execute(module, dialogs, true);
}

bool ShowSetPasswordDialog(TFrmChangePW& form, TframModule& module, OrvaDialogs& dialogs)
{
    return form.Execute(module, dialogs, false);
}
