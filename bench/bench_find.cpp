#include "FindBar.h"
#include "HtmlHighlighter.h"
#include "Pages.h"
#include "SoftBreaks.h"
#include "SourceEdit.h"
#include "StallWatch.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <memory>

using namespace quillon;

namespace {

constexpr int kTimeoutMs = 60000;

struct FindCase {
    const char *label;
    const char *pattern;
    bool expression;
};

// Argument: which case. "near" matches within the first lines, "end" only in the
// page's last line, "none" nowhere; "expression" is a regular expression.
const FindCase kCases[] = {
    {"near", "старый лес", false},
    {"end", "</html>", false},
    {"none", "такого текста нет", false},
    {"expression", "<td>\\d+</td>", true},
};

// The source box as the editor has it (line numbers, colouring) with its find
// bar, holding the 17 MB page, shown.
struct Source {
    Source()
    {
        auto *layout = new QVBoxLayout(&window);
        edit = new SourceEdit(&window);
        edit->setLineWrapMode(QPlainTextEdit::NoWrap);
        new HtmlHighlighter(edit->document(), edit->palette());
        bar = new FindBar(
            edit, [](const QString &) {}, &window);
        layout->addWidget(edit);
        layout->addWidget(bar);
        window.resize(800, 600);
        window.show();
        const GeneratedPage page = generatePage(17000 * 1000);
        megabytes = page.bytes.size() / 1e6;
        edit->setPlainText(decodedText(page.bytes));
        bar->open();
    }

    // Runs the event loop until the signal comes; the longest stretch in which
    // the user-interface thread could not run a 1 ms timer is kept.
    // `start` runs once the signal is listened for: the answer may come at once.
    template<typename Signal, typename Start>
    bool waitFor(Signal signal, Start start, double *longestStallMs = nullptr)
    {
        QEventLoop loop;
        bool came = false;
        auto connection = QObject::connect(bar, signal, &loop, [&] {
            came = true;
            loop.quit();
        });
        start();
        QTimer timeout;
        timeout.setSingleShot(true);
        QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
        timeout.start(kTimeoutMs);
        const StallWatch stalls;
        if (!came)
            loop.exec();
        QObject::disconnect(connection);
        if (longestStallMs)
            *longestStallMs = stalls.longestMs();
        return came;
    }

    // An edit at the page's end, as typing would make: the next search copies the page afresh.
    void touchPage()
    {
        QTextCursor end(edit->document());
        end.movePosition(QTextCursor::End);
        end.insertText(QStringLiteral(" "));
        end.deletePreviousChar();
        QTextCursor top(edit->document());
        edit->setTextCursor(top);
    }

    void search(const FindCase &c)
    {
        bar->findText()->clear();
        bar->findChild<QCheckBox *>(QStringLiteral("regularExpression"))->setChecked(c.expression);
        bar->findText()->setText(QString::fromUtf8(c.pattern));
    }

    QWidget window;
    SourceEdit *edit = nullptr;
    FindBar *bar = nullptr;
    double megabytes = 0;
};

// Made once and left for the process's end: it must not outlive the application object.
Source &source()
{
    static Source *s = new Source;
    return *s;
}

// From the search text being typed to the caret on the first match below the
// caret (or the answer that there is none), on the 17 MB page of 400,000 lines
// just edited: the copy of the page the worker searches is part of the time.
void BM_FindFirstMatch(benchmark::State &state)
{
    const FindCase &c = kCases[state.range(0)];
    Source &s = source();
    for (auto _ : state) {
        s.touchPage();
        s.bar->search().waitForIdle();
        QElapsedTimer timer;
        timer.start();
        if (!s.waitFor(&FindBar::searched, [&] { s.search(c); })) {
            state.SkipWithError("no answer");
            return;
        }
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
    }
    state.SetLabel(c.label);
    state.counters["MB"] = s.megabytes;
}
BENCHMARK(BM_FindFirstMatch)->DenseRange(0, 3)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// From the search text being typed to "N из M" shown: every match of the 17 MB
// page counted on the worker thread. ui_stall_ms: the longest stretch the
// user-interface thread was busy meanwhile.
void BM_FindCountAll(benchmark::State &state)
{
    const FindCase &c = kCases[state.range(0)];
    Source &s = source();
    double longestStallMs = 0;
    for (auto _ : state) {
        s.touchPage();
        s.bar->search().waitForIdle();
        QElapsedTimer timer;
        timer.start();
        double stall = 0;
        if (!s.waitFor(
                &FindBar::countShown, [&] { s.search(c); }, &stall)) {
            state.SkipWithError("no count");
            return;
        }
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        longestStallMs = std::max(longestStallMs, stall);
    }
    state.SetLabel(std::string(c.label) + ": " + s.bar->countLabel()->text().toStdString());
    state.counters["ui_stall_ms"] = longestStallMs;
}
BENCHMARK(BM_FindCountAll)->DenseRange(0, 3)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// Copying the page out of the source box for the worker: paid once per search
// after an edit, on the user-interface thread.
void BM_FindPageCopy(benchmark::State &state)
{
    Source &s = source();
    for (auto _ : state)
        benchmark::DoNotOptimize(pageText(*s.edit->document()));
}
BENCHMARK(BM_FindPageCopy)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace
