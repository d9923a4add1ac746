/*
 * Decides what a save should write once the flipchart's file has been looked at again. prepare
 * first makes sure the path still leads where it did, then lets DiskVersion compare the file with
 * the identity known from the last read. An unchanged file gets our version. A gone or unreadable
 * file is settled by a Yes/No/Cancel question. A changed one gets a three-way merge of base, disk
 * and ours, whose conflicts go to chooseVersions and come back as MergeChoice values. Wherever the
 * user would have to decide and no dialogs are given, an OrvaError is thrown and nothing is
 * written.
 */
#include "flipchartview/SaveCheck.h"

#include "flipchart/DiskVersion.h"
#include "flipchart/FlipchartMerge.h"
#include "platform/OrvaDialogs.h"
#include "platform/OrvaError.h"
#include "richtext/RichText.h"

#include <QFile>
#include <QFileInfo>

namespace {

// A missing card stands for a deletion and shows the given note; otherwise the title, a blank
// line, then the content as trimmed plain text.
QString cardText(const std::optional<TCard>& card, const QString& deleted)
{
    if (!card)
        return deleted;
    return card->Title + QStringLiteral("\n\n") + RichText::toPlainText(card->Content).trimmed();
}

VersionConflict toVersionConflict(const MergeConflict& conflict)
{
    VersionConflict shown;
    switch (conflict.kind) {
    case MergeConflict::Kind::Card:
        // The card is named by its title in the base version, the one both sides started from.
        shown.heading = QStringLiteral("Card \"%1\"").arg(conflict.base->Title);
        shown.mine = cardText(conflict.mine, QStringLiteral("(deleted on this computer)"));
        shown.theirs = cardText(conflict.theirs, QStringLiteral("(deleted on the other computer)"));
        // Both can be kept only when neither side deleted the card.
        shown.canKeepBoth = conflict.mine && conflict.theirs;
        // Nothing lost: both, or the version that still has the card.
        shown.preferred = shown.canKeepBoth ? VersionConflict::Choice::Both
                          : conflict.mine   ? VersionConflict::Choice::Mine
                                            : VersionConflict::Choice::Theirs;
        // Card conflicts return here; every settings kind falls through to show the two values as
        // they are.
        return shown;
    case MergeConflict::Kind::Title:
        shown.heading = QStringLiteral("The flipchart's title");
        break;
    case MergeConflict::Kind::Password:
        shown.heading = QStringLiteral("The flipchart's password");
        break;
    case MergeConflict::Kind::ListColor:
        shown.heading = QStringLiteral("The card list's background colour");
        break;
    case MergeConflict::Kind::ListFont:
        shown.heading = QStringLiteral("The card list's font");
        break;
    case MergeConflict::Kind::CardColor:
        shown.heading = QStringLiteral("The card colour");
        break;
    }
    shown.mine = conflict.mineValue;
    shown.theirs = conflict.theirsValue;
    return shown;
}

// Both leaves the switch, so it and any value not listed map to KeepBoth.
MergeChoice toMergeChoice(VersionConflict::Choice choice)
{
    switch (choice) {
    case VersionConflict::Choice::Mine:
        return MergeChoice::KeepMine;
    case VersionConflict::Choice::Theirs:
        return MergeChoice::KeepTheirs;
    case VersionConflict::Choice::Both:
        break;
    }
    return MergeChoice::KeepBoth;
}

} // namespace

// For "a.xml" this gives "a.xml.unreadable", then "a.xml.unreadable-2", "-3" and so on while a
// name is taken; a dangling link, which exists() does not see, also counts as taken.
QString SaveCheck::asideName(const QString& path)
{
    QString aside = path + QStringLiteral(".unreadable");
    for (int n = 2; QFileInfo::exists(aside) || QFileInfo(aside).isSymLink(); ++n)
        aside = path + QStringLiteral(".unreadable-%1").arg(n);
    return aside;
}

