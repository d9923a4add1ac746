// The INI file is edited by hand: any bytes must read, and writing one key
// must change nothing but that key.

#include "platform/IniFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The directory lives for the whole run; each input overwrites the one file in it.
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("fuzz.ini"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        file.write(reinterpret_cast<const char*>(data), qsizetype(size));
    }
    IniFile ini(path);
    const QString before = ini.readString(QStringLiteral("Other"), QStringLiteral("Key"), QStringLiteral("<none>"));
    // Read only to run the parser on this key; the result is not checked.
    ini.readString(QStringLiteral("Main"), QStringLiteral("RunMode"));
    ini.writeString(QStringLiteral("Main"), QStringLiteral("SharedDataDirectory"), QStringLiteral("/data/"));
    // Read again from disk, so what is checked is what writeString saved, not what the first
    // object holds.
    const IniFile reread(path);
    if (reread.readString(QStringLiteral("Main"), QStringLiteral("SharedDataDirectory")) != QStringLiteral("/data/"))
        std::abort();
    if (reread.readString(QStringLiteral("Other"), QStringLiteral("Key"), QStringLiteral("<none>")) != before)
        std::abort();
    return 0;
}
