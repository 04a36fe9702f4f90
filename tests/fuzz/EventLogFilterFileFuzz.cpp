// Feeds arbitrary bytes to the event-log page's filter-file reader: it must never crash, and
// whatever it builds must write back to a file that reads to the same filters.
// fuzz-links: gantrel_basic_quorra
// fuzz-share: 4
#include "basic/controllers/quorra/QorLogFilterFile.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using gantrel::basic::controllers::QorLogFilterFile;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const auto first = QorLogFilterFile::read(bytes);
    if (first.filters.empty())
        return 0;
    const QByteArray written = QorLogFilterFile::write(first.filters);
    const auto second = QorLogFilterFile::read(written);
    if (second.filters.size() != first.filters.size() || QorLogFilterFile::write(second.filters) != written)
        std::abort();
    return 0;
}
