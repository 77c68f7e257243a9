/*
 * Tests crash-recovery files and the editors that write and restore them. Covered: record
 * serialisation and damage detection, the file's life through typing, saving, a new document and
 * exit, another running editor's file, setting damaged files aside, and restoring pages from
 * killed or signalled editors. RecoveryStore's failure reporting and coalescing, and
 * RecoveryKeeper's discarding of late snapshots, are tested directly. The executable doubles as
 * the child editor: main reads QUILLON_RECOVERY_CHILD and runs runChild or runSessionChild instead
 * of the tests. The data dir and working folder come from the other two variables. The tests start
 * such children with QProcess, read "ready" from their output, then kill or signal them.
 */
#include "Recovery.h"
#include "RecoveryKeeper.h"
#include "SessionSignals.h"
#include "WebViewDrawing.h"
#include "support/EditorFixture.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QSignalSpy>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <iostream>
#include <memory>

using namespace quillon;

namespace {

// Environment variable names shared by the parent tests, which set them, and main, which reads
// them in the child.
const char *kChildMode = "QUILLON_RECOVERY_CHILD";
const char *kChildData = "QUILLON_RECOVERY_DATA";
const char *kChildFolder = "QUILLON_RECOVERY_FOLDER";

QString typedText(const QString &mode)
{
    // Mixes Cyrillic, an em dash and a check mark, so restoring and saving must keep non-ASCII
    // text. The check mark is saved as an entity in the windows-1251 file checked below.
    return QStringLiteral("<p>несохранённое (%1) — ✓</p>\n").arg(mode);
}

// host is declared before form, so the form is destroyed first and never outlives the FakeHost it
// was built with.
struct Editor {
    FakeHost host;
    std::unique_ptr<Form1> form;

    Editor(const QString &folder, const QString &dataDir, const QString &commandLine = QString())
    {
        // Changes the current directory of the whole process, not just this editor.
        QDir::setCurrent(folder);
        host.dataDir = dataDir;
        host.programDir = folder;
        host.cmdLine = commandLine;
        form = std::make_unique<Form1>(host);
    }
};

// A child editor that types into a page, keeps its recovery file and then
// waits to be killed.
int runChild(const QString &mode)
{
    const QString folder = qEnvironmentVariable(kChildFolder);
    const QString page = folder + QStringLiteral("/named.htm");
    // CRLF line ends, so the restore and the later save show that the recorded line-end format is
    // kept.
    writeAll(page, "<html>\r\n</html>\r\n");
    // In "named" mode the page is passed as the command line; otherwise the editor starts
    // untitled.
    Editor e(folder, qEnvironmentVariable(kChildData), mode == QLatin1String("named") ? page : QString());
    e.form->startUp();
    e.form->show();
    e.form->Text1->moveCursor(QTextCursor::End);
    e.form->Text1->insertPlainText(typedText(mode));
    e.form->keepRecovery();
    // Returns 1 without printing "ready" if no file appears within 30 seconds; the parent then
    // fails on missing output.
    if (!QTest::qWaitFor([&] { return QFile::exists(e.form->recoveryFile()); }, 30000))
        return 1;
    // endl flushes, so the parent sees "ready" at once.
    std::cout << "ready" << std::endl;
    // Runs until killed; nothing ends this loop from inside.
    return QApplication::exec();
}

// A child editor as the program runs it, ending on the session's signals,
// that types and at once tells it is ready: nothing has kept the text yet.
int runSessionChild()
{
    const QString folder = qEnvironmentVariable(kChildFolder);
    Editor e(folder, qEnvironmentVariable(kChildData));
    // Queued, so the app quits only after the form's ending work has returned.
    QObject::connect(e.form.get(), &Form1::ended, qApp, &QApplication::quit, Qt::QueuedConnection);
    SessionSignals sessionEnd;
    QObject::connect(&sessionEnd, &SessionSignals::received, e.form.get(), &Form1::endAtSessionEnd);
    e.form->startUp();
    e.form->show();
    e.form->Text1->moveCursor(QTextCursor::End);
    // No keepRecovery here: any recovery file must come from the session-end path.
    e.form->Text1->insertPlainText(typedText(QStringLiteral("signal")));
    // The parent expects exactly "ready"; "no handler" makes the test fail instead of waiting on a
    // signal that would simply kill the child.
    std::cout << (sessionEnd.isInstalled() ? "ready" : "no handler") << std::endl;
    return QApplication::exec();
}

} // namespace

