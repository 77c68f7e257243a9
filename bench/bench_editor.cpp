#include "Form1.h"
#include "Pages.h"
#include "PreviewSync.h"
#include "StallWatch.h"
#include "support/FakeHost.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QProcess>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTimer>
#include <QWebEngineView>

#include "HtmlHighlighter.h"
#include "PageMapBuilder.h"
#include "SourceEdit.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <unistd.h>

using namespace quillon;

namespace {

constexpr int kLoadTimeoutMs = 300000;
constexpr int kStopTimeoutMs = 10000;

// Set once any benchmark here has created a web view: after that the web
// engine's helper processes are running and a start-up is no longer cold.
bool webEngineStarted = false;

double millisecondsOf(const QElapsedTimer &timer)
{
    return timer.nsecsElapsed() / 1e6;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Runs the event loop until the view's next load finishes. Also records the
// longest stretch in which the user-interface thread did not get to run a timer.
class LoadWaiter {
public:
    enum Mode {
        Complete,
        StopOnStart
    };

    // With a preview sync, a patch of the loaded page counts as the page shown.
    explicit LoadWaiter(QWebEngineView *view, Mode mode = Complete, PreviewSync *sync = nullptr)
    {
        if (sync)
            m_patchedConnection = QObject::connect(sync, &PreviewSync::patched, &m_loop, [this] {
                m_finished = m_ok = true;
                m_loop.quit();
            });
        // A stop asked for before the load has started is lost, so it waits for the start.
        if (mode == StopOnStart)
            m_stopOnStart = QObject::connect(view, &QWebEngineView::loadStarted, view, &QWebEngineView::stop);
        m_finishedConnection = QObject::connect(view, &QWebEngineView::loadFinished, &m_loop, [this](bool ok) {
            m_finished = true;
            m_ok = ok;
            m_loop.quit();
        });
    }
    ~LoadWaiter()
    {
        QObject::disconnect(m_stopOnStart);
        QObject::disconnect(m_finishedConnection);
        QObject::disconnect(m_patchedConnection);
    }

    bool wait(int timeoutMs)
    {
        if (!m_finished) {
            QTimer timeout;
            timeout.setSingleShot(true);
            QObject::connect(&timeout, &QTimer::timeout, &m_loop, &QEventLoop::quit);
            timeout.start(timeoutMs);
            const StallWatch stalls;
            m_loop.exec();
            m_longestStallMs = std::max(m_longestStallMs, stalls.longestMs());
        }
        return m_finished && m_ok;
    }
    double longestStallMs() const { return m_longestStallMs; }

private:
    QEventLoop m_loop;
    QMetaObject::Connection m_stopOnStart;
    QMetaObject::Connection m_finishedConnection;
    QMetaObject::Connection m_patchedConnection;
    bool m_finished = false;
    bool m_ok = false;
    double m_longestStallMs = 0;
};

// The real main window, started up in a folder of its own with a fake desktop
// and shown, its start-up preview loaded.
class Editor {
public:
    Editor() : m_previousFolder(QDir::currentPath())
    {
        QDir::setCurrent(m_dir.path());
        host.programDir = QCoreApplication::applicationDirPath();
        host.dataDir = m_dir.filePath(QStringLiteral("data"));
        form = std::make_unique<Form1>(host);
        webEngineStarted = true;
        LoadWaiter firstPreview(form->WebBrowser1);
        form->startUp();
        form->show();
        ready = firstPreview.wait(kLoadTimeoutMs);
        // The pages' picture is there, as on a real site.
        QDir(m_dir.path()).mkdir(QStringLiteral("pic"));
        QImage picture(32, 24, QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        picture.save(m_dir.filePath(QStringLiteral("pic/les.jpg")), "JPG");
    }
    ~Editor()
    {
        form.reset();
        QDir::setCurrent(m_previousFolder);
    }

    QString path(const QString &name) const { return m_dir.filePath(name); }

    // Opens the page the way "Открыть..." does; the time covers the command only.
    // Then waits for the preview to show the page, or stops its load: either way
    // the next step does not compete with it.
    // The whole of a big page comes into the box after the command: the time
    // runs until it is whole; firstScreenMs is when the command gave the window
    // back, and stallMs the longest the window could not take a key meanwhile.
    bool open(const QString &path, bool waitForPreview, double *milliseconds = nullptr, double *firstScreenMs = nullptr,
              double *stallMs = nullptr)
    {
        host.openPaths.enqueue(path);
        LoadWaiter preview(form->WebBrowser1, waitForPreview ? LoadWaiter::Complete : LoadWaiter::StopOnStart);
        QElapsedTimer timer;
        timer.start();
        const bool opened = form->openDocument();
        if (firstScreenMs)
            *firstScreenMs = millisecondsOf(timer);
        auto *source = static_cast<SourceEdit *>(form->Text1);
        if (opened && source->isFilling()) {
            QEventLoop filled;
            QObject::connect(source, &SourceEdit::pageFilled, &filled, &QEventLoop::quit);
            const StallWatch stalls;
            filled.exec();
            if (stallMs)
                *stallMs = stalls.longestMs();
        }
        if (milliseconds)
            *milliseconds = millisecondsOf(timer);
        if (!opened)
            return false;
        const bool loaded = preview.wait(waitForPreview ? kLoadTimeoutMs : kStopTimeoutMs);
        return loaded || !waitForPreview;
    }

    // Writes the page as page.htm and opens it. False when anything failed,
    // and the benchmark is then skipped.
    bool openPage(benchmark::State &state, const QByteArray &bytes, bool waitForPreview)
    {
        const QString page = path(QStringLiteral("page.htm"));
        if (ready && writeFile(page, bytes) && open(page, waitForPreview))
            return true;
        state.SkipWithError("the editor did not start or the page did not open");
        return false;
    }

    FakeHost host;
    std::unique_ptr<Form1> form;
    bool ready = false;

private:
    QString m_previousFolder;
    QTemporaryDir m_dir;
};

// The map of the opened page built: its parse, seconds long on a big page, no
// longer competes with what is measured.
void waitForPageMap(Form1 &form)
{
    PageMapBuilder &builder = form.previewSync()->builder();
    if (builder.current())
        return;
    QEventLoop built;
    QObject::connect(&builder, &PageMapBuilder::built, &built, &QEventLoop::quit);
    QTimer::singleShot(kLoadTimeoutMs, &built, &QEventLoop::quit);
    built.exec();
}

// Seconds since this process started, from the kernel's record of it.
double processAgeSeconds()
{
    QFile stat(QStringLiteral("/proc/self/stat"));
    QFile uptime(QStringLiteral("/proc/uptime"));
    if (!stat.open(QIODevice::ReadOnly) || !uptime.open(QIODevice::ReadOnly))
        return 0;
    // Fields after the parenthesised command name; the start time is field 22.
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    const double startTicks = fields.value(19).toDouble();
    const double upSeconds = uptime.readAll().split(' ').first().toDouble();
    return upSeconds - startTicks / double(sysconf(_SC_CLK_TCK));
}

// From constructing the main window to its first preview rendered: start-up
// with the help window, the tag list, the new page and its preview file, and the
// view's first load. The first one in the process also starts the web engine's
// helper processes (label "cold"); since_process_start_ms adds everything
// before it in this process, which stands for the program's whole start only
// when this benchmark runs alone.
void BM_StartUpToFirstPreview(benchmark::State &state)
{
    const bool cold = !webEngineStarted;
    double sinceProcessStartMs = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        Editor editor;
        if (!editor.ready) {
            state.SkipWithError("the first preview did not load");
            return;
        }
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        if (sinceProcessStartMs == 0)
            sinceProcessStartMs = processAgeSeconds() * 1000;
    }
    state.SetLabel(cold ? "cold" : "warm");
    state.counters["since_process_start_ms"] = sinceProcessStartMs;
}
BENCHMARK(BM_StartUpToFirstPreview)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartUpToFirstPreview)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// The yardstick for opening: a shown box that does not wrap lines, like the
// source box, given the whole text at once.
class Yardstick {
public:
    Yardstick()
    {
        m_box.setLineWrapMode(QPlainTextEdit::NoWrap);
        m_box.resize(480, 480);
        m_box.show();
    }
    double setTextMs(const QString &text)
    {
        QElapsedTimer timer;
        timer.start();
        m_box.setPlainText(text);
        const double milliseconds = millisecondsOf(timer);
        QCoreApplication::processEvents();
        return milliseconds;
    }

private:
    QPlainTextEdit m_box;
};

// Argument: the page size in kilobytes (1000 bytes).
void BM_OpenPage(benchmark::State &state)
{
    const GeneratedPage page = generatePage(state.range(0) * 1000);
    Editor editor;
    const QString path = editor.path(QStringLiteral("page.htm"));
    const QString smallPath = editor.path(QStringLiteral("small.htm"));
    if (!editor.ready || !writeFile(path, page.bytes) || !writeFile(smallPath, "<p>small</p>")) {
        state.SkipWithError("the editor did not start or the page was not written");
        return;
    }
    const QString text = decodedText(page.bytes);
    const double stealBefore = hostStealSeconds();
    const PeakMemory memory;
    double firstScreenMs = 0;
    double longestStallMs = 0;
    double openedMs = 0;
    double yardstickMs = 0;
    for (auto _ : state) {
        double milliseconds = 0;
        double commandMs = 0;
        double stallMs = 0;
        if (!editor.open(path, false, &milliseconds, &commandMs, &stallMs)) {
            state.SkipWithError("the page did not open");
            return;
        }
        state.SetIterationTime(milliseconds / 1000);
        openedMs += milliseconds;
        firstScreenMs += commandMs;
        longestStallMs = std::max(longestStallMs, stallMs);
        // Untimed: each open starts from a small page, as after the program's
        // start, not competing with the page before (its parse, its going).
        waitForPageMap(*editor.form);
        if (!editor.open(smallPath, false)) {
            state.SkipWithError("the small page did not open");
            return;
        }
        // The big page's map goes on the builder's thread before this one is made.
        waitForPageMap(*editor.form);
    }
    state.counters["peak_MiB"] = memory.growthMiB();
    // The yardstick as many times, right after the opens: the ratio holds
    // however fast the machine is that minute.
    Yardstick yardstick;
    for (qint64 i = 0; i < qint64(state.iterations()); ++i)
        yardstickMs += yardstick.setTextMs(text);
    state.counters["vs_yardstick"] = openedMs / yardstickMs;
    state.counters["host_steal_s"] = hostStealSeconds() - stealBefore;
    state.counters["first_screen_ms"] = firstScreenMs / double(state.iterations());
    state.counters["ui_stall_ms"] = longestStallMs;
    state.counters["MB"] = page.bytes.size() / 1e6;
    state.counters["lines"] = double(page.lines);
}
BENCHMARK(BM_OpenPage)->Arg(1700)->Arg(8700)->Arg(17000)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_SavePage(benchmark::State &state)
{
    const GeneratedPage page = generatePage(state.range(0) * 1000);
    Editor editor;
    if (!editor.openPage(state, page.bytes, false))
        return;
    const PeakMemory memory;
    for (auto _ : state) {
        if (!editor.form->saveDocument()) {
            state.SkipWithError("the page was not saved");
            return;
        }
    }
    QFile saved(editor.path(QStringLiteral("page.htm")));
    if (!saved.open(QIODevice::ReadOnly) || saved.readAll() != page.bytes)
        state.SkipWithError("saving changed the page's bytes");
    state.counters["MB"] = page.bytes.size() / 1e6;
    state.counters["peak_MiB"] = memory.growthMiB();
}
BENCHMARK(BM_SavePage)->Arg(1700)->Arg(8700)->Arg(17000)->Iterations(3)->Unit(benchmark::kMillisecond);

// Saving after a letter typed at the page's end. Second argument: 0 waits for
// the save, as the save question's "Да" does; 1 gives the Ctrl+S command and
// runs the window until the page counts as saved. Counters command_ms: how
// long the save call itself holds the user-interface thread; ui_stall_ms: the
// longest stretch the thread was busy until the page was saved. First
// argument: page size in kilobytes.
void BM_SaveEditedPage(benchmark::State &state)
{
    const GeneratedPage page = generatePage(state.range(0) * 1000);
    const bool asCommand = state.range(1) == 1;
    Editor editor;
    if (!editor.openPage(state, page.bytes, false))
        return;
    // What the save holds the window for, not the preview of each edit.
    editor.form->Timer1->stop();
    editor.form->Text1->moveCursor(QTextCursor::End);
    auto *command = editor.form->findChild<QAction *>(QStringLiteral("сохранить_текущий"));
    double commandMs = 0;
    double longestStallMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        editor.form->Text1->insertPlainText(QStringLiteral("x"));
        state.ResumeTiming();
        const StallWatch stalls;
        QElapsedTimer call;
        call.start();
        if (asCommand)
            command->trigger();
        else
            editor.form->saveDocument();
        commandMs = std::max(commandMs, call.nsecsElapsed() / 1e6);
        QElapsedTimer waited;
        waited.start();
        while (!editor.form->IsSaved && waited.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        longestStallMs = std::max({longestStallMs, stalls.longestMs(), commandMs});
        if (!editor.form->IsSaved) {
            state.SkipWithError("the page was not saved");
            return;
        }
    }
    state.counters["command_ms"] = commandMs;
    state.counters["ui_stall_ms"] = longestStallMs;
    state.counters["MB"] = page.bytes.size() / 1e6;
}
BENCHMARK(BM_SaveEditedPage)->Args({17000, 0})->Args({17000, 1})->Iterations(3)->Unit(benchmark::kMillisecond);

// The yardstick for opening: one setPlainText of the same text into a shown
// plain-text box that, like the source box, does not wrap lines.
void BM_SetPlainTextYardstick(benchmark::State &state)
{
    const GeneratedPage page = generatePage(state.range(0) * 1000);
    const QString text = decodedText(page.bytes);
    Yardstick yardstick;
    const PeakMemory memory;
    for (auto _ : state)
        state.SetIterationTime(yardstick.setTextMs(text) / 1000);
    state.counters["MB"] = page.bytes.size() / 1e6;
    state.counters["peak_MiB"] = memory.growthMiB();
}
BENCHMARK(BM_SetPlainTextYardstick)
    ->Arg(1700)
    ->Arg(8700)
    ->Arg(17000)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// From a tick that finds a change pending to the preview showing it: patched
// into the loaded page, or the view reloaded. Ticks come one refresh interval
// apart, so before each change the view gets that long to draw the one before.
// Counter tick_ms: how long the tick itself holds the user-interface thread;
// ui_stall_ms: the longest stretch the thread was busy until the preview showed
// the change. Argument: page size in kilobytes.
void BM_PreviewRefresh(benchmark::State &state)
{
    const GeneratedPage page = generatePage(state.range(0) * 1000);
    Editor editor;
    if (!editor.openPage(state, page.bytes, true))
        return;
    // The ticks are the benchmark's own, at the moments it chooses.
    editor.form->Timer1->stop();
    PreviewSync *sync = editor.form->previewSync();
    // Typing goes into the page's last paragraph, as a writer's does.
    const int typed = int(editor.form->Text1->toPlainText().lastIndexOf(QStringLiteral("</p>")));
    double tickMs = 0;
    double longestStallMs = 0;
    int patched = 0;
    const int interval = editor.form->Timer1->interval();
    for (auto _ : state) {
        QElapsedTimer sinceLastTick;
        sinceLastTick.start();
        while (sinceLastTick.elapsed() < interval)
            QCoreApplication::processEvents(QEventLoop::AllEvents, interval);
        QTextCursor at(editor.form->Text1->document());
        at.setPosition(typed);
        at.insertText(QStringLiteral("ы"));
        if (!editor.form->PreviewPending) {
            state.SkipWithError("an edit did not leave a change pending");
            return;
        }
        LoadWaiter shown(editor.form->WebBrowser1, LoadWaiter::Complete, sync);
        QElapsedTimer timer;
        timer.start();
        editor.form->UpdatePreview();
        tickMs += millisecondsOf(timer);
        if (!shown.wait(kLoadTimeoutMs)) {
            state.SkipWithError("the preview did not show the change");
            return;
        }
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        longestStallMs = std::max(longestStallMs, shown.longestStallMs());
        patched += sync->lastWay() == PreviewSync::Way::Patch;
    }
    state.counters["tick_ms"] = tickMs / state.iterations();
    state.counters["ui_stall_ms"] = longestStallMs;
    // 1 when every change was patched into the loaded page, 0 when every one reloaded it.
    state.counters["patched"] = double(patched) / state.iterations();
}
BENCHMARK(BM_PreviewRefresh)->Arg(10)->Arg(1000)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PreviewRefresh)->Arg(10000)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);