SavePlan SaveCheck::prepare(OrvaDialogs* dialogs, const QString& path, const QString& title,
                            const FlipchartData& base, const FileIdentity& known, const FlipchartData& ours)
{
    SavePlan plan;
    // The plan starts as Write with ours; each branch below changes only what differs from that.
    plan.flipchart = ours;
    // A path that became a link, or leads elsewhere, is refused by the writer
    // against what was read; nothing behind it is read or merged.
    if (!known.sameLinkAs(FileIdentity::capture(path))) {
        plan.expected = known;
        return plan;
    }

    const DiskVersion disk = DiskVersion::of(path, known);
    // The writer must then find the file as it was in this very look, so a change made between
    // this check and the write is still caught.
    plan.expected = disk.identity;
    switch (disk.state) {
    case DiskVersion::State::Unchanged:
        return plan;
    case DiskVersion::State::Changed:
        break;
    case DiskVersion::State::Gone:
    case DiskVersion::State::Unreadable: {
        const bool gone = disk.state == DiskVersion::State::Gone;
        const QString what = gone ? QStringLiteral("The file of the flipchart \"%1\" is gone since it was read "
                                                   "here: %2.")
                                  : QStringLiteral("The file of the flipchart \"%1\" is no longer a flipchart "
                                                   "this program can read: %2.");
        const QString text = what.arg(title, disk.problem)
                             + QStringLiteral("\n\nYes: write your version anyway%1.\nNo: keep the file as "
                                              "it is on disk; your changes here are dropped.\nCancel: do not "
                                              "save now.")
                                   .arg(gone ? QString()
                                             : QStringLiteral(" (the file on disk is kept beside it as %1)")
                                                   .arg(QFileInfo(asideName(path)).fileName()));
        // Without dialogs there is no one to ask, so the save fails rather than choosing for the
        // user.
        if (!dialogs)
            throw OrvaError(QStringLiteral("Cannot write the flipchart file %1: it changed since it was read (%2); "
                                           "nothing was written.")
                                .arg(path, disk.problem));
        // Closing the box, or any answer other than Yes or No, falls to Cancel below.
        const MessageAnswer answer = dialogs->message(MessageKind::Warning, text, MessageButtons::YesNoCancel);
        if (answer == MessageAnswer::No) {
            plan.action = SavePlan::Action::TakeDisk;
        } else if (answer != MessageAnswer::Yes) {
            plan.action = SavePlan::Action::Cancel;
        } else if (!gone) {
            // The unreadable file is never written to: it moves aside whole.
            const QString aside = asideName(path);
            QFile file(path);
            // If the move fails the file stays where it was and the save stops before anything is
            // written.
            if (!file.rename(aside))
                throw OrvaError(QStringLiteral("Cannot keep %1 as %2: %3; nothing was written.")
                                    .arg(path, aside, file.errorString()));
            // After the move nothing is at path, so the writer is told to expect that empty place.
            plan.expected = FileIdentity::capture(path);
        }
        // Gone with Yes keeps Write and the identity seen of the missing file.
        return plan;
    }
    }

    // Three-way merge: what was read here, what is on disk now, and what the frame holds.
    const FlipchartMerge merge(base, disk.flipchart, ours);
    std::vector<MergeChoice> choices;
    // Without conflicts choices stays empty and the merge result is taken directly.
    if (!merge.conflicts().empty()) {
        std::vector<VersionConflict> shown;
        for (const MergeConflict& conflict : merge.conflicts())
            shown.push_back(toVersionConflict(conflict));
        // The check is made only after the conflicts are known, so a merge that needs no user
        // works without dialogs.
        if (!dialogs)
            throw OrvaError(QStringLiteral("Cannot write the flipchart file %1: it was changed on another "
                                           "computer in the same places; nothing was written.")
                                .arg(path));
        const auto chosen = dialogs->chooseVersions(
                          QStringLiteral("The flipchart \"%1\" was saved on another computer while you were "
                                         "editing it here. Its changes and yours are put together card by card; "
                                         "the cards and settings below were changed on both sides. Choose which "
                                         "version to keep of each.")
                              .arg(title),
                          shown);
        // An empty answer means the user backed out of choosing; nothing is written.
        if (!chosen) {
            plan.action = SavePlan::Action::Cancel;
            return plan;
        }
        // The choices are passed on in the order the dialog returns them.
        for (VersionConflict::Choice choice : *chosen)
            choices.push_back(toMergeChoice(choice));
    }
    plan.flipchart = merge.result(choices);
    // Tells the caller the written flipchart is no longer what the frame shows.
    plan.merged = true;
    return plan;
}
