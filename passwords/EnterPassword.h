#pragma once

#include <QDialog>

// The edit-mode password dialog. Created hidden at start-up and reused every time it is needed.
class TFrmEnterPassword : public QDialog {
    Q_OBJECT

public:
    explicit TFrmEnterPassword(QWidget* parent = nullptr);
};
