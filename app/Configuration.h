#pragma once

#include <QString>

class OrvaDialogs;

// Where the flipcharts are. The INI file beside the program chooses between
// the default mode (the program's own directory) and the Workstation mode (a
// shared directory named in the file); an unusable Workstation directory makes
// the user pick one, and a picked directory is remembered once a flipchart
// from it has loaded.
class OrvaConfiguration {
public:
    // programFilePath: the running executable; the INI file is its name with
    // the extension replaced by ".ini", in its directory.
    OrvaConfiguration(OrvaDialogs& dialogs, const QString& programFilePath);

    QString AppDirectory; // ends with "/"
    QString RunMode;
    QString DataDirectory; // ends with "/" whenever the program sets it itself

    QString iniFilePath() const { return m_iniFilePath; }
    bool isWorkstationMode() const;

    // False when the user declined to pick a data directory.
    bool ReadConfiguration();
    bool SelectDataDirectory();
    // Writes DataDirectory to the INI file when it differs from what is there.
    // Throws OrvaError when the file cannot be written.
    void RememberDataDirectory();

private:
    OrvaDialogs& m_dialogs;
    QString m_iniFilePath;
};
