#pragma once
// One block entry of a Kovanta module's GetEventLogBlockInfo answer (8 bytes: u16 index, state,
// record format, u32 counter; little-endian) with the module's block size.
#include <QString>

#include <cstdint>
#include <span>

namespace gantrel::kovanta::eventlog {

struct LogBlockInfo
{
    enum class BlockState { NA, ERASED, ACTIVE, FULL };
    static constexpr std::int64_t EmptyEntry = 0xFFFF;

    std::int64_t blockIndex = EmptyEntry;
    BlockState state = BlockState::NA;
    std::int32_t format = 0;
    std::int64_t counter = 0;
    std::int64_t blockSize = 0;

    // Reads the first 8 bytes of the entry; a shorter entry counts its missing bytes as 0.
    static LogBlockInfo decode(std::span<const std::uint8_t> entry, std::int64_t blockSize);
    static QString stateName(BlockState state);
    // "LogBlockInfo{blockIndex=..., state=..., format=..., counter=...}"
    QString toString() const;
};

} // namespace gantrel::kovanta::eventlog
