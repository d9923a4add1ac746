#pragma once

#include <QString>

class OrvaDialogs;

// The folders outside the program's own directory that an installed program
// uses. Tests hand in folders of their own.
struct OrvaUserPlaces {
    // The installation's shared files ("samples/" in it); a program whose
    // installation has none runs from its own directory.
    QString installedDataDirectory;
    QString configHome; // $XDG_CONFIG_HOME
    QString dataHome; // $XDG_DATA_HOME

    // The running user's folders and the shared files installed with the
    // program at programFilePath.
    static OrvaUserPlaces forProgram(const QString& programFilePath);
};

// Where the flipcharts are. The INI file chooses between the default mode (the
// default data directory) and the Workstation mode (a shared directory named
// in the file); an unusable Workstation directory makes the user pick one, and
// a picked directory is remembered once a flipchart from it has loaded.
//
// A program that keeps its files beside it (its INI file, a flipchart or the
// edit-mode marker is in its directory, or it was never installed) keeps
// everything there. An installed program keeps the INI file and the marker in
// the user's configuration folder and the default data directory in the
// user's data folder, which its first start fills with the bundled samples.
class OrvaConfiguration {
public:
    // programFilePath: the running executable; the INI file is named after it
    // with the extension replaced by ".ini".
    OrvaConfiguration(OrvaDialogs& dialogs, const QString& programFilePath);
    OrvaConfiguration(OrvaDialogs& dialogs, const QString& programFilePath,
                      const OrvaUserPlaces& places);

    QString AppDirectory; // the executable's directory, ends with "/"
    QString SettingsDirectory; // holds the INI file and the marker, ends with "/"
    QString DefaultDataDirectory; // the data directory of the default mode, ends with "/"
    QString RunMode;
    QString DataDirectory; // ends with "/" whenever the program sets it itself

    // True for an installed program that keeps the user's files in the user's folders.
    bool isInstalled() const { return m_installed; }
    QString iniFilePath() const { return m_iniFilePath; }
    QString editModeMarkerPath() const;
    bool isWorkstationMode() const;

    // False when the user declined to pick a data directory.
    bool ReadConfiguration();
    bool SelectDataDirectory();
    // Writes DataDirectory to the INI file when it differs from what is there.
    // Throws OrvaError when the file cannot be written.
    void RememberDataDirectory();

private:
    void seedDefaultDataDirectory() const;

    OrvaDialogs& m_dialogs;
    QString m_iniFilePath;
    QString m_samplesDirectory;
    bool m_installed = false;
};
