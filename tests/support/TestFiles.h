#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTest>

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

} // namespace TestFiles
