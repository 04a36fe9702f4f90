#pragma once
// The event-log layout a Kovanta module reports (the first 12 bytes of its GetEventLogInfo
// answer, three u32 little-endian): bytes per block, number of blocks, block being written.
#include <QString>

#include <cstdint>
#include <optional>
#include <span>

namespace gantrel::kovanta::eventlog {

struct LogInfo
{
    // A block is sent as 16-bit numbered chunks of 62 bytes: larger blocks cannot be addressed.
    static constexpr std::int64_t MaxBlockSize = 65536LL * 62;

    std::int64_t blockSize = 0;
    std::int64_t numberOfBlocks = 0;
    std::int64_t currentBlock = 0;

    // None for fewer than 12 bytes or a block size beyond MaxBlockSize.
    static std::optional<LogInfo> decode(std::span<const std::uint8_t> answer);
    // "LogInfo{blockSize=..., numberOfBlocks=..., currentBlock=...}"
    QString toString() const;
};

} // namespace gantrel::kovanta::eventlog