class TestRecovery : public QObject {
    Q_OBJECT
private slots:
    void recordRoundTripAndDamage()
    {
        RecoveryRecord r{QStringLiteral("a\nб\n"), TextFormat{"KOI8-R", false, LineEnd::Lf},
                         QStringLiteral("p.htm"),  QStringLiteral("/s"),
                         QStringLiteral("/s"),     QDateTime(QDate(2026, 12, 1), QTime(10, 0))};
        const QByteArray bytes = serializeRecovery(r);
        RecoveryRecord back;
        QVERIFY(parseRecovery(bytes, back));
        QCOMPARE(back, r);
        // Flips bits in the first, middle and last byte; each damaged copy must be rejected.
        for (qsizetype at : {qsizetype(0), bytes.size() / 2, bytes.size() - 1}) {
            QByteArray damaged = bytes;
            damaged[at] = char(damaged[at] ^ 0x5A);
            QVERIFY(!parseRecovery(damaged, back));
        }
        // Losing the last three bytes, or all bytes, must also fail.
        QVERIFY(!parseRecovery(bytes.left(bytes.size() - 3), back));
        QVERIFY(!parseRecovery(QByteArray(), back));
    }

    void keptWhileUnsavedAndRemovedWhenSaved()
    {
        QTemporaryDir dir;
        Editor e(dir.path(), dir.filePath(QStringLiteral("data")));
        e.form->startUp();
        QVERIFY(!QFile::exists(e.form->recoveryFile()));
        QTest::keyClicks(e.form->Text1, QStringLiteral("abc"));
        // No keepRecovery call: typing alone must lead to a file within 5 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(e.form->recoveryFile()), 5000);
        RecoveryRecord r;
        QTRY_VERIFY_WITH_TIMEOUT(RecoveryStore::read(e.form->recoveryFile(), r), 2000);
        // The typed text goes in before the new document's template.
        QVERIFY(r.text.startsWith(QStringLiteral("abc<!DOCTYPE")));

        // The queued path answers the save dialog.
        e.host.savePaths.enqueue(dir.filePath(QStringLiteral("s.htm")));
        QVERIFY(e.form->saveDocument());
        QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(e.form->recoveryFile()), 2000);

