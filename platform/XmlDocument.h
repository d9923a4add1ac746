#pragma once

#include "platform/OrvaError.h"

#include <QByteArray>
#include <pugixml.hpp>

// Raised for a file that is not well-formed XML or whose encoding cannot be
// read. line and column are 1-based; both are 0 when the fault has no place.
class XmlParseError : public OrvaError {
public:
    XmlParseError(const QString& reason, int line, int column);

    QString reason() const { return m_reason; }
    int line() const { return m_line; }
    int column() const { return m_column; }

private:
    QString m_reason;
    int m_line;
    int m_column;
};

// A parsed XML document. Accepts UTF-8 and UTF-16 (with or without a byte
// order mark) and the single-byte encodings windows-1252 and ISO-8859-1 when
// declared; everything is turned into one UTF-8 buffer that pugixml parses in
// place. Whitespace-only text between elements is dropped, comments and the
// document type are skipped and no entity is expanded beyond the five
// predefined ones, so entity bombs are inert.
class XmlDocument {
public:
    // Throws XmlParseError.
    explicit XmlDocument(QByteArray bytes);

    pugi::xml_node documentElement() const { return m_document.document_element(); }

private:
    QByteArray m_utf8; // the buffer pugixml's nodes point into
    pugi::xml_document m_document;
};
