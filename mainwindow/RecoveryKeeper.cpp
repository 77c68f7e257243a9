/*
 * Keeps a recovery copy of the page's unsaved text in a RecoveryStore under the user data folder's
 * "recovery" subfolder, and offers such copies back at start. Each change restarts a 2 s pause
 * timer and, if it is idle, starts a 15 s deadline; whichever fires first calls keep(true), which
 * asks for a snapshot and writes it only if no newer ask came in meanwhile. A newer ask is another
 * keep(), keepNow(), saved() or end(), each of which raises m_asks. offer() walks the copies that
 * other editors left behind, one by one.
 */
#include "RecoveryKeeper.h"

#include "DocumentRules.h"
#include "Host.h"
#include "Recovery.h"

#include <QCoreApplication>
#include <QPointer>

namespace quillon {

RecoveryKeeper::RecoveryKeeper(Host &host, Snapshot snapshot, SnapshotLater snapshotLater, Restore restore,
                               QObject *parent)
    : QObject(parent), m_host(host), m_snapshot(std::move(snapshot)), m_snapshotLater(std::move(snapshotLater)),
      m_restore(std::move(restore)),
      m_store(std::make_unique<RecoveryStore>(host.userDataFolder() + QStringLiteral("/recovery")))
{
    // The pause is restarted on every change, while the deadline is not, so a copy is still made
    // during long typing. Example: with a change every second for 20 s, the pause never fires; the
    // deadline fires at 15 s, and the next change starts both timers again.
    m_pause.setSingleShot(true);
    m_pause.setInterval(2000);
    m_deadline.setSingleShot(true);
    m_deadline.setInterval(15000);
    connect(&m_pause, &QTimer::timeout, this, [this] { keep(true); });
    connect(&m_deadline, &QTimer::timeout, this, [this] { keep(true); });
    connect(m_store.get(), &RecoveryStore::failed, this, [this](const QString &reason) {
        emit failing(QStringLiteral("Копия для восстановления не сохраняется в папке «%1»: %2. Сохраните "
                                    "страницу, чтобы не потерять изменения.")
                         .arg(m_store->folder(), reason));
    });
}

RecoveryKeeper::~RecoveryKeeper() = default;

void RecoveryKeeper::changed()
{
    m_pause.start();
    // Restarting a running deadline would push it back with each keystroke, and the 15 s bound
    // would be lost.
    if (!m_deadline.isActive())
        m_deadline.start();
}

void RecoveryKeeper::saved()
{
    // Raising the count makes a snapshot still on its way from keep() drop its record, so no
    // pre-save copy is written after the file is removed.
    ++m_asks;
    m_pause.stop();
    m_deadline.stop();
    m_store->remove();
}

void RecoveryKeeper::keep(bool unsaved)
{
    // Both timers stop, so the copy just asked for is not asked for a second time by the other
    // timer.
    m_pause.stop();
    m_deadline.stop();
    if (!unsaved)
        return;
    const quint64 ask = ++m_asks;
    QPointer<RecoveryKeeper> self(this);
    // The QPointer covers a keeper destroyed before the snapshot arrives. The ask number drops
    // stale results: if keep asks as 4 and then as 5 before 4's snapshot comes, only record 5 is
    // saved.
    m_snapshotLater([self, ask](const RecoveryRecord &record) {
        if (self && ask == self->m_asks)
            self->m_store->save(record);
    });
}

void RecoveryKeeper::keepNow()
{
    // A later snapshot from an earlier keep() would otherwise overwrite this newer copy.
    ++m_asks;
    m_store->saveNow(m_snapshot());
}

void RecoveryKeeper::end()
{
    ++m_asks;
    m_store->remove();
    // Waits until the removal and the writes still queued are done, before the program goes on to
    // end.
    m_store->flush();
}

void RecoveryKeeper::flush()
{
    m_store->flush();
}

QString RecoveryKeeper::file() const
{
    return m_store->path();
}

QString RecoveryKeeper::folder() const
{
    return m_store->folder();
}

void RecoveryKeeper::offer(const QString &requested)
{
    // Only the first page accepted goes into this window.
    bool restoredHere = false;
    for (RecoveryStore::Orphan &orphan : m_store->claimOrphans()) {
        // With a path named, every other orphan is skipped.
        if (!requested.isEmpty() && orphan.path != requested)
            continue;
        RecoveryRecord record;
        // An unreadable file is set aside under another name and reported; the user is not asked
        // about it.
        if (!RecoveryStore::read(orphan.path, record)) {
            const QString aside = RecoveryStore::setAside(orphan);
            m_host.message(QStringLiteral("Файл восстановления «%1» повреждён, и текст из него прочитать "
                                          "не удалось. Файл сохранён под именем «%2».")
                               .arg(orphan.path, aside),
                           Buttons::Ok, Icon::Error, QStringLiteral("Восстановление"));
            continue;
        }
        // A page named in the request is restored without asking.
        if (requested.isEmpty()) {
            const Answer answer = m_host.message(recoveryOffer(record, restoredHere), Buttons::YesNo, Icon::Warning,
                                                 QStringLiteral("Восстановление"));
            if (answer == Answer::Cancel) {
                // Escape decides nothing: the page is offered again at the next start.
                orphan.lock.reset();
                continue;
            }
            if (answer != Answer::Yes) {
                RecoveryStore::discard(orphan);
                continue;
            }
        }
        if (restoredHere) {
            // This window holds a restored page already: another editor takes this one.
            const QString path = orphan.path;
            // Releasing the lock lets the launched editor claim this file.
            orphan.lock.reset();
            m_host.launch(QCoreApplication::applicationFilePath(), {path});
            continue;
        }
        m_restore(record);
        // Waits for pending copies to be written before the old file is discarded.
        m_store->flush();
        RecoveryStore::discard(orphan);
        restoredHere = true;
    }
}

} // namespace quillon
