#pragma once

#include "flipchart/FlipchartData.h"
#include "flipchart/FlipchartKey.h"
#include "flipchart/FlipchartWriter.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTest>
#include <csignal>
#include <sys/resource.h>

// Small files for tests, written and read back whole.
namespace TestFiles {

inline void write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(file.errorString()));
    QCOMPARE(file.write(bytes), bytes.size());
}

// The bytes, or "<missing>" when there is no such file.
inline QByteArray read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// A valid flipchart: cards "<title> 1", "<title> 2", ... whose text is "Text
// of <title> n", keyed for its own file name unless keyFileName is given, with
// the password digest given (none when empty).
inline void writeFlipchart(const QString& path, const QString& title, int cards = 2,
                           const QString& keyFileName = QString(),
                           const QString& password = QString())
{
    FlipchartData data;
    data.Title = title;
    data.Password = password;
    data.Key = FlipchartKey::compute(keyFileName.isEmpty() ? path : keyFileName, title);
    for (int i = 1; i <= cards; ++i) {
        TCard& card = data.Cards.emplace_back();
        card.Title = QStringLiteral("%1 %2").arg(title).arg(i);
        card.Content = QStringLiteral("{\\rtf1 Text of %1 %2\\par}").arg(title).arg(i);
    }
    FlipchartWriter::save(path, data, QStringLiteral("OrvaVuzode"));
}

// While it lives, no file of this process grows beyond the limit: writes fail
// part-way as on a full disk, whoever runs the test (root included).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_saved);
        m_previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = m_saved;
        limited.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_previousHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_saved{};
    void (*m_previousHandler)(int) = nullptr;
};

} // namespace TestFiles
