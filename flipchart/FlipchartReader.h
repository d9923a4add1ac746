#pragma once

#include "platform/FileIdentity.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <variant>
#include <vector>

// What a flipchart file says, element by element, in document order. The
// reader only collects; applying the elements in order onto a flipchart (a
// later element overriding an earlier one, an invalid number keeping the
// current value) is FlipchartData's and the flipchart frame's job, since the
// outcome depends on what the flipchart held before.

struct CardElement {
    QString title;   // "Title Unknown" when the attribute is missing
    QString content; // empty when the attribute is missing
    QString clipArt; // empty when the attribute is missing
    bool isRtf;      // "format" is exactly "rtf"; anything else is legacy content
};

struct FlipchartElement {
    std::optional<QString> title;
    std::optional<QString> password;
    std::optional<QString> key;
};

// Raw attribute values; absent attributes leave their setting alone.
struct AppearanceElement {
    std::optional<QString> cardColor;
    std::optional<QString> backgroundColor;
    std::optional<QString> fontName;
    std::optional<QString> fontSize;
    std::optional<QString> fontColor;
    std::optional<QString> bold;
    std::optional<QString> italic;
    std::optional<QString> underline;
    std::optional<QString> strikeOut;
};

using FlipchartNode = std::variant<CardElement, FlipchartElement, AppearanceElement>;

// A file's elements with the identity of what was read, which a save of the
// same flipchart expects (FlipchartWriter::save).
struct FlipchartFileContents {
    std::vector<FlipchartNode> nodes;
    FileIdentity identity;
};

namespace FlipchartReader {

inline const QString UnknownCardTitle = QStringLiteral("Title Unknown");

// The largest flipchart file read. Real flipcharts hold text only (pictures
// are files of their own) and stay far below a megabyte; this leaves room
// for cards of tens of megabytes while a read, at about three times the
// file's size at its peak, stays within what any workstation can spare.
constexpr qint64 MaxFileSize = 64 * 1024 * 1024;

// Every "card", "flipchart" and "appearance" element below the document
// element, wherever it stands, depth first in document order. Throws
// XmlParseError when the bytes are not a well-formed XML document.
std::vector<FlipchartNode> readBytes(const QByteArray& bytes);

// Reads only a regular file (links resolved) of at most MaxFileSize bytes.
// Throws XmlParseError as above, and FileReadError (an OrvaError naming the
// file) for anything else that goes wrong, a lack of memory included; so a
// caller that catches OrvaError skips the file and goes on.
std::vector<FlipchartNode> readFile(const QString& path);

// The same, with the identity of the file read.
FlipchartFileContents readFileWithIdentity(const QString& path);

} // namespace FlipchartReader
