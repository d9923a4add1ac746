#include "app/LiveFlipcharts.h"

#include "app/DirUtils.h"
#include "app/OrvaMain.h"
#include "cardview/FloatingCard.h"
#include "flipchartview/ModuleFrame.h"
#include "platform/OrvaDialogs.h"

#include <QApplication>
#include <QDir>
#include <QScopeGuard>
#include <QSet>
#include <QTabWidget>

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
        m_window.RefreshTabCaption(m_window.tabIndexOf(module));
    });
    // At the next look: the frame is still in its save when it asks to go.
    connect(module, &TframModule::fileWithdrawn, this, [this, module] {
        m_withdrawn << module;
        scheduleRefresh();
    });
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

    const QDir directory(m_directory);
    QSet<QString> listed;
    for (const QString& name : DirUtils::flipchartEntries(m_directory))
        listed.insert(directory.filePath(name));

    QSet<QString> shown;
    for (int i = m_window.pgMain()->count() - 1; i >= 0; --i) {
        TframModule* module = m_window.moduleAt(i);
        shown.insert(module->FileName);
        if (!module->changedOnDisk()) {
            m_window.RefreshTabCaption(i);
            continue;
        }
        // Never under the user's hands: a flipchart being edited (or holding
        // changes) is marked, and merged when it is saved.
        if (module->EditMode || module->Modified) {
            m_window.RefreshTabCaption(i, changedOnDiskNote());
            continue;
        }
        if (module->ReloadFromDisk()) {
            m_window.RefreshTabCaption(i);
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
