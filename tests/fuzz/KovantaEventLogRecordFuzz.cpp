// Kovanta event-log records of any length: decoded or refused, never read past their end. An
// input of exactly 30 bytes gets its checksum appended, so the fields behind the check are
// reached too.
// fuzz-links: gantrel_kovanta
#include "fuzz/SilentConsole.h"
#include "kovanta/eventlog/BikeLog.h"
#include "kovanta/eventlog/BikeLogError.h"
#include "utility/CRC.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    gantrel::fuzz::SilentConsole::install();
    std::array<std::uint8_t, 32> sealed{};
    std::span<const std::uint8_t> record(data, size);
    if (size == 30) {
        std::memcpy(sealed.data(), data, 30);
        const auto crc = gantrel::utility::CRC::calculateCrc16CcittFalse(sealed, 0, 30);
        sealed[30] = static_cast<std::uint8_t>(crc & 0xFF);
        sealed[31] = static_cast<std::uint8_t>(crc >> 8);
        record = sealed;
    }
    try {
        const gantrel::kovanta::eventlog::BikeLog log(record, 1);
        if (record.size() < gantrel::kovanta::eventlog::BikeLog::RecordSize)
            __builtin_trap(); // a short record must not decode
        (void)log.getEvent().getCode();
        (void)log.getEvent().getName();
        if (log.getLiveEvent())
            (void)log.getLiveEvent()->getCode();
    } catch (const gantrel::kovanta::eventlog::BikeLogError &) {
    }
    return 0;
}
