#include "app/LiveFlipcharts.h"

#include "app/DirUtils.h"
#include "app/OrvaMain.h"
#include "cardview/FloatingCard.h"
#include "flipchart/EditNote.h"
#include "flipchartview/ModuleFrame.h"
#include "platform/OrvaDialogs.h"

#include <QApplication>
#include <QDir>
#include <QScopeGuard>
#include <QSet>
#include "app/ScalableTabWidget.h"

namespace {

// Notifications come in bursts (a save is a temporary file, a write and a
// rename): one look after the burst is enough.
constexpr int SettleMilliseconds = 200;

bool anyWindowOpen(TframModule* module)
{
    for (int i = 0; i < module->cardCount(); ++i)
        if (TFrmFloatingCard* window = module->cardAt(i)->FloatingWindow; window && window->isVisible())
            return true;
    return false;
}

} // namespace

LiveFlipcharts::LiveFlipcharts(TFrmOrvaMain& window, OrvaDialogs& dialogs, int pollMilliseconds)
    : m_window(window)
    , m_dialogs(dialogs)
    , m_directory(window.DataDirectory())
{
    for (int i = 0; i < m_window.pgMain()->count(); ++i)
        watch(m_window.moduleAt(i));
    m_watcher.addPath(QDir(m_directory).absolutePath());
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &LiveFlipcharts::scheduleRefresh);
    m_settle.setSingleShot(true);
    m_settle.setInterval(SettleMilliseconds);
    connect(&m_settle, &QTimer::timeout, this, &LiveFlipcharts::refresh);
    connect(&m_poll, &QTimer::timeout, this, &LiveFlipcharts::refresh);
    m_poll.start(pollMilliseconds);
}

LiveFlipcharts::~LiveFlipcharts()
{
    for (auto it = m_notes.cbegin(); it != m_notes.cend(); ++it)
        EditNote::removeOursFor(it.key());
}

bool LiveFlipcharts::confirmEditing(const TframModule& module)
{
    const std::optional<EditNote> note = EditNote::readFor(module.FileName);
    if (!note || note->isOurs() || !note->isFresh())
        return true;
    return m_dialogs.message(MessageKind::Warning,
                             note->warning()
                                 + QStringLiteral(".\n\nEdit it here as well? Whatever both of you save is put "
                                                  "together card by card, and you choose where you both "
                                                  "changed the same card."),
                             MessageButtons::OkCancel)
           == MessageAnswer::Ok;
}

void LiveFlipcharts::syncEditNotes()
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QSet<QString> editing;
    for (int i = 0; i < m_window.pgMain()->count(); ++i)
        if (TframModule* module = m_window.moduleAt(i); module->EditMode)
            editing.insert(module->FileName);
    for (auto it = m_notes.begin(); it != m_notes.end();) {
        if (editing.contains(it.key())) {
            ++it;
            continue;
        }
        EditNote::removeOursFor(it.key());
        it = m_notes.erase(it);
    }
    for (const QString& path : editing) {
        const auto written = m_notes.constFind(path);
        if (written != m_notes.cend() && written->secsTo(now) < EditNote::RefreshSeconds)
            continue;
        // Another program's note that still stands is left alone (it was
        // there first, and says so to the next one); ours follows once it
        // is gone. A note is a courtesy: a share that takes none
        // (read-only, full) stops no one from editing.
        EditNote note = EditNote::ours();
        if (const std::optional<EditNote> standing = EditNote::readFor(path)) {
            if (!standing->isOurs() && standing->isFresh())
                continue;
            if (standing->isOurs())
                note.since = standing->since;
        }
        try {
            note.writeFor(path);
        } catch (const std::exception&) {
        }
        m_notes.insert(path, now);
    }
}

QString LiveFlipcharts::changedOnDiskNote()
{
    return QStringLiteral(" (changed on disk)");
}

void LiveFlipcharts::scheduleRefresh()
{
    m_settle.start();
}