// Every line coloured: the idle-time colouring no longer competes with what is measured.
void finishColouring(Form1 &form)
{
    if (auto *highlighter = form.Text1->document()->findChild<HtmlHighlighter *>()) {
        while (!highlighter->isComplete())
            QCoreApplication::processEvents();
    }
    QCoreApplication::processEvents();
}

// One key pressed in the source box, and the box drawn.
void pressAndDraw(Form1 &form, Qt::Key key, const QString &text = QString())
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(form.Text1, &press);
    QCoreApplication::processEvents();
}

// One character typed into the source box and drawn.
void typeAndDraw(Form1 &form)
{
    pressAndDraw(form, Qt::Key_X, QStringLiteral("x"));
}

// One keystroke at the end of the generated page in the real window (line
// numbers, colouring, recovery timers, indicator, find bar, tag pairs).
// Argument: the page size in kilobytes.
void BM_KeystrokeAtEndOfPage(benchmark::State &state)
{
    const GeneratedPage page = generatePage(state.range(0) * 1000);
    Editor editor;
    if (!editor.openPage(state, page.bytes, false))
        return;
    editor.form->Timer1->stop();
    editor.form->Text1->moveCursor(QTextCursor::End);
    waitForPageMap(*editor.form);
    finishColouring(*editor.form);
    // Each letter is taken back untimed: the line typed into keeps its length.
    for (auto _ : state) {
        typeAndDraw(*editor.form);
        state.PauseTiming();
        pressAndDraw(*editor.form, Qt::Key_Backspace);
        finishColouring(*editor.form);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_KeystrokeAtEndOfPage)->Arg(17000)->Unit(benchmark::kMicrosecond);

// The replace command ("Заменить") on the generated 17 MB page, handled and
// drawn: one occurrence (0: the page's title) or every table cell (1: 144,564
// of them). Counter undo_ms: "Отменить замену" taking it back. Argument: which.
void BM_ReplaceCommand(benchmark::State &state)
{
    const GeneratedPage page = generatePage(17000 * 1000);
    Editor editor;
    if (!editor.openPage(state, page.bytes, false))
        return;
    waitForPageMap(*editor.form);
    const QString find = state.range(0) ? QStringLiteral("<td>") : QStringLiteral("Дневник похода");
    const QString with = state.range(0) ? QStringLiteral("<td class=\"c\">") : QStringLiteral("Дневник");
    const QString before = editor.form->sourceText();
    double undoMs = 0;
    for (auto _ : state) {
        editor.host.inputs.enqueue(find);
        editor.host.inputs.enqueue(with);
        QElapsedTimer timer;
        timer.start();
        editor.form->replaceCommand();
        QCoreApplication::processEvents();
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        timer.restart();
        editor.form->undoReplaceCommand();
        QCoreApplication::processEvents();
        undoMs += millisecondsOf(timer);
    }
    if (editor.form->sourceText() != before)
        state.SkipWithError("the replacement was not taken back");
    state.SetLabel(state.range(0) ? "every cell" : "one");
    state.counters["undo_ms"] = undoMs / double(state.iterations());
}
BENCHMARK(BM_ReplaceCommand)->Arg(0)->Arg(1)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// Opening the page of bytes, each iteration until the window shows its text.
void timeOpening(benchmark::State &state, const QByteArray &bytes)
{
    Editor editor;
    const QString path = editor.path(QStringLiteral("page.htm"));
    if (!editor.ready || !writeFile(path, bytes)) {
        state.SkipWithError("the editor did not start or the page was not written");
        return;
    }
    const PeakMemory memory;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        if (!editor.open(path, false)) {
            state.SkipWithError("the page did not open");
            return;
        }
        QCoreApplication::processEvents();
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
    }
    state.counters["MB"] = bytes.size() / 1e6;
    state.counters["peak_MiB"] = memory.growthMiB();
}

