/*
 * Decides, reading as little as it can, whether a flipchart file still holds what was last known.
 * A missing file is Gone. An identity showing the same content returns at once. Otherwise the file
 * is read, its nodes are applied onto a fresh FlipchartData, and the result is checked. Read
 * failures and an invalid result become Unreadable, with a reason the user can be shown.
 */
#include "flipchart/DiskVersion.h"

#include "flipchart/FlipchartReader.h"
#include "platform/RegularFile.h"
#include "platform/XmlDocument.h"

#include <new>

DiskVersion DiskVersion::of(const QString& path, const FileIdentity& known)
{
    DiskVersion version;
    version.identity = FileIdentity::capture(path);
    if (!version.identity.exists()) {
        version.state = State::Gone;
        version.problem = QStringLiteral("it was deleted or renamed");
        return version;
    }
    // The state is still its Unchanged default here, and identity is the fresh capture.
    if (known.sameContentAs(version.identity))
        return version;

    try {
        FlipchartFileContents contents = FlipchartReader::readFileWithIdentity(path);
        // From here identity is the one the reader returned with the content, hash included.
        version.identity = contents.identity;
        // Touched or copied over with the same bytes: nothing to merge.
        if (!known.contentHash().isEmpty() && known.contentHash() == contents.identity.contentHash()) {
            version.state = State::Unchanged;
            return version;
        }
        for (const FlipchartNode& node : contents.nodes)
            version.flipchart.apply(node);
    } catch (const std::bad_alloc&) {
        version.state = State::Unreadable;
        version.problem = QStringLiteral("there is not enough memory to read it");
        return version;
    } catch (const FileReadError& e) {
        // Gone between the look and the read counts as gone.
        version.state = FileIdentity::capture(path).exists() ? State::Unreadable : State::Gone;
        version.problem = e.reason();
        return version;
    } catch (const XmlParseError& e) {
        version.state = State::Unreadable;
        version.problem = QStringLiteral("not well-formed XML at line %1, column %2: %3")
                              .arg(e.line())
                              .arg(e.column())
                              .arg(e.reason());
        return version;
    }
    // A file that parsed cleanly still fails when it has no card, or when its key does not fit
    // this path and title.
    if (version.flipchart.Cards.isEmpty()) {
        version.state = State::Unreadable;
        version.problem = QStringLiteral("it holds no card");
    } else if (!version.flipchart.isValidFor(path)) {
        version.state = State::Unreadable;
        version.problem = QStringLiteral("its key does not match its file name and title \"%1\"")
                              .arg(version.flipchart.Title);
    } else {
        version.state = State::Changed;
    }
    return version;
}
