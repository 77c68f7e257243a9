// One libFuzzer target; QUILLON_FUZZ_TARGET names its entry in targets().
#include "FuzzEntries.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

quillon::fuzz::Entry chosenEntry()
{
    for (const auto &target : quillon::fuzz::targets()) {
        if (std::strcmp(target.name, QUILLON_FUZZ_TARGET) == 0)
            return target.entry;
    }
    std::fprintf(stderr, "no fuzz entry named %s\n", QUILLON_FUZZ_TARGET);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const quillon::fuzz::Entry entry = chosenEntry();
    // Raw data, so a read past the input's end is caught.
    const QByteArray input =
        QByteArray::fromRawData(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const QString broken = entry(input);
    if (!broken.isEmpty()) {
        std::fprintf(stderr, "%s: %s\n", QUILLON_FUZZ_TARGET, broken.toUtf8().constData());
        std::abort();
    }
    return 0;
}
