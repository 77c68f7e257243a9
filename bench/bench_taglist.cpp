#include "HelperFile.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// A full list of 1000 entries loaded from the user's file, ordered, and its
// lines taken for the list box. Argument 1: stored in ascending order of
// counts, the worst case for the ordering; 0: stored already ordered.
void BM_TagListLoad1000(benchmark::State &state)
{
    const bool ascending = state.range(0) == 1;
    QTemporaryDir dir;
    QString text = quillon::TagList().fileText();
    for (int i = 0; i < quillon::TagList::kCapacity; ++i) {
        const int count = ascending ? i : quillon::TagList::kCapacity - i;
        text += QStringLiteral("<tag%1 attribute=\", %2 \r\n").arg(i).arg(count);
    }
    QFile file(dir.filePath("helper.ini"));
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toLatin1()) < 0)
        state.SkipWithError("cannot write the list");
    file.close();

    quillon::HelperFile helperFile(dir.path(), dir.path());
    for (auto _ : state) {
        quillon::TagList list;
        if (!helperFile.load(list))
            state.SkipWithError("the list does not load");
        benchmark::DoNotOptimize(list.texts());
    }
}
BENCHMARK(BM_TagListLoad1000)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
