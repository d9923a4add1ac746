#pragma once

#include <QDialog>

// The About box. Created hidden at start-up and reused every time it is needed.
class TFrmAbout : public QDialog {
    Q_OBJECT

public:
    explicit TFrmAbout(QWidget* parent = nullptr);
};