// Opening a page that is one long line. Argument: the page size in kilobytes.
void BM_OpenOneLinePage(benchmark::State &state)
{
    timeOpening(state, generateOneLinePage(state.range(0) * 1000));
}
BENCHMARK(BM_OpenOneLinePage)->Arg(7300)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// Opening a page saved from the web with a picture written into it (a data
// address of that many kilobytes: a long run without tags). Argument: the
// picture's size in kilobytes.
void BM_OpenPageWithPictureInside(benchmark::State &state)
{
    timeOpening(state, "<!DOCTYPE html><html><head><title>t</title></head><body><p>Текст</p>"
                       "<img alt=\"\" src=\"data:image/png;base64,"
                           + QByteArray(state.range(0) * 1000, 'A') + "\"></body></html>\n");
}
BENCHMARK(BM_OpenPageWithPictureInside)->Arg(7000)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// One keystroke in a page that is one long line, handled and drawn. Arguments:
// the page size in kilobytes; where the caret stands (0 start, 1 middle, 2 end).
void BM_KeystrokeInOneLinePage(benchmark::State &state)
{
    Editor editor;
    if (!editor.openPage(state, generateOneLinePage(state.range(0) * 1000), false))
        return;
    editor.form->Timer1->stop();
    QTextCursor caret(editor.form->Text1->document());
    const int last = editor.form->Text1->document()->characterCount() - 1;
    caret.setPosition(int(qint64(last) * state.range(1) / 2));
    editor.form->Text1->setTextCursor(caret);
    editor.form->Text1->ensureCursorVisible();
    waitForPageMap(*editor.form);
    finishColouring(*editor.form);
    for (auto _ : state)
        typeAndDraw(*editor.form);
    state.SetLabel(state.range(1) == 0 ? "start" : state.range(1) == 1 ? "middle" : "end");
}
BENCHMARK(BM_KeystrokeInOneLinePage)
    ->Args({7300, 0})
    ->Args({7300, 1})
    ->Args({7300, 2})
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);

