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

// A parsed XML document, read strictly: what is not well-formed XML 1.0 is
// refused, so that a file we cannot read faithfully is never rewritten.
// Accepts UTF-8 and UTF-16 (with or without a byte order mark) and the
// single-byte encodings windows-1252 and ISO-8859-1 when declared; everything
// is turned into one UTF-8 buffer that pugixml parses in place. Refused
// besides what pugixml refuses: characters XML does not allow (NUL and most
// control characters, literal or as character references, surrogates and
// references beyond U+10FFFF), references to entities other than the five
// predefined ones (the document type's entities are never expanded, so
// entity bombs are inert), a "<" inside an attribute value, an attribute
// given twice, no document element or more than one, and text beside it.
// Whitespace-only text between elements is dropped and comments and the
// document type are skipped. The tree may take at most four times the
// document's size plus a megabyte, and never more than 128 MB.
class XmlDocument {
public:
    // Throws XmlParseError.
    explicit XmlDocument(QByteArray bytes);

    pugi::xml_node documentElement() const { return m_document.document_element(); }
    // The size of the document as UTF-8, in bytes.
    qsizetype size() const { return m_utf8.size(); }

private:
    void checkAndDecode(const QByteArray& pristine);

    QByteArray m_utf8; // the buffer pugixml's nodes point into
    pugi::xml_document m_document;
};
