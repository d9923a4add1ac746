#pragma once

#include <QDialog>

// The Change/Set Password dialog. Created hidden at start-up and reused every time it is needed.
class TFrmChangePW : public QDialog {
    Q_OBJECT

public:
    explicit TFrmChangePW(QWidget* parent = nullptr);
};
