#include "PageMap.h"
#include "Pages.h"

#include <memory>

#include <benchmark/benchmark.h>

using namespace quillon;

namespace {

// Mapping the generated page as the builder does off the user-interface thread:
// parsing it and recording where every node stands. Counters: `nodes`, and
// `peak_MiB` the growth of the peak resident memory while the map is made and
// held. Argument: the page size in kilobytes.
// Maps text each iteration; counter `nodes`.
void mapEachIteration(benchmark::State &state, const QString &text)
{
    size_t nodes = 0;
    for (auto _ : state) {
        const PageMap map(text);
        nodes = map.nodes().size();
        benchmark::DoNotOptimize(nodes);
    }
    state.counters["nodes"] = double(nodes);
}

void BM_PageMap(benchmark::State &state)
{
    const QString text = decodedText(generatePage(state.range(0) * 1000).bytes);
    const PeakMemory memory;
    mapEachIteration(state, text);
    state.counters["peak_MiB"] = memory.growthMiB();
}
BENCHMARK(BM_PageMap)->Arg(1000)->Arg(10000)->Arg(17000)->Iterations(2)->Unit(benchmark::kMillisecond);

// Mapping the page again after a letter typed into its last paragraph, as the
// builder does: from the map before, parsing only the element around the
// change. Counter `remade` is 1 when no whole parse was needed. Argument: the
// page size in kilobytes.
void BM_PageMapAfterKeystroke(benchmark::State &state)
{
    const QString text = decodedText(generatePage(state.range(0) * 1000).bytes);
    const auto before = std::make_shared<const PageMap>(text);
    QString typed = text;
    typed.insert(typed.lastIndexOf(QStringLiteral("</p>")), QStringLiteral("ы"));
    bool remade = false;
    for (auto _ : state) {
        std::shared_ptr<const PageMap> map = PageMap::updated(before, text, typed);
        remade = bool(map);
        if (!map)
            map = std::make_shared<const PageMap>(typed);
        benchmark::DoNotOptimize(map);
    }
    state.counters["remade"] = remade;
}
BENCHMARK(BM_PageMapAfterKeystroke)->Arg(1000)->Arg(10000)->Arg(17000)->Unit(benchmark::kMillisecond);

// Mapping a page of divs left open, as a page from elsewhere may be: up to the
// depth the browser nests, the parse; beyond it, only the look at the tags
// that finds the page too deep (the parse's time grows with the square of the
// depth). Counter `nodes`: 0 for a page found too deep. Argument: the number
// of divs.
void BM_PageMapDeepNesting(benchmark::State &state)
{
    mapEachIteration(state,
                     QStringLiteral("<!DOCTYPE html><body>") + QStringLiteral("<div>x").repeated(int(state.range(0))));
}
BENCHMARK(BM_PageMapDeepNesting)->Arg(500)->Arg(40000)->Arg(1000000)->Unit(benchmark::kMillisecond);

} // namespace
