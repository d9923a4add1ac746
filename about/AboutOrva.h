#pragma once

#include <QDialog>
#include <memory>

class TCEVersionInfo;

namespace Ui {
class TFrmAbout;
}

// The About box: the main window's caption, a tagline and the build number
// read from the program file's version block. Created hidden once at start-up
// and reused: it is not modal, stays on top, and every way of closing it only
// hides it.
class TFrmAbout : public QDialog {
    Q_OBJECT

public:
    explicit TFrmAbout(QWidget* parent = nullptr);
    ~TFrmAbout() override;

    // "About ORVA Vuzode": shows the main window's caption of this moment and
    // brings the box up without blocking the main window. It opens centred on
    // mainWindow (by default the active window, which is the main window when
    // its menu asks); a box already up is raised, not opened twice.
    void showAbout(const QString& mainWindowCaption, const QWidget* mainWindow = nullptr);

    TCEVersionInfo* CEVersionInfo1() const;

private:
    void FormCreate();
    void btnOKClick();
    void loadLogo();
    void fitLabels();

    std::unique_ptr<Ui::TFrmAbout> ui;
    TCEVersionInfo* m_CEVersionInfo1;
};
