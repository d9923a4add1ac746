#include "app/Configuration.h"

#include "app/DirUtils.h"
#include "platform/IniFile.h"
#include "platform/OrvaDialogs.h"

#include <QDir>
#include <QFileInfo>

namespace {
const QString MainSection = QStringLiteral("Main");
const QString RunModeKey = QStringLiteral("RunMode");
const QString SharedDataDirectoryKey = QStringLiteral("SharedDataDirectory");
const QString Workstation = QStringLiteral("Workstation");
} // namespace

OrvaConfiguration::OrvaConfiguration(OrvaDialogs& dialogs, const QString& programFilePath)
    : m_dialogs(dialogs)
{
    const QFileInfo program(programFilePath);
    AppDirectory = DirUtils::withTrailingSeparator(program.absolutePath());
    m_iniFilePath = AppDirectory + program.completeBaseName() + QStringLiteral(".ini");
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
                                            : AppDirectory;
    } else {
        DataDirectory = AppDirectory;
    }
    if (!isWorkstationMode())
        return true;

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
    request.initialDirectory =
        !DataDirectory.isEmpty() && QFileInfo(DataDirectory).isDir() ? DataDirectory : AppDirectory;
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
    if (!isWorkstationMode() && DataDirectory == AppDirectory)
        return;
    IniFile ini(m_iniFilePath);
    if (ini.readString(MainSection, SharedDataDirectoryKey) != DataDirectory)
        ini.writeString(MainSection, SharedDataDirectoryKey, DataDirectory);
}
