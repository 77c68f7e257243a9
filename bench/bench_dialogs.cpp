/*
 * Times two computations behind the replace and table commands on large inputs, with no window
 * involved: finding every occurrence to replace in a generated page, and building the text of a
 * table with a million cells.
 */
#include "Replace.h"
#include "TableText.h"

#include <benchmark/benchmark.h>

using namespace quillon;

// Finding the 400,000 occurrences of "td" in a 17 MB page that the replace
// command replaces (by "th ").
static void BM_ReplaceInLargePage(benchmark::State &state)
{
    const int occurrences = 400000;
    const qsizetype pageSize = 17 * 1000 * 1000;
    // 17,000,000 / 400,000 is 42, so each "td" plus 40 x's takes 42 characters, giving 16.8
    // million characters in all.
    const QString filler(pageSize / occurrences - 2, QLatin1Char('x'));
    QString page;
    page.reserve(pageSize);
    for (int i = 0; i < occurrences; ++i)
        page += QStringLiteral("td") + filler;
    for (auto _ : state) {
        std::optional<Replacement> replacement = replacementFor(page, QStringLiteral("td"), QStringLiteral("th "));
        benchmark::DoNotOptimize(replacement);
    }
    // Counts the page in UTF-16 code units of two bytes each, about 33.6 MB per iteration.
    state.SetBytesProcessed(state.iterations() * page.size() * qsizetype(sizeof(QChar)));
}
BENCHMARK(BM_ReplaceInLargePage)->Unit(benchmark::kMillisecond);

static void BM_TableThousandByThousand(benchmark::State &state)
{
    TableOptions options;
    options.rows = 1000;
    options.cellsPerRow = 1000;
    options.border = QStringLiteral("1");
    for (auto _ : state) {
        QString text = tableText(options);
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(BM_TableThousandByThousand)->Unit(benchmark::kMillisecond);