// From starting the program with a page on its command line to the first
// screen of the page painted, measured from outside: the program runs as a
// process of its own, in a home folder of its own, and says when it has
// painted (QUILLON_REPORT_FIRST_SCREEN). Counter whole_page_ms: until the
// whole page is in the source box; peak_MiB: the program's peak resident
// memory until the page map of the whole page is made (the web engine's page
// runs in a process of its own). Arguments: the page size in kilobytes; 1 for
// the page as one line.
void BM_StartToFirstScreen(benchmark::State &state)
{
    QTemporaryDir home;
    const QString path = home.filePath(QStringLiteral("page.htm"));
    const qsizetype size = state.range(0) * 1000;
    if (!writeFile(path, state.range(1) ? generateOneLinePage(size) : generatePage(size).bytes)) {
        state.SkipWithError("the page was not written");
        return;
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home.path());
    for (const char *folder : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        environment.insert(QLatin1String(folder), home.filePath(QLatin1String(folder)));
    environment.insert(QStringLiteral("QUILLON_REPORT_FIRST_SCREEN"), QStringLiteral("1"));
    double wholePageMs = 0;
    double peakMiB = 0;
    for (auto _ : state) {
        QProcess editor;
        editor.setProcessEnvironment(environment);
        editor.setWorkingDirectory(home.path());
        QElapsedTimer timer;
        timer.start();
        editor.start(QCoreApplication::applicationDirPath() + QStringLiteral("/quillon"), {path});
        QByteArray said;
        while (!said.contains("first screen") && editor.waitForReadyRead(kLoadTimeoutMs))
            said += editor.readAllStandardOutput();
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        while (!said.contains("whole page") && editor.waitForReadyRead(kLoadTimeoutMs))
            said += editor.readAllStandardOutput();
        wholePageMs += millisecondsOf(timer);
        while (!said.contains("page map") && editor.waitForReadyRead(kLoadTimeoutMs))
            said += editor.readAllStandardOutput();
        peakMiB = std::max(peakMiB, peakResidentMiB(editor.processId()));
        editor.terminate();
        editor.waitForFinished(kStopTimeoutMs);
        if (!said.contains("page map")) {
            state.SkipWithError("the program did not paint its first screen, take the whole page or map it");
            return;
        }
    }
    state.counters["whole_page_ms"] = wholePageMs / double(state.iterations());
    state.counters["peak_MiB"] = peakMiB;
}
BENCHMARK(BM_StartToFirstScreen)
    ->Args({17000, 0})
    ->Args({7300, 1})
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