        QTest::keyClicks(e.form->Text1, QStringLiteral("x"));
        e.form->keepRecovery();
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(e.form->recoveryFile()), 2000);
        // Answer::No answers the question newDocument asks about the unsaved text; the file must
        // then go.
        e.host.answers.enqueue(Answer::No);
        QVERIFY(e.form->newDocument());
        QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(e.form->recoveryFile()), 2000);

        QTest::keyClicks(e.form->Text1, QStringLiteral("y"));
        e.form->keepRecovery();
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(e.form->recoveryFile()), 2000);
        e.host.answers.enqueue(Answer::No);
        e.form->exitCommand();
        // Checked without waiting: exit removes the file before exitCommand returns.
        QVERIFY(!QFile::exists(e.form->recoveryFile()));
    }

    void anotherRunningEditorsFileIsLeftAlone()
    {
        QTemporaryDir dir;
        const QString data = dir.filePath(QStringLiteral("data"));
        Editor first(dir.path(), data);
        first.form->startUp();
        QTest::keyClicks(first.form->Text1, QStringLiteral("mine"));
        first.form->keepRecovery();
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(first.form->recoveryFile()), 2000);

        Editor second(dir.path(), data);
        second.form->startUp();
        // The second editor neither offers nor reports the first one's file while the first still
        // runs.
        QVERIFY(second.host.messages.isEmpty());
        QVERIFY(QFile::exists(first.form->recoveryFile()));
    }

    void damagedFileIsReportedAndKeptAside()
    {
        QTemporaryDir dir;
        const QString data = dir.filePath(QStringLiteral("data"));
        QDir().mkpath(data + QStringLiteral("/recovery"));
        // The name follows the session-<number>-<number>.rec pattern, so startup treats it as a
        // recovery file.
        const QString broken = data + QStringLiteral("/recovery/session-1-1.rec");
        writeAll(broken, "QUILLON-RECOVERY garbage");
        Editor e(dir.path(), data);
        e.form->startUp();
        QCOMPARE(e.host.messages.size(), 1);
        QCOMPARE(e.host.messages[0].icon, Icon::Error);
        QVERIFY(e.host.messages[0].prompt.contains(broken));
        // The damaged file is renamed with a ".damaged" suffix rather than deleted, and one error
        // message names it.
        QVERIFY(!QFile::exists(broken));
        QVERIFY(QFile::exists(broken + QStringLiteral(".damaged")));
    }

    void killedEditorsAreOfferedBackAndRestoredExactly()
    {
        QTemporaryDir dir;
        const QString data = dir.filePath(QStringLiteral("data"));
        // Both editors run at once, each typing into its page; then both are killed.
        QProcess children[2];
        const QString modes[2] = {QStringLiteral("named"), QStringLiteral("untitled")};
        for (int i = 0; i < 2; ++i) {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QLatin1String(kChildMode), modes[i]);
            env.insert(QLatin1String(kChildData), data);
            env.insert(QLatin1String(kChildFolder), dir.path());
            children[i].setProcessEnvironment(env);
            children[i].start(QCoreApplication::applicationFilePath(), {});
            QByteArray output;
            // Reads until "ready" appears or 60 seconds pass with no output.
            while (!output.contains("ready") && children[i].waitForReadyRead(60000))
                output += children[i].readAllStandardOutput();
            QVERIFY(output.contains("ready"));
        }
        // Stored before the kill, since QProcess::processId returns 0 once the process is gone.
        const qint64 pids[2] = {children[0].processId(), children[1].processId()};
        for (QProcess &child : children) {
            ::kill(pid_t(child.processId()), SIGKILL);
            QVERIFY(child.waitForFinished());
        }
        // Pages are offered oldest first: the first child's page is made the older one.
        const QDir recovery(data + QStringLiteral("/recovery"));
        for (int i = 0; i < 2; ++i) {
            // The pid is part of each recovery file's name, which ties each file to its child.
            const QStringList files =
                recovery.entryList({QStringLiteral("session-%1-*.rec").arg(pids[i])}, QDir::Files);
            QCOMPARE(files.size(), 1);
            QFile file(recovery.filePath(files[0]));
            QVERIFY(file.open(QIODevice::ReadWrite));
            // Ages 60 and 30 seconds make the named page the older one, so it is offered first.
            QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-60 + 30 * i),
                                     QFileDevice::FileModificationTime));
        }

        Editor next(dir.path(), data);
        // Both offers are accepted.
        next.host.answers << Answer::Yes << Answer::Yes;
        QVERIFY(next.form->startUp());
        // The preview file a killed editor left behind is known as the editor's own.
        QCOMPARE(next.form->previewPath(), dir.filePath(QStringLiteral("tmp.htm")));
        QCOMPARE(next.host.messages.size(), 2);
        QVERIFY(next.host.messages[0].prompt.contains(QStringLiteral("«named.htm»")));
        QVERIFY(next.host.messages[1].prompt.contains(QStringLiteral("«без имени»")));
        // Restored into this editor with the typing intact, shown with \n line ends and marked
        // unsaved.
        QCOMPARE(next.form->Text1->toPlainText(),
                 QStringLiteral("<html>\n</html>\n") + typedText(QStringLiteral("named")));
        QCOMPARE(next.form->Text2->text(), QStringLiteral("named.htm"));
        QCOMPARE(next.form->Text3->text(), dir.path());
        QVERIFY(!next.form->IsSaved);

        // The second page goes to a new editor, which restores it without asking again.
        QCOMPARE(next.host.launches.size(), 1);
        // The second accepted page is handed over by launching a new editor with the file path as
        // its argument.
        const QString second = next.host.launches[0].arguments.value(0);
        QVERIFY(QFile::exists(second));
        Editor another(dir.path(), data, second);
        QVERIFY(another.form->startUp());
        QVERIFY(another.host.messages.isEmpty());
        QVERIFY(another.form->Text1->toPlainText().endsWith(typedText(QStringLiteral("untitled"))));
        QCOMPARE(another.form->Text2->text(), QString());
        // That editor restored the page without asking and removed the file.
        QVERIFY(!QFile::exists(second));

        // "Сохранить" writes the restored page to its recorded file.
        QVERIFY(next.form->saveDocument());
        QFile saved(dir.filePath(QStringLiteral("named.htm")));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        // Saving writes the original CRLF and the recorded windows-1251 encoding, with the check
        // mark as a numeric entity.
        QCOMPARE(saved.readAll(),
                 QByteArray("<html>\r\n</html>\r\n")
                     + QByteArray(QStringEncoder("windows-1251")
                                      .encode(typedText(QStringLiteral("named"))
                                                  .replace(QStringLiteral("✓"), QStringLiteral("&#10003;"))
                                                  .replace(QStringLiteral("\n"), QStringLiteral("\r\n")))));
    }

    void sessionEndKeepsTheLastTyping_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGHUP") << int(SIGHUP);
        QTest::newRow("SIGINT") << int(SIGINT);
    }
    // Each signal must end the child normally with exit code 0, remove its tmp.htm preview, and
    // leave exactly one recovery file holding the last typing.
    void sessionEndKeepsTheLastTyping()
    {
        QFETCH(int, signalNumber);
        QTemporaryDir dir;
        const QString data = dir.filePath(QStringLiteral("data"));
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QLatin1String(kChildMode), QStringLiteral("session"));
        env.insert(QLatin1String(kChildData), data);
        env.insert(QLatin1String(kChildFolder), dir.path());
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {});
        QByteArray output;
        while (!output.contains("\n") && child.waitForReadyRead(60000))
            output += child.readAllStandardOutput();
        QCOMPARE(output.trimmed(), QByteArray("ready"));
        // The preview file exists before the signal, so its absence afterwards shows the child
        // removed it.
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("tmp.htm"))));
        ::kill(pid_t(child.processId()), signalNumber);
        QVERIFY(child.waitForFinished(30000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("tmp.htm"))));

        const QStringList files = QDir(data + QStringLiteral("/recovery")).entryList({QStringLiteral("*.rec")});
        QCOMPARE(files.size(), 1);
        RecoveryRecord record;
        QVERIFY(RecoveryStore::read(data + QStringLiteral("/recovery/") + files[0], record));
        QVERIFY(record.text.endsWith(typedText(QStringLiteral("signal"))));

        // The next start offers the page back.
        Editor next(dir.path(), data);
        next.host.answers << Answer::Yes;
        QVERIFY(next.form->startUp());
        QCOMPARE(next.host.messages.size(), 1);
        QVERIFY(next.form->Text1->toPlainText().endsWith(typedText(QStringLiteral("signal"))));
    }

    void failingWritesAreReportedOnceAndOnlyTheLatestWaits()
    {
        QTemporaryDir dir;
        // A file where the folder belongs: unwritable even for root.
        const QString folder = dir.filePath(QStringLiteral("recovery"));
        writeAll(folder, "x");
        RecoveryStore store(folder);
        QSignalSpy failures(&store, &RecoveryStore::failed);
        RecoveryRecord record{QStringLiteral("a\n"),       TextFormat(), QString(), dir.path(), dir.path(),
                              QDateTime::currentDateTime()};
        for (int i = 0; i < 20; ++i)
            store.save(record);
        store.flush();
        QVERIFY(!store.saveNow(record).isEmpty());
        // Twenty queued saves plus a direct saveNow, yet failed is emitted once; QTRY allows for a
        // delayed emission.
        QTRY_COMPARE(failures.size(), 1);
        QVERIFY(!failures[0][0].toString().isEmpty());

        // Writable again: of all the records asked for, the latest is the one written.
        QVERIFY(QFile::remove(folder));
        for (int i = 0; i < 50; ++i) {
            record.text = QString::number(i);
            store.save(record);
        }
        store.flush();
        RecoveryRecord back;
        QVERIFY(RecoveryStore::read(store.path(), back));
        // Of 50 queued records only the last, "49", ends up on disk, and no new failure is
        // reported.
        QCOMPARE(back.text, QStringLiteral("49"));
        QCOMPARE(failures.size(), 1);
    }

    // The copies kept as the user works wait for the page to be copied out of
    // the box; a snapshot handed over after the page was saved, after a copy
    // written at once or after the end is not written over them.
    void lateSnapshotsAreNotWritten_data()
    {
        QTest::addColumn<QString>("meanwhile");
        // Each row names one action taken while the first snapshot is still outstanding, and the
        // text expected in the file afterwards.
        QTest::addColumn<QString>("kept"); // the text in the file at the end; empty: no file
        QTest::newRow("nothing") << QString() << QStringLiteral("first");
        QTest::newRow("saved") << QStringLiteral("saved") << QString();
        QTest::newRow("kept at once") << QStringLiteral("now") << QStringLiteral("now");
        QTest::newRow("asked again") << QStringLiteral("again") << QStringLiteral("second");
        QTest::newRow("ended") << QStringLiteral("end") << QString();
    }
    void lateSnapshotsAreNotWritten()
    {
        QFETCH(QString, meanwhile);
        QFETCH(QString, kept);
        QTemporaryDir dir;
        FakeHost host;
        host.dataDir = dir.filePath(QStringLiteral("data"));
        auto record = [&](const QString &text) {
            return RecoveryRecord{text, TextFormat(), QString(), dir.path(), dir.path(), QDateTime::currentDateTime()};
        };
        QList<RecoveryKeeper::Take> waiting;
        // The first function gives a record at once; the second receives a Take, a snapshot
        // request answered later by calling it with a record. The Takes are collected so the test
        // decides when each is answered.
        RecoveryKeeper keeper(
            host, [&] { return record(QStringLiteral("now")); },
            [&](RecoveryKeeper::Take take) { waiting.append(std::move(take)); }, [](const RecoveryRecord &) {});
        // keep(true) asks for exactly one snapshot, which stays unanswered for now.
        keeper.keep(true);
        QCOMPARE(waiting.size(), 1);
        if (meanwhile == QLatin1String("saved"))
            keeper.saved();
        else if (meanwhile == QLatin1String("now"))
            keeper.keepNow();
        else if (meanwhile == QLatin1String("again"))
            keeper.keep(true);
        else if (meanwhile == QLatin1String("end"))
            keeper.end();
        // The first snapshot comes late; one asked for again comes after it.
        waiting.takeFirst()(record(QStringLiteral("first")));
        for (const RecoveryKeeper::Take &take : std::as_const(waiting))
            take(record(QStringLiteral("second")));
        keeper.flush();
        RecoveryRecord back;
        // The file exists exactly when some text is expected. "now" is the immediate record, which
        // the late "first" must not overwrite.
        QCOMPARE(RecoveryStore::read(keeper.file(), back), !kept.isEmpty());
        if (!kept.isEmpty())
            QCOMPARE(back.text, kept);
    }

    void answerAtTheOffer_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("kept");
        QTest::newRow("no deletes the file") << int(Answer::No) << false;
        QTest::newRow("escape keeps it for the next start") << int(Answer::Cancel) << true;
    }
    void answerAtTheOffer()
    {
        QFETCH(int, answer);
        QFETCH(bool, kept);
        QTemporaryDir dir;
        const QString data = dir.filePath(QStringLiteral("data"));
        QDir().mkpath(data + QStringLiteral("/recovery"));
        // Written by hand as another session's leftover, so the editor offers it at startup.
        const QString left = data + QStringLiteral("/recovery/session-7-7.rec");
        writeAll(left, serializeRecovery({QStringLiteral("x\n"), TextFormat(), QString(), dir.path(), dir.path(),
                                          QDateTime::currentDateTime()}));
        {
            Editor e(dir.path(), data);
            e.host.answers << Answer(answer);
            e.form->startUp();
            QCOMPARE(e.host.messages.size(), 1);
            // No deletes the file; Cancel leaves it for the next start. Either way nothing is
            // restored, so the document stays saved.
            QCOMPARE(QFile::exists(left), kept);
            QVERIFY(e.form->IsSaved);
        }
        Editor again(dir.path(), data);
        again.host.answers << Answer::Yes;
        again.form->startUp();
        // A second start offers the page again only if it was kept, and accepting restores its
        // exact text.
        QCOMPARE(again.host.messages.size(), kept ? 1 : 0);
        QCOMPARE(again.form->Text1->toPlainText() == QStringLiteral("x\n"), kept);
    }
};

int main(int argc, char **argv)
{
    // Must be set before the QApplication exists, as Qt WebEngine requires.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    // Runs before the mode is checked, so child editors get the same setting as the tests.
    quillon::chooseWebViewDrawing();
    // "session" is checked first; any other set value is passed to runChild as its mode.
    if (qEnvironmentVariable(kChildMode) == QLatin1String("session"))
        return runSessionChild();
    if (qEnvironmentVariableIsSet(kChildMode))
        return runChild(qEnvironmentVariable(kChildMode));
    TestRecovery test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_recovery.moc"
