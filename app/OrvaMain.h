#pragma once

#include "app/Configuration.h"

#include <QWidget>
#include <memory>

class OrvaDialogs;
class OrvaApplication;
class QMenu;
class QTabWidget;

namespace Ui {
class TFrmOrvaMain;
}

// The main window: one tab per valid flipchart of the data directory. It is
// created first and its closing ends the program.
class TFrmOrvaMain : public QWidget {
    Q_OBJECT

public:
    // programFilePath is the running executable (the INI file, the marker file
    // and the default data directory are beside it). application, when given,
    // gets the exception report installed.
    TFrmOrvaMain(OrvaDialogs& dialogs, const QString& programFilePath,
                 OrvaApplication* application = nullptr, QWidget* parent = nullptr);
    ~TFrmOrvaMain() override;

    // False when the configuration was refused: the window must not be shown
    // and the program ends.
    bool configurationAccepted() const { return m_configurationAccepted; }

    const QString& AppDirectory() const { return m_configuration.AppDirectory; }
    const QString& RunMode() const { return m_configuration.RunMode; }
    const QString& DataDirectory() const { return m_configuration.DataDirectory; }
    bool FlipchartsLoaded() const { return m_flipchartsLoaded; }

    bool ReadConfiguration() { return m_configuration.ReadConfiguration(); }
    bool SelectDataDirectory() { return m_configuration.SelectDataDirectory(); }
    void RememberDataDirectory() { m_configuration.RememberDataDirectory(); }

    // The exception report: "ORVA Exception: " and the message, in a plain box.
    void HandleException(const QString& message);

    QTabWidget* pgMain() const;
    QMenu* pmnuEditing() const { return m_pmnuEditing; }
    QMenu* mnuFlipcharts() const { return m_mnuFlipcharts; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormCreate(OrvaApplication* application);

    std::unique_ptr<Ui::TFrmOrvaMain> ui;
    OrvaDialogs& m_dialogs;
    OrvaConfiguration m_configuration;
    OrvaApplication* m_application = nullptr;
    bool m_configurationAccepted = false;
    bool m_flipchartsLoaded = false;
    bool m_centred = false;
    QMenu* m_pmnuEditing;
    QMenu* m_mnuFlipcharts;
};
