#include "kovanta/eventlog/LogBlockInfo.h"

#include <array>
#include <algorithm>

namespace gantrel::kovanta::eventlog {

LogBlockInfo LogBlockInfo::decode(std::span<const std::uint8_t> entry, std::int64_t blockSize)
{
    std::array<std::uint8_t, 8> b{};
    std::copy_n(entry.begin(), std::min<std::size_t>(entry.size(), b.size()), b.begin());
    LogBlockInfo info;
    info.blockIndex = b[0] | b[1] << 8;
    switch (b[2]) {
    case 0xE0:
        info.state = BlockState::FULL;
        break;
    case 0xF0:
        info.state = BlockState::ACTIVE;
        break;
    case 0xFF:
        info.state = BlockState::ERASED;
        break;
    default:
        info.state = BlockState::NA;
        break;
    }
    info.format = b[3];
    info.counter = std::int64_t(b[4]) | std::int64_t(b[5]) << 8 | std::int64_t(b[6]) << 16 | std::int64_t(b[7]) << 24;
    info.blockSize = blockSize;
    return info;
}

QString LogBlockInfo::stateName(BlockState state)
{
    switch (state) {
    case BlockState::ERASED:
        return QStringLiteral("ERASED");
    case BlockState::ACTIVE:
        return QStringLiteral("ACTIVE");
    case BlockState::FULL:
        return QStringLiteral("FULL");
    default:
        return QStringLiteral("NA");
    }
}

QString LogBlockInfo::toString() const
{
    return QStringLiteral("LogBlockInfo{blockIndex=%1, state=%2, format=%3, counter=%4}")
        .arg(blockIndex)
        .arg(stateName(state))
        .arg(format)
        .arg(counter);
}

} // namespace gantrel::kovanta::eventlog
