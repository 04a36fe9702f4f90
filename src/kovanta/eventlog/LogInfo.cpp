#include "kovanta/eventlog/LogInfo.h"

namespace gantrel::kovanta::eventlog {

namespace {

std::int64_t u32(std::span<const std::uint8_t> b, std::size_t at)
{
    return std::int64_t(b[at]) | std::int64_t(b[at + 1]) << 8 | std::int64_t(b[at + 2]) << 16
           | std::int64_t(b[at + 3]) << 24;
}

} // namespace

std::optional<LogInfo> LogInfo::decode(std::span<const std::uint8_t> answer)
{
    if (answer.size() < 12)
        return std::nullopt;
    LogInfo info{u32(answer, 0), u32(answer, 4), u32(answer, 8)};
    if (info.blockSize > MaxBlockSize)
        return std::nullopt;
    return info;
}

QString LogInfo::toString() const
{
    return QStringLiteral("LogInfo{blockSize=%1, numberOfBlocks=%2, currentBlock=%3}")
        .arg(blockSize)
        .arg(numberOfBlocks)
        .arg(currentBlock);
}

} // namespace gantrel::kovanta::eventlog
