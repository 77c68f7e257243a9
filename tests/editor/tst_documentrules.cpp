/*
 * Checks document-level decisions. These are how a command-line argument becomes a start request,
 * when a page is too big to open and how the refusal reads, and how the offer to restore a
 * recovery record is worded. It also checks which linked paths the editor agrees to open. The
 * command-line table passes a fixed recovery folder to startArgument, so anything inside that
 * folder is sent to recovery.
 */
#include "DocumentRules.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace quillon;

class TestDocumentRules : public QObject {
    Q_OBJECT
private slots:
    void commandLine_data()
    {
        QTest::addColumn<QString>("commandLine");
        QTest::addColumn<int>("request");
        QTest::addColumn<QString>("path");
        const QString recovery = QStringLiteral("/home/u/.local/share/Quillon/recovery");
        // An empty command line asks for nothing and gives an empty path.
        QTest::newRow("nothing") << "" << int(StartRequest::Nothing) << QString("");
        QTest::newRow("page") << "/site/index.htm" << int(StartRequest::OpenPage) << QString("/site/index.htm");
        // The page check ignores the case of the extension.
        QTest::newRow("page in capitals")
            << "/site/INDEX.HTML" << int(StartRequest::OpenPage) << QString("/site/INDEX.HTML");
        QTest::newRow("relative page") << "index.htm" << int(StartRequest::OpenPage) << QString("index.htm");
        // Surrounding quotes are stripped from the path.
        QTest::newRow("quoted page") << "\"/my site/a.htm\"" << int(StartRequest::OpenPage)
                                     << QString("/my site/a.htm");
        // .shtml also ends in "html" and is accepted as a page.
        QTest::newRow("shtml ends in html")
            << "/site/a.shtml" << int(StartRequest::OpenPage) << QString("/site/a.shtml");
        // Any other file is handed on to the desktop instead of being opened.
        QTest::newRow("other file") << "/site/notes.txt" << int(StartRequest::HandToDesktop)
                                    << QString("/site/notes.txt");
        QTest::newRow("recovery file") << recovery + "/session-1-2.rec" << int(StartRequest::OfferRecovery)
                                       << QString(recovery + "/session-1-2.rec");
        // Even an .htm file inside the recovery folder goes to recovery, so the folder outranks
        // the extension.
        QTest::newRow("a page in the recovery folder")
            << recovery + "/x.htm" << int(StartRequest::OfferRecovery) << QString(recovery + "/x.htm");
    }
    void commandLine()
    {
        QFETCH(QString, commandLine);
        const StartArgument start = startArgument(commandLine, QStringLiteral("/home/u/.local/share/Quillon/recovery"));
        QTEST(int(start.request), "request");
        QTEST(start.path, "path");
    }

    void pageSize_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("refused");
        const QString big = QStringLiteral("/site/big.htm");
        QTest::newRow("empty") << big << qint64(0) << false;
        // kLargestPage itself is still allowed; one byte more is refused. A refusal must contain
        // the quoted path, the size in whole megabytes, and the limit written as 64 МБ.
        QTest::newRow("the largest") << big << kLargestPage << false;
        QTest::newRow("one byte more") << big << kLargestPage + 1 << true;
        QTest::newRow("100 MB") << big << qint64(100) * 1024 * 1024 << true;
        // Placeholder-like text in the name must appear unchanged in the refusal.
        QTest::newRow("place markers in the name") << QStringLiteral("/site/big%2%1.htm") << kLargestPage + 1 << true;
    }
    void pageSize()
    {
        QFETCH(QString, path);
        QFETCH(qint64, size);
        QFETCH(bool, refused);
        const QString refusal = pageSizeRefusal(path, size);
        QCOMPARE(!refusal.isEmpty(), refused);
        if (refused) {
            QVERIFY2(refusal.contains(QStringLiteral("«%1»").arg(path)), qPrintable(refusal));
            // The size is divided by 1024*1024 and truncated, so one byte over the limit shows the
            // same whole number as the limit.
            QVERIFY(refusal.contains(QStringLiteral("%1 МБ").arg(size / (1024 * 1024))));
            QVERIFY(refusal.contains(QStringLiteral("64 МБ")));
        }
    }

    void recoveryOfferNamesPageFolderAndTime_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("another");
        QTest::addColumn<QString>("page");
        QTest::newRow("named") << "a.htm" << false << "«a.htm»";
        // An empty name is shown as «без имени».
        QTest::newRow("untitled") << "" << false << "«без имени»";
        QTest::newRow("in another window") << "a.htm" << true << "«a.htm»";
    }
    void recoveryOfferNamesPageFolderAndTime()
    {
        QFETCH(QString, name);
        QFETCH(bool, another);
        QFETCH(QString, page);
        RecoveryRecord record;
        record.name = name;
        record.folder = QStringLiteral("/site");
        // The time must appear as day.month.year hours:minutes:seconds, with leading zeros.
        record.changed = QDateTime(QDate(2026, 12, 1), QTime(10, 5, 7));
        const QString offer = recoveryOffer(record, another);
        QVERIFY(offer.contains(page));
        QVERIFY(offer.contains(QStringLiteral("«/site»")));
        QVERIFY(offer.contains(QStringLiteral("01.12.2026 10:05:07")));
        // When another is set, and only then, the offer ends with the note that the page opens in
        // a new editor window.
        QCOMPARE(offer.endsWith(QStringLiteral("Она откроется в новом окне редактора.")), another);
    }

    void linkedFilesTheEditorOpens()
    {
        QTemporaryDir dir;
        QFile page(dir.filePath(QStringLiteral("a.htm")));
        QVERIFY(page.open(QIODevice::WriteOnly));
        page.close();
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sub")));
        // canOpenInEditor accepts an existing file and refuses both a missing path and a folder.
        QVERIFY(canOpenInEditor(dir.filePath(QStringLiteral("a.htm"))));
        QVERIFY(!canOpenInEditor(dir.filePath(QStringLiteral("none.htm"))));
        QVERIFY(!canOpenInEditor(dir.filePath(QStringLiteral("sub"))));
    }
};

QTEST_GUILESS_MAIN(TestDocumentRules)
#include "tst_documentrules.moc"
