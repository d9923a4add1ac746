#pragma once

#include "flipchart/FlipchartData.h"
#include "platform/FileIdentity.h"

#include <QString>

class OrvaDialogs;

// The look at a flipchart's file before it is written, and what to write
// then: ours when the file is as we last knew it; the merge of both sides'
// changes when another machine saved since, with the user settling each
// conflict; and the user's choice when the file is gone or unreadable.
struct SavePlan {
    enum class Action {
        Write,    // write flipchart, expecting the file to be expected still
        Cancel,   // the user chose not to save now; nothing changed
        TakeDisk  // the user chose the file as it is on disk over ours
    };
    Action action = Action::Write;
    FlipchartData flipchart;
    FileIdentity expected;
    // flipchart is a merge, no longer what the frame shows.
    bool merged = false;
};

class SaveCheck {
public:
    // path is the flipchart's file, base what was read from it (or last
    // saved) with its identity known, ours what the frame holds; title
    // names the flipchart to the user.
    static SavePlan prepare(OrvaDialogs* dialogs, const QString& path, const QString& title,
                            const FlipchartData& base, const FileIdentity& known, const FlipchartData& ours);

    // Where an unreadable file is kept when the user has ours written in its
    // place: beside it, under a name no "*.xml" listing matches.
    static QString asideName(const QString& path);
};
