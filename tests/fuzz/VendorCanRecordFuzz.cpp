// Records the adapter libraries hand back on receive: a PCAN-Basic classic or FD record and a
// Kvaser CANlib read, each with any bytes in every field (a length or code past the data
// included). A record becomes a message of at most its own data bytes or is dropped.
// fuzz-links: gantrel_connectivity
#include "SilentConsole.h"

#include "connectivity/kvaser/KvaserCan.h"
#include "connectivity/peakcan/CANMsg.h"
#include "connectivity/peakcan/CANMsgFD.h"
#include "connectivity/peakcan/PeakClassic.h"
#include "connectivity/peakcan/PeakFD.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

using namespace gantrel::connectivity;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    gantrel::fuzz::SilentConsole::install();
    if (size < 1)
        return 0;
    const std::uint8_t *in = data + 1;
    const std::size_t n = size - 1;
    switch (data[0] % 3) {
    case 0: {
        peakcan::CANMsg record;
        std::memcpy(&record, in, std::min(n, sizeof record));
        if (const auto m = peakcan::PeakClassic::fromRecord(record); m && m->getData().size() > 8)
            std::abort();
        break;
    }
    case 1: {
        peakcan::CANMsgFD record;
        std::memcpy(&record, in, std::min(n, sizeof record));
        if (const auto m = peakcan::PeakFD::fromRecord(record); m && m->getData().size() > 64)
            std::abort();
        break;
    }
    default: {
        // id (4), length (4), flags (4), fd (1), then the data bytes.
        std::uint8_t header[13] = {};
        std::memcpy(header, in, std::min(n, sizeof header));
        std::int32_t id = 0;
        std::uint32_t length = 0, flags = 0;
        std::memcpy(&id, header, 4);
        std::memcpy(&length, header + 4, 4);
        std::memcpy(&flags, header + 8, 4);
        const bool fd = header[12] & 1;
        std::uint8_t bytes[64] = {};
        if (n > sizeof header)
            std::memcpy(bytes, in + sizeof header, std::min<std::size_t>(n - sizeof header, sizeof bytes));
        if (const auto m = kvaser::KvaserCan::fromRecord(id, bytes, length, flags, fd);
            m && m->getData().size() > (fd ? 64u : 8u))
            std::abort();
        break;
    }
    }
    return 0;
}
