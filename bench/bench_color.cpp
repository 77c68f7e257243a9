#include "Form3.h"
#include "support/FakeHost.h"

#include <QApplication>
#include <QMouseEvent>

#include <benchmark/benchmark.h>

namespace {

constexpr int kPickEvents = 10000;

// One iteration is one pointer event sent to the colour field's handler, each
// at a new pixel so that colour 1 changes every time; with repaint the window
// also draws the refreshed displays before the next event.
void pickEvents(benchmark::State &state, QEvent::Type type, bool repaint)
{
    quillon::FakeHost host;
    quillon::Form3 form(host);
    form.show();
    QApplication::processEvents();
    QWidget *space = form.findChild<QWidget *>(QStringLiteral("Space"));
    int step = 0;
    for (auto _ : state) {
        const QPoint pos(2 + step % 199, 2 + (step * 7) % 133);
        QMouseEvent event(type, pos, space->mapToGlobal(pos), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(space, &event);
        if (repaint)
            QApplication::processEvents();
        ++step;
    }
}

void BM_ColourPickPress(benchmark::State &state)
{
    pickEvents(state, QEvent::MouseButtonPress, false);
}

void BM_ColourPickMove(benchmark::State &state)
{
    pickEvents(state, QEvent::MouseMove, false);
}

void BM_ColourPickMovePainted(benchmark::State &state)
{
    pickEvents(state, QEvent::MouseMove, true);
}

} // namespace

BENCHMARK(BM_ColourPickPress)->Iterations(kPickEvents)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ColourPickMove)->Iterations(kPickEvents)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ColourPickMovePainted)->Iterations(kPickEvents)->Unit(benchmark::kMicrosecond);
