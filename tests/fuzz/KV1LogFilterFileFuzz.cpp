// Feeds arbitrary bytes to the Kovanta event-log page's filter-file reader: it must never
// crash, and whatever it builds must write back to a file that reads to the same filters.
// fuzz-links: gantrel_basic_kovanta
// fuzz-share: 4
#include "basic/controllers/kovanta/KV1LogMemoryFiltering.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using F = gantrel::basic::controllers::KV1LogMemoryFiltering;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const auto first = F::readFilters(bytes);
    if (first.filters.empty())
        return 0;
    const QByteArray written = F::writeFilters(first.filters);
    const auto second = F::readFilters(written);
    if (second.filters.size() != first.filters.size() || F::writeFilters(second.filters) != written)
        std::abort();
    return 0;
}
