#pragma once

#include <QObject>
#include <QString>

// Reads the version block of a program file into fourteen strings. Made with
// an owner and no window; on construction it describes the running program.
// A file without a version block gives "<info not available>" everywhere.
class TCEVersionInfo : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString CompanyName MEMBER CompanyName STORED false)
    Q_PROPERTY(QString FileDescription MEMBER FileDescription STORED false)
    Q_PROPERTY(QString FileVersion MEMBER FileVersion STORED false)
    Q_PROPERTY(QString Internalname MEMBER Internalname STORED false)
    Q_PROPERTY(QString LegalCopyright MEMBER LegalCopyright STORED false)
    Q_PROPERTY(QString LegalTradeMarks MEMBER LegalTradeMarks STORED false)
    Q_PROPERTY(QString OriginalFilename MEMBER OriginalFilename STORED false)
    Q_PROPERTY(QString ProductName MEMBER ProductName STORED false)
    Q_PROPERTY(QString ProductVersion MEMBER ProductVersion STORED false)
    Q_PROPERTY(QString Comments MEMBER Comments STORED false)
    Q_PROPERTY(QString MajorVersion MEMBER MajorVersion STORED false)
    Q_PROPERTY(QString MinorVersion MEMBER MinorVersion STORED false)
    Q_PROPERTY(QString Release MEMBER Release STORED false)
    Q_PROPERTY(QString Build MEMBER Build STORED false)

public:
    // What every property holds when the file has no usable version block.
    static inline const QString InfoNotAvailable = QStringLiteral("<info not available>");

    explicit TCEVersionInfo(QObject* owner = nullptr);

    // Reads the named file's version block; can be called again for another file.
    Q_INVOKABLE void GetInfo(const QString& FileName);

    QString CompanyName;
    QString FileDescription;
    QString FileVersion;
    QString Internalname;
    QString LegalCopyright;
    QString LegalTradeMarks;
    QString OriginalFilename;
    QString ProductName;
    QString ProductVersion;
    QString Comments;
    // FileVersion's parts; Build keeps everything after the third separator.
    QString MajorVersion;
    QString MinorVersion;
    QString Release;
    QString Build;

private:
    void setAllNotAvailable();
    void splitFileVersion();
};
