#include "CheckList.h"
#include "HtmlHighlighter.h"
#include "MarkupCheckRunner.h"
#include "PageCopy.h"
#include "PageMapBuilder.h"
#include "Pages.h"
#include "SourceEdit.h"
#include "StallWatch.h"
#include "TextSearch.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

using namespace quillon;

namespace {

constexpr int kTimeoutMs = 120000;

// The source box as the editor has it, with the check list under it and the
// check running on the page map of its text, holding the 17 MB page, shown.
struct Checked {
    Checked()
        : builder([this] { copy.start(); }), runner(builder, [this] {
              return CheckPlace{site.path(), TextFormat{}};
          })
    {
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(edit);
        layout->addWidget(list);
        edit->setLineWrapMode(QPlainTextEdit::NoWrap);
        new HtmlHighlighter(edit->document(), edit->palette());
        QObject::connect(&runner, &MarkupCheckRunner::checked, list, &CheckList::setProblems);
        QObject::connect(&copy, &PageCopy::copied, &builder, [this](const QString &text) { builder.buildNow(text); });
        window.resize(800, 600);
        window.show();
        const GeneratedPage page = generatePage(17000 * 1000);
        megabytes = page.bytes.size() / 1e6;
        edit->setPlainText(decodedText(page.bytes));
    }

    QWidget window;
    SourceEdit *edit = new SourceEdit(&window);
    CheckList *list = new CheckList(edit, &window);
    // The text comes out of the box in slices, as in the editor.
    PageCopy copy{edit};
    QTemporaryDir site;
    PageMapBuilder builder;
    MarkupCheckRunner runner;
    double megabytes = 0;
};

Checked &checked()
{
    static Checked *c = new Checked;
    return *c;
}

// From a change of the 17 MB page (after the pause in typing) to the first
// problems listed and underlined, and to the complete check with its files
// looked up: the page map is built and checked on worker threads.
// ui_stall_ms: the longest stretch the user-interface thread was busy meanwhile.
void BM_MarkupCheck(benchmark::State &state)
{
    Checked &c = checked();
    double first = 0;
    double longestStallMs = 0;
    for (auto _ : state) {
        QEventLoop loop;
        QElapsedTimer timer;
        double firstMs = -1;
        auto connection = QObject::connect(&c.runner, &MarkupCheckRunner::checked, &loop,
                                           [&](const QList<MarkupProblem> &, bool complete) {
                                               if (firstMs < 0)
                                                   firstMs = timer.nsecsElapsed() / 1e6;
                                               if (complete)
                                                   loop.quit();
                                           });
        QTimer::singleShot(kTimeoutMs, &loop, &QEventLoop::quit);
        timer.start();
        c.builder.textChanged();
        c.runner.checkNow();
        const StallWatch stalls;
        loop.exec();
        QObject::disconnect(connection);
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        first = std::max(first, firstMs);
        longestStallMs = std::max(longestStallMs, stalls.longestMs());
    }
    state.counters["first_ms"] = first;
    state.counters["ui_stall_ms"] = longestStallMs;
    state.counters["MB"] = c.megabytes;
    state.counters["problems"] = c.list->problemCount();
}
BENCHMARK(BM_MarkupCheck)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// Checking a page whose list repeats one id in every item, after a megabyte of
// other text, as a generated page may: each duplicate's message names the line
// of the first. The check alone, on the map made beforehand. Argument: the
// number of items.
void BM_CheckDuplicateIds(benchmark::State &state)
{
    const QString text = QStringLiteral("<!DOCTYPE html><html><head><title>t</title></head><body>\n")
                         + QStringLiteral("<p>a line of text before the list</p>\n").repeated(30000)
                         + QStringLiteral("<div id=\"item\">x</div>\n").repeated(int(state.range(0)));
    const PageMap map(text);
    qsizetype problems = 0;
    for (auto _ : state) {
        problems = markupProblems(text, map, "UTF-8").size();
        benchmark::DoNotOptimize(problems);
    }
    state.counters["problems"] = double(problems);
}
BENCHMARK(BM_CheckDuplicateIds)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

} // namespace
