/*
 * Checks PreviewPulse, which records when the preview process was asked, when it answered and when
 * the text changed, and from these decides at a given time whether the preview is silent and
 * whether it is hung. Each row replays its events in order, then queries both results at one time.
 */
#include "PreviewPulse.h"

#include <QtTest>

using namespace quillon;

namespace {

// Every row time is an offset from this threshold, so the table holds whatever value PreviewPulse
// defines.
constexpr qint64 kSilent = PreviewPulse::kSilentAfterMs;

} // namespace

class TestPreviewPulse : public QObject {
    Q_OBJECT

private slots:
    // Events in time order ("ask", "answer" or "change", each at a time in
    // ms; a new process answers), then what the page counts as later on.
    void silentOrHung_data()
    {
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<qint64>("at");
        QTest::addColumn<bool>("silent");
        QTest::addColumn<bool>("hung");
        QTest::newRow("silent, text changed") << QStringList{"ask 1000", "change 2000"} << kSilent << true << true;
        QTest::newRow("not yet long enough") << QStringList{"ask 1000", "change 2000"} << kSilent - 1 << false << false;
        QTest::newRow("silent, text as it was") << QStringList{"ask 1000"} << 10 * kSilent << true << false;
        QTest::newRow("changed before its last answer")
            << QStringList{"change 500", "ask 1000", "answer 1100", "ask 2000"} << 1100 + kSilent << true << false;
        QTest::newRow("changed since its last answer")
            << QStringList{"ask 1000", "answer 1100", "change 1500", "ask 2000"} << 1100 + kSilent << true << true;
        QTest::newRow("answers keep it alive") << QStringList{"ask 1000", "answer 1100", "change 1500", "ask 2000"}
                                               << 1100 + kSilent - 1 << false << false;
        QTest::newRow("a late answer brings it back")
            << QStringList{"ask 1000", "change 2000", "answer 9500"} << 2 * kSilent << false << false;
        QTest::newRow("never asked") << QStringList{"change 2000"} << 10 * kSilent << false << false;
        QTest::newRow("a new process on the same text")
            << QStringList{"ask 1000", "change 2000", "answer 9000", "ask 9500"} << 10 * kSilent << true << false;
        QTest::newRow("a new process and a change")
            << QStringList{"ask 1000", "change 2000", "answer 9000", "ask 9500", "change 9600"} << 9000 + kSilent
            << true << true;
    }
    // An ask's time is parsed but not used, since asked() takes none. For example, ask 1000,
    // answer 1100, change 1500, ask 2000 is silent and hung at 1100 + kSilent and neither one ms
    // earlier. Silence is measured from the last answer, and hung also needs a change after that
    // answer.
    void silentOrHung()
    {
        QFETCH(QStringList, events);
        QFETCH(qint64, at);
        PreviewPulse pulse;
        for (const QString &event : events) {
            const QStringList parts = event.split(QLatin1Char(' '));
            const qint64 t = parts[1].toLongLong();
            if (parts[0] == QLatin1String("ask")) {
                // An ask is only allowed while no answer is awaited, and every row keeps to that.
                QVERIFY(!pulse.waitsForAnswer());
                pulse.asked();
            } else if (parts[0] == QLatin1String("change")) {
                pulse.textChanged(t);
            } else {
                pulse.alive(t);
            }
        }
        QTEST(pulse.silent(at), "silent");
        QTEST(pulse.hung(at), "hung");
    }
};

QTEST_GUILESS_MAIN(TestPreviewPulse)
#include "tst_previewpulse.moc"
