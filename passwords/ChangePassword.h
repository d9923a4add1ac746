#pragma once

#include <QDialog>
#include <memory>

class OrvaDialogs;
class QLabel;
class QLineEdit;
class QPushButton;
class TframModule;

namespace Ui {
class TFrmChangePW;
}

// The Change Password and Set Password dialog: one form for both uses, told
// apart by whether the old-password row is enabled. Created hidden at
// start-up and reused; every opening fills it afresh.
class TFrmChangePW : public QDialog {
    Q_OBJECT

public:
    explicit TFrmChangePW(QWidget* parent = nullptr);
    ~TFrmChangePW() override;

    // The flipchart the open dialog acts on; none while the dialog is closed.
    TframModule* Module = nullptr;

    // Fills the form for one opening and runs it modally. True when OK
    // stored and saved the new password.
    bool Execute(TframModule& module, OrvaDialogs& dialogs, bool changeUse);

    // Checks the entries, stores the new password's digest, saves the
    // flipchart and closes the dialog; a failed check keeps it open.
    void btnOKClick();

    QLabel* lblModule() const;
    QLabel* lblFilename() const;
    QLabel* lblOldPW() const;
    QLineEdit* edtOldPW() const;
    QLineEdit* edtNewPW() const;
    QLineEdit* edtConfirmPW() const;
    QPushButton* btnOK() const;
    QPushButton* btnCancel() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();
    bool changeUse() const;

    std::unique_ptr<Ui::TFrmChangePW> ui;
    OrvaDialogs* m_dialogs = nullptr;
};

// Replaces the flipchart's password after checking the old one; "Password
// Changed" on success. Two empty new boxes remove the password.
bool ShowChangePasswordDialog(TFrmChangePW& form, TframModule& module, OrvaDialogs& dialogs);

// Gives a password to a flipchart that has none; no old password is asked
// for. "Password Set" on success.
bool ShowSetPasswordDialog(TFrmChangePW& form, TframModule& module, OrvaDialogs& dialogs);
