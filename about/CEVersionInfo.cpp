#include "about/CEVersionInfo.h"

#include "about/VersionBlock.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <optional>
#include <utility>

namespace {

// The file is scanned a piece at a time, so a large program file never sits in
// memory whole.
constexpr qint64 kChunkSize = 256 * 1024;
// A real block is well under 1 KiB; a marker with no closing marker within this
// distance is a stray copy, not a block.
constexpr qint64 kMaxBlockSize = 16 * 1024;

using Entries = QList<std::pair<QString, QString>>;

// Joined here at run time; see VersionBlock.h for why.
QByteArray beginMarker()
{
    return QByteArray(ORVA_VERSION_BLOCK_BEGIN_HEAD) + ORVA_VERSION_BLOCK_BEGIN_TAIL;
}

QByteArray endMarker()
{
    return QByteArray(ORVA_VERSION_BLOCK_END_HEAD) + ORVA_VERSION_BLOCK_END_TAIL;
}

// A run of backslashes is one separator, as for the Windows version API, so
// "\\VarFileInfo\\Translation" and "\VarFileInfo\Translation" are the same path.
QString normalizedPath(const QString& path)
{
    QString result;
    result.reserve(path.size());
    for (const QChar c : path) {
        if (c == u'\\' && result.endsWith(u'\\'))
            continue;
        result += c;
    }
    return result;
}

// The block's lines, or nothing when the text after a marker is not a block.
std::optional<Entries> parseBlock(const QByteArray& body)
{
    Entries entries;
    for (const QByteArray& line : body.split('\n')) {
        if (line.isEmpty())
            continue;
        const qsizetype equals = line.indexOf('=');
        if (equals <= 0 || !line.startsWith('\\'))
            return std::nullopt;
        entries.append({normalizedPath(QString::fromUtf8(line.left(equals))),
                        QString::fromUtf8(line.mid(equals + 1))});
    }
    return entries;
}

std::optional<Entries> blockAt(QFile& file, qint64 bodyStart, const QByteArray& end)
{
    if (!file.seek(bodyStart))
        return std::nullopt;
    const QByteArray data = file.read(kMaxBlockSize);
    const qsizetype endAt = data.indexOf(end);
    if (endAt < 0)
        return std::nullopt;
    return parseBlock(data.left(endAt));
}

// The first well-formed version block in the file, if any.
std::optional<Entries> findBlock(const QString& fileName)
{
    // Only regular files: a pipe or a device could block or never end.
    if (!QFileInfo(fileName).isFile())
        return std::nullopt;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;

    const QByteArray begin = beginMarker();
    const QByteArray end = endMarker();
    // Consecutive chunks overlap so that a marker across a chunk border is found.
    const qint64 overlap = begin.size() - 1;
    qint64 chunkStart = 0;
    for (;;) {
        if (!file.seek(chunkStart))
            return std::nullopt;
        const QByteArray chunk = file.read(kChunkSize);
        qsizetype from = 0;
        qsizetype at;
        while ((at = chunk.indexOf(begin, from)) >= 0) {
            if (auto entries = blockAt(file, chunkStart + at + begin.size(), end))
                return entries;
            from = at + 1;
        }
        if (chunk.size() < kChunkSize)
            return std::nullopt;
        chunkStart += chunk.size() - overlap;
    }
}

// Looked up like the Windows version API: letter case does not matter.
std::optional<QString> query(const Entries& entries, const QString& path)
{
    const QString wanted = normalizedPath(path);
    for (const auto& [entryPath, value] : entries) {
        if (entryPath.compare(wanted, Qt::CaseInsensitive) == 0)
            return value;
    }
    return std::nullopt;
}

// The first translation entry as language and code page, written as the eight
// hexadecimal digits of its block name.
std::optional<std::pair<uint, uint>> firstTranslation(const Entries& entries)
{
    const std::optional<QString> table =
        query(entries, QStringLiteral(R"(\\VarFileInfo\\Translation)"));
    if (!table || table->size() < 8)
        return std::nullopt;
    bool languageOk = false;
    bool codePageOk = false;
    const uint language = table->left(4).toUInt(&languageOk, 16);
    const uint codePage = table->mid(4, 4).toUInt(&codePageOk, 16);
    if (!languageOk || !codePageOk)
        return std::nullopt;
    return std::pair{language, codePage};
}

} // namespace

TCEVersionInfo::TCEVersionInfo(QObject* owner)
    : QObject(owner)
{
    GetInfo(QCoreApplication::applicationFilePath());
}

void TCEVersionInfo::GetInfo(const QString& FileName)
{
    const std::optional<Entries> entries = findBlock(FileName);
    const auto translation = entries ? firstTranslation(*entries) : std::nullopt;
    // Without a translation the strings cannot be addressed: the same as no block.
    if (!translation) {
        setAllNotAvailable();
        return;
    }

    const QString prefix = QString::asprintf(R"(\\StringFileInfo\\%04X%04X\\)", translation->first,
                                             translation->second);
    // The keys as the program has always queried them, in property order.
    static constexpr std::pair<const char*, QString TCEVersionInfo::*> kKeys[] = {
        {"CompanyName", &TCEVersionInfo::CompanyName},
        {"FileDescription", &TCEVersionInfo::FileDescription},
        {"FileVersion", &TCEVersionInfo::FileVersion},
        {"InternalName", &TCEVersionInfo::Internalname},
        {"LegalCopyright", &TCEVersionInfo::LegalCopyright},
        {"LegalTradeMarks", &TCEVersionInfo::LegalTradeMarks},
        {"OriginalFilename", &TCEVersionInfo::OriginalFilename},
        {"ProductName", &TCEVersionInfo::ProductName},
        {"ProductVersion", &TCEVersionInfo::ProductVersion},
        {"Comments", &TCEVersionInfo::Comments},
    };
    for (const auto& [key, property] : kKeys) {
        // A missing key reads as empty, like a key present with no text.
        this->*property = query(*entries, prefix + QLatin1String(key)).value_or(QString());
    }
    splitFileVersion();
}

void TCEVersionInfo::setAllNotAvailable()
{
    for (QString* property :
         {&CompanyName, &FileDescription, &FileVersion, &Internalname, &LegalCopyright,
          &LegalTradeMarks, &OriginalFilename, &ProductName, &ProductVersion, &Comments,
          &MajorVersion, &MinorVersion, &Release, &Build}) {
        *property = InfoNotAvailable;
    }
}

// Splits at "." or, failing that, at ",". A part is taken only where its
// remainder still has a separator; otherwise it stays empty and the remainder
// is kept whole, so "1.2" gives 1, empty, empty and 2. Parts are not trimmed.
void TCEVersionInfo::splitFileVersion()
{
    QChar separator;
    if (FileVersion.contains(u'.'))
        separator = u'.';
    else if (FileVersion.contains(u','))
        separator = u',';
    if (separator.isNull()) {
        MajorVersion = MinorVersion = Release = Build = InfoNotAvailable;
        return;
    }

    QString remainder = FileVersion;
    const auto takePart = [&remainder, separator]() {
        const qsizetype at = remainder.indexOf(separator);
        if (at < 0)
            return QString();
        const QString part = remainder.left(at);
        remainder = remainder.mid(at + 1);
        return part;
    };
    MajorVersion = takePart();
    MinorVersion = takePart();
    Release = takePart();
    Build = remainder;
}
