#pragma once

#include "flipchart/FlipchartData.h"
#include "platform/FileIdentity.h"

#include <QString>

// What a flipchart's file holds now, against what was read or saved here:
// the look taken before every write, so that another machine's save is
// never written over unseen.
struct DiskVersion {
    enum class State {
        Unchanged, // the same file and bytes as known
        Changed,   // another valid flipchart: flipchart holds it
        Gone,      // no file at the path any more (deleted or renamed)
        Unreadable // a file that is no valid flipchart now: problem says why
    };

    State state = State::Unchanged;
    FlipchartData flipchart;
    // What was looked at: read, with its hash, when Changed; the path as it
    // is otherwise.
    FileIdentity identity;
    QString problem;

    // Costs one stat when the file is untouched; the file is read only when
    // it differs from known by its size, time or place on disk (and then
    // Unchanged still when its bytes are the same).
    static DiskVersion of(const QString& path, const FileIdentity& known);
};
