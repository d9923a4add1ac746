#include "app/Configuration.h"

#include "app/DirUtils.h"
#include "platform/IniFile.h"
#include "platform/OrvaDialogs.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

// ORVA_INSTALLED_DATA_DIR, from the build: the installed shared files relative
// to the installed program's directory.

namespace {
const QString UserFolderName = QStringLiteral("OrvaVuzode");
const QString EditModeMarker = QStringLiteral("editmode_on.txt");
const QString MainSection = QStringLiteral("Main");
const QString RunModeKey = QStringLiteral("RunMode");
const QString SharedDataDirectoryKey = QStringLiteral("SharedDataDirectory");
const QString Workstation = QStringLiteral("Workstation");

// Copies the files and folders below source into target, which exists.
// Best effort: a file that cannot be copied is left out.
void copyTree(const QString& source, const QString& target)
{
    const QDir sourceDir(source);
    QDirIterator it(source, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo entry(it.next());
        const QString destination = target + sourceDir.relativeFilePath(entry.filePath());
        if (entry.isDir()) {
            QDir().mkpath(destination);
        } else if (entry.isFile() && QFile::copy(entry.filePath(), destination)) {
            // The installed files are read-only for the user; the copies are the user's own.
            QFile::setPermissions(destination, QFile::permissions(destination)
                                                   | QFile::ReadOwner | QFile::WriteOwner);
        }
    }
}
} // namespace

OrvaUserPlaces OrvaUserPlaces::forProgram(const QString& programFilePath)
{
    OrvaUserPlaces places;
    places.installedDataDirectory = QDir::cleanPath(QFileInfo(programFilePath).absolutePath()
                                                    + QStringLiteral("/" ORVA_INSTALLED_DATA_DIR));
    places.configHome = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    places.dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return places;
}

OrvaConfiguration::OrvaConfiguration(OrvaDialogs& dialogs, const QString& programFilePath)
    : OrvaConfiguration(dialogs, programFilePath, OrvaUserPlaces::forProgram(programFilePath))
{
}

OrvaConfiguration::OrvaConfiguration(OrvaDialogs& dialogs, const QString& programFilePath,
                                     const OrvaUserPlaces& places)
    : m_dialogs(dialogs)
{
    const QFileInfo program(programFilePath);
    const QString iniFileName = program.completeBaseName() + QStringLiteral(".ini");
    AppDirectory = DirUtils::withTrailingSeparator(program.absolutePath());

    // Files of the user's beside the program mean it runs from a folder of its
    // own (a build folder or a copy on a stick): everything stays there. The
    // user folders are taken only by an installed program, one with installed
    // shared files, so a build or a copy never writes into the user's home.
    const bool filesBeside = QFileInfo::exists(AppDirectory + iniFileName)
        || QFileInfo::exists(AppDirectory + EditModeMarker)
        || DirUtils::containsFlipchartFile(AppDirectory);
    m_installed = !filesBeside && !places.installedDataDirectory.isEmpty()
        && QFileInfo(places.installedDataDirectory).isDir() && !places.configHome.isEmpty()
        && !places.dataHome.isEmpty();

    if (m_installed) {
        SettingsDirectory = DirUtils::withTrailingSeparator(places.configHome) + UserFolderName + u'/';
        DefaultDataDirectory = DirUtils::withTrailingSeparator(places.dataHome) + UserFolderName + u'/';
        m_samplesDirectory = DirUtils::withTrailingSeparator(places.installedDataDirectory)
            + QStringLiteral("samples/");
    } else {
        SettingsDirectory = AppDirectory;
        DefaultDataDirectory = AppDirectory;
    }
    m_iniFilePath = SettingsDirectory + iniFileName;
}

QString OrvaConfiguration::editModeMarkerPath() const
{
    return SettingsDirectory + EditModeMarker;
}

bool OrvaConfiguration::isWorkstationMode() const
{
    // Exact: "workstation" or "Workstation " select the default mode.
    return RunMode == Workstation;
}

bool OrvaConfiguration::ReadConfiguration()
{
    RunMode.clear();
    DataDirectory.clear();
    if (QFileInfo(m_iniFilePath).isFile()) {
        const IniFile ini(m_iniFilePath);
        RunMode = ini.readString(MainSection, RunModeKey);
        DataDirectory = isWorkstationMode() ? ini.readString(MainSection, SharedDataDirectoryKey)
                                            : DefaultDataDirectory;
    } else {
        DataDirectory = DefaultDataDirectory;
    }
    if (!isWorkstationMode()) {
        seedDefaultDataDirectory();
        return true;
    }

    // The value is used as it stands: every file name is appended to it, so
    // one without a trailing separator cannot work and is refused here too.
    if (!DataDirectory.isEmpty() && DataDirectory.endsWith(u'/')
        && QFileInfo(DataDirectory).isDir() && DirUtils::containsFlipchartFile(DataDirectory))
        return true;
    return SelectDataDirectory();
}

bool OrvaConfiguration::SelectDataDirectory()
{
    const MessageAnswer answer = m_dialogs.message(
        MessageKind::Confirmation,
        QStringLiteral("Error reading ORVA data file")
            + QStringLiteral(". Press OK to select the data directory, or Cancel to exit."),
        MessageButtons::OkCancel);
    if (answer != MessageAnswer::Ok)
        return false;

    OpenFileRequest request;
    request.title = QStringLiteral("Select ORVA Data File");
    if (!DataDirectory.isEmpty() && QFileInfo(DataDirectory).isDir())
        request.initialDirectory = DataDirectory;
    else if (QFileInfo(DefaultDataDirectory).isDir())
        request.initialDirectory = DefaultDataDirectory;
    else
        request.initialDirectory = DirUtils::withTrailingSeparator(QDir::homePath());
    request.fileName = QStringLiteral("*.xml");
    request.filter = QStringLiteral("ORVA Data Files|*.xml");
    request.defaultExtension = QStringLiteral("*.xml");
    const std::optional<QString> chosen = m_dialogs.openFile(request);
    if (!chosen)
        return false;
    DataDirectory = DirUtils::withTrailingSeparator(QFileInfo(*chosen).absolutePath());
    return true;
}

void OrvaConfiguration::RememberDataDirectory()
{
    if (!isWorkstationMode() && DataDirectory == DefaultDataDirectory)
        return;
    QDir().mkpath(SettingsDirectory); // an installed program's folder may not exist yet
    IniFile ini(m_iniFilePath);
    if (ini.readString(MainSection, SharedDataDirectoryKey) != DataDirectory)
        ini.writeString(MainSection, SharedDataDirectoryKey, DataDirectory);
}

void OrvaConfiguration::seedDefaultDataDirectory() const
{
    // Only a first start fills it: flipcharts the user deleted stay deleted.
    if (!m_installed || QFileInfo::exists(DefaultDataDirectory))
        return;
    if (!QDir().mkpath(DefaultDataDirectory))
        return; // reported as a directory without flipcharts
    if (QFileInfo(m_samplesDirectory).isDir())
        copyTree(m_samplesDirectory, DefaultDataDirectory);
}