void LiveFlipcharts::watch(TframModule* module)
{
    connect(module, &TframModule::flipchartReplaced, this, [this, module] {
        m_marked.remove(module);
        m_window.RefreshTabCaption(m_window.tabIndexOf(module));
    });
    connect(module, &QObject::destroyed, this, [this, module] { m_marked.remove(module); });
    // At the next look: the frame is still in its save when it asks to go.
    connect(module, &TframModule::fileWithdrawn, this, [this, module] {
        m_withdrawn << module;
        scheduleRefresh();
    });
}

void LiveFlipcharts::mark(TframModule* module, bool changed)
{
    // Captions are touched only when the mark comes or goes: a look at
    // thousands of tabs must not lay out the tab bar.
    if (m_marked.contains(module) == changed)
        return;
    if (changed)
        m_marked.insert(module);
    else
        m_marked.remove(module);
    m_window.RefreshTabCaption(m_window.tabIndexOf(module), changed ? changedOnDiskNote() : QString());
}

void LiveFlipcharts::withdraw(TframModule* module, const QString& why)
{
    if (anyWindowOpen(module))
        m_dialogs.message(MessageKind::Warning,
                          QStringLiteral("The flipchart \"%1\" %2. Its tab and its card windows close.")
                              .arg(module->Title, why),
                          MessageButtons::Ok);
    m_window.RemoveFlipchartTab(m_window.tabIndexOf(module));
}

void LiveFlipcharts::refresh()
{
    // A message box shown from here runs the event loop, which may bring
    // another notification: one look at a time. And none while a dialog is
    // open: the close query, say, goes through the tabs by index, and a
    // tab taken away under it would skip a flipchart's question.
    if (m_refreshing || QApplication::activeModalWidget()) {
        scheduleRefresh();
        return;
    }
    m_refreshing = true;
    const auto done = qScopeGuard([this] { m_refreshing = false; });

    for (const QPointer<TframModule>& module : std::exchange(m_withdrawn, {}))
        if (module)
            m_window.RemoveFlipchartTab(m_window.tabIndexOf(module));
    syncEditNotes();

    const QDir directory(m_directory);
    QSet<QString> listed;
    for (const QString& name : DirUtils::flipchartEntries(m_directory))
        listed.insert(directory.filePath(name));

    QSet<QString> shown;
    for (int i = m_window.pgMain()->count() - 1; i >= 0; --i) {
        TframModule* module = m_window.moduleAt(i);
        shown.insert(module->FileName);
        if (!module->changedOnDisk()) {
            mark(module, false);
            continue;
        }
        // Never under the user's hands: a flipchart being edited (or holding
        // changes) is marked, and merged when it is saved.
        if (module->EditMode || module->Modified) {
            mark(module, true);
            continue;
        }
        if (module->ReloadFromDisk()) {
            mark(module, false);
        } else if (!QFileInfo::exists(module->FileName)) {
            withdraw(module, QStringLiteral("was deleted or renamed on another computer"));
        }
        // A file that cannot be read now may be in the middle of a copy: the
        // tab stays as it was until the file reads again.
    }

    for (const QString& path : listed) {
        if (shown.contains(path))
            continue;
        const FileIdentity now = FileIdentity::capture(path);
        if (const auto rejected = m_rejected.constFind(path);
            rejected != m_rejected.cend() && rejected->sameContentAs(now))
            continue;
        const int before = m_window.pgMain()->count();
        bool added = false;
        try {
            added = m_window.AddFlipchartTab(path, false);
        } catch (const std::exception&) {
            added = false;
        }
        if (added && m_window.pgMain()->count() > before) {
            m_rejected.remove(path);
            watch(m_window.moduleAt(m_window.pgMain()->count() - 1));
        } else {
            m_rejected.insert(path, now);
        }
    }
    // Gone files are forgotten, so that one coming back is looked at again.
    for (auto it = m_rejected.begin(); it != m_rejected.end();)
        it = listed.contains(it.key()) ? std::next(it) : m_rejected.erase(it);
}
