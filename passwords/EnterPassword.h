#pragma once

#include <QDialog>
#include <memory>

class OrvaDialogs;
class QLabel;
class QLineEdit;
class TframModule;

namespace Ui {
class TFrmEnterPassword;
}

// The edit-mode password dialog. Created hidden at start-up and reused every
// time it is needed; ShowEnterPasswordDialog fills it afresh at each opening.
class TFrmEnterPassword : public QDialog {
    Q_OBJECT

public:
    explicit TFrmEnterPassword(QWidget* parent = nullptr);
    ~TFrmEnterPassword() override;

    QLabel* lblModule() const;
    QLabel* lblFilename() const;
    QLineEdit* edtEnterPassword() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();

    std::unique_ptr<Ui::TFrmEnterPassword> ui;
};

// Asks for the flipchart's password. True when OK was pressed and the digest
// of the typed text equals the flipchart's Password, so edit mode may start.
// A wrong entry is answered with "Invalid Password"; there is no second try.
bool ShowEnterPasswordDialog(TFrmEnterPassword& form, TframModule& module, OrvaDialogs& dialogs);

// What both password dialogs share.
namespace PasswordForm {

// Fixed border, stays on top, the dialog font, the edit boxes' font and the
// labels sized to their texts. Called once the form's controls are made.
void setUp(QDialog& form, const QList<QLineEdit*>& edits, const QList<QLabel*>& fitLabels);

// The flipchart's title and the file-name part of its path.
void showFlipchart(QLabel* lblModule, QLabel* lblFilename, const TframModule& module);

// Centres the form on the window that holds the flipchart, when that window is shown.
void placeOver(QDialog& form, const QWidget& owner);

} // namespace PasswordForm
