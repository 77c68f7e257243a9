// Replays the kept fuzz corpus through the fuzz entries, so an input that
// once broke a reader fails here without a fuzzing run.
#include "FuzzEntries.h"

#include <QDir>
#include <QFile>
#include <QtTest>

using quillon::fuzz::targets;

class CorpusTest : public QObject {
    Q_OBJECT

private slots:
    // One row per fuzz target, naming its folder under the corpus root given by the
    // QUILLON_FUZZ_CORPUS macro.
    void everyTargetHasInputs_data()
    {
        QTest::addColumn<QString>("folder");
        for (const auto &target : targets())
            QTest::newRow(target.name) << QStringLiteral(QUILLON_FUZZ_CORPUS "/") + target.name;
    }

    void everyTargetHasInputs()
    {
        QFETCH(QString, folder);
        // An empty or missing folder fails, so every target replays at least one input.
        QVERIFY2(!QDir(folder).entryList(QDir::Files).isEmpty(), qPrintable(folder));
    }

    void inputKeepsEveryRule_data()
    {
        QTest::addColumn<int>("target");
        QTest::addColumn<QString>("path");
        for (int t = 0; t < int(targets().size()); ++t) {
            const QDir folder(QStringLiteral(QUILLON_FUZZ_CORPUS "/") + targets()[t].name);
            // Files come sorted by name, and each row is tagged target/file, so a failing input is
            // named in the output.
            for (const QFileInfo &file : folder.entryInfoList(QDir::Files, QDir::Name)) {
                const QString tag = QString::fromLatin1(targets()[t].name) + QLatin1Char('/') + file.fileName();
                QTest::newRow(qPrintable(tag)) << t << file.filePath();
            }
        }
    }

    void inputKeepsEveryRule()
    {
        QFETCH(int, target);
        QFETCH(QString, path);
        QFile file(path);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
        // An entry returns an empty string when every rule holds, and any other text is its
        // complaint, which QCOMPARE then prints.
        QCOMPARE(targets()[target].entry(file.readAll()), QString());
    }
};

QTEST_MAIN(CorpusTest)
#include "tst_corpus.moc"
