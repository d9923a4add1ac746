#pragma once

#include "platform/FileIdentity.h"

#include <QFileSystemWatcher>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QPointer>
#include <QTimer>

class OrvaDialogs;
class TFrmOrvaMain;
class TframModule;

// Keeps the tabs in step with a data directory that other machines change:
// a flipchart saved elsewhere is reloaded where it is not being edited here
// (and its tab marked where it is, to be merged at the save), a new valid
// flipchart gets its tab, and one that is gone loses it.
//
// The directory is watched (QFileSystemWatcher) and, since notifications
// do not arrive from every network file system, also looked at every few
// seconds. A look costs one directory listing and one stat per tab; only
// a flipchart whose file changed is read.
class LiveFlipcharts : public QObject {
    Q_OBJECT

public:
    LiveFlipcharts(TFrmOrvaMain& window, OrvaDialogs& dialogs, int pollMilliseconds = 3000);

    ~LiveFlipcharts() override;

    // One look at the directory and every tab's file, as a notification or
    // the poll starts it.
    void refresh();

    // Before edit mode: when another program's note says the flipchart is
    // being edited there, the user is told and may go on. False: not now.
    bool confirmEditing(const TframModule& module);
    // Keeps an edit note beside every flipchart in edit mode here (written
    // anew every EditNote::RefreshSeconds) and none beside the others.
    void syncEditNotes();

    static QString changedOnDiskNote();

private:
    void watch(TframModule* module);
    void withdraw(TframModule* module, const QString& why);
    void scheduleRefresh();
    // Shows or takes away the tab's changed-on-disk mark.
    void mark(TframModule* module, bool changed);

    TFrmOrvaMain& m_window;
    OrvaDialogs& m_dialogs;
    QString m_directory;
    QFileSystemWatcher m_watcher;
    QTimer m_poll;
    QTimer m_settle;
    // Files that were no valid flipchart when last looked at, as they were
    // then: not read again until they change.
    QHash<QString, FileIdentity> m_rejected;
    // The edit notes written by this program, and when.
    QHash<QString, QDateTime> m_notes;
    // The tabs shown as changed on disk.
    QSet<const TframModule*> m_marked;
    // Flipcharts whose user chose the file on disk, which is gone: they
    // leave at the next look.
    QList<QPointer<TframModule>> m_withdrawn;
    bool m_refreshing = false;
};
