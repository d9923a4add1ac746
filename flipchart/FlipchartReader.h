#pragma once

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

namespace FlipchartReader {

inline const QString UnknownCardTitle = QStringLiteral("Title Unknown");

// Every "card", "flipchart" and "appearance" element below the document
// element, wherever it stands, depth first in document order. Throws
// XmlParseError when the bytes are not a well-formed XML document.
std::vector<FlipchartNode> readBytes(const QByteArray& bytes);

// Throws OrvaError when the file cannot be read, XmlParseError as above.
std::vector<FlipchartNode> readFile(const QString& path);

} // namespace FlipchartReader
