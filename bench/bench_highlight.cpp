#include "HtmlHighlighter.h"
#include "LineLayout.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QScrollBar>

#include <benchmark/benchmark.h>

#include <memory>

using namespace quillon;

namespace {

// A 17 MB page of 400,000 lines: a head with a style sheet, comments, and a long
// table whose rows carry attributes, quoted values and entities.
const QString &largePage()
{
    static const QString page = [] {
        const int lines = 400000;
        QString text;
        text.reserve(17 * 1000 * 1000);
        text += QStringLiteral("<!DOCTYPE html>\n<html lang=\"ru\">\n<head>\n<title>Таблица</title>\n"
                               "<style>\ntd { padding: 2px; }\n</style>\n</head>\n<body>\n<table border=1>\n");
        for (int line = 10; line < lines - 2; ++line) {
            switch (line % 8) {
            case 0:
                text += QStringLiteral("<!-- строка %1: примечание к разделу\n").arg(line, 6, 10, QLatin1Char('0'));
                break;
            case 1: text += QStringLiteral("     конец примечания -->\n"); break;
            case 2: text += QStringLiteral("<tr class=\"row\" valign=\"top\">\n"); break;
            case 3:
            case 4:
            case 5:
                text += QStringLiteral("<td align=right>%1&nbsp;руб. &amp; 00 коп.</td>\n")
                            .arg(line, 6, 10, QLatin1Char('0'));
                break;
            case 6:
                text += QStringLiteral("<td><a href='p%1.htm'>ссылка на страницу</a></td>\n")
                            .arg(line, 6, 10, QLatin1Char('0'));
                break;
            default:
                text += QStringLiteral("</tr><!-- конец строки %1 -->\n").arg(line, 6, 10, QLatin1Char('0'));
                break;
            }
        }
        text += QStringLiteral("</table>\n</body></html>\n");
        return text;
    }();
    return page;
}

struct Editor {
    explicit Editor(bool highlighted)
    {
        // Laid out as the source box lays out its page.
        edit.setDocument(LineLayout::newDocument(&edit));
        edit.setLineWrapMode(QPlainTextEdit::NoWrap);
        edit.resize(800, 600);
        edit.show();
        if (highlighted)
            new HtmlHighlighter(edit.document(), edit.palette());
        QCoreApplication::processEvents();
    }

    // Opening as the window does it: the text set at once and the first screen drawn.
    void open(const QString &text)
    {
        edit.setPlainText(text);
        QCoreApplication::processEvents();
    }

    HtmlHighlighter *highlighter() const { return edit.document()->findChild<HtmlHighlighter *>(); }

    void finishHighlighting()
    {
        if (HtmlHighlighter *h = highlighter()) {
            while (!h->isComplete())
                QCoreApplication::processEvents();
        }
    }

    void type(QChar c) { press(Qt::Key_X, QString(c)); }

    void press(Qt::Key key, const QString &text = QString())
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(&edit, &press);
        QCoreApplication::processEvents();
    }

    QPlainTextEdit edit;
};

} // namespace

// Opening the large page; argument 1 with highlighting, 0 without.
static void BM_OpenLargePage(benchmark::State &state)
{
    const QString &page = largePage();
    Editor editor(state.range(0) != 0);
    for (auto _ : state) {
        editor.open(page);
        state.PauseTiming();
        editor.edit.clear();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenLargePage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

// Both openings in turn, so the ratio compares like with like on a shared machine.
static void BM_OpenLargePageHighlightRatio(benchmark::State &state)
{
    const QString &page = largePage();
    Editor plain(false);
    Editor highlighted(true);
    qint64 plainNs = 0;
    qint64 highlightedNs = 0;
    for (auto _ : state) {
        for (Editor *editor : {&plain, &highlighted}) {
            QElapsedTimer clock;
            clock.start();
            editor->open(page);
            (editor == &plain ? plainNs : highlightedNs) += clock.nsecsElapsed();
            editor->edit.clear();
            QCoreApplication::processEvents();
        }
    }
    state.counters["plain_ms"] = double(plainNs) / 1e6 / double(state.iterations());
    state.counters["highlighted_ms"] = double(highlightedNs) / 1e6 / double(state.iterations());
    state.counters["ratio"] = double(highlightedNs) / double(plainNs);
    state.counters["page_Mchars"] = double(page.size()) / 1e6;
    state.counters["lines"] = double(page.count(QLatin1Char('\n')));
}
BENCHMARK(BM_OpenLargePageHighlightRatio)->Unit(benchmark::kMillisecond)->Iterations(3);

// From the start of opening until every line of the large page is coloured in idle time.
static void BM_HighlightLargePageCompletely(benchmark::State &state)
{
    const QString &page = largePage();
    Editor editor(true);
    for (auto _ : state) {
        editor.open(page);
        editor.finishHighlighting();
        state.PauseTiming();
        editor.edit.clear();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_HighlightLargePageCompletely)->Unit(benchmark::kMillisecond)->Iterations(2);

// One keystroke at the end of the large page, handled and drawn; argument 1 with
// highlighting, 0 without. Each letter is taken back untimed, so the line typed
// into stays as long as the page's own lines: a line grown by thousands of
// letters would measure the shaping of that line instead.
static void BM_KeystrokeAtEndOfLargePage(benchmark::State &state)
{
    Editor editor(state.range(0) != 0);
    editor.open(largePage());
    editor.finishHighlighting();
    editor.edit.moveCursor(QTextCursor::End);
    QCoreApplication::processEvents();
    for (auto _ : state) {
        editor.type(QLatin1Char('x'));
        state.PauseTiming();
        editor.press(Qt::Key_Backspace);
        editor.finishHighlighting();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_KeystrokeAtEndOfLargePage)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// A comment opened on the first line of the large page turns every line below into
// comment: the keystroke colours one screen and leaves the rest to idle time.
static void BM_KeystrokeOpeningCommentAtTopOfLargePage(benchmark::State &state)
{
    Editor editor(true);
    editor.open(largePage());
    editor.finishHighlighting();
    editor.edit.moveCursor(QTextCursor::Start);
    editor.edit.insertPlainText(QStringLiteral("<!-"));
    editor.finishHighlighting();
    for (auto _ : state) {
        editor.type(QLatin1Char('-'));
        state.PauseTiming();
        editor.press(Qt::Key_Backspace);
        editor.finishHighlighting();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_KeystrokeOpeningCommentAtTopOfLargePage)->Unit(benchmark::kMicrosecond)->Iterations(5);
