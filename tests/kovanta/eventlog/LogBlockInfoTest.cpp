// One 8-byte entry of a GetEventLogBlockInfo answer: its index, state, record format and the
// block counter (u32 little-endian at bytes 4-7, read without sign), and its text form.
#include "kovanta/eventlog/LogBlockInfo.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using gantrel::kovanta::eventlog::LogBlockInfo;
using State = LogBlockInfo::BlockState;

struct Entry
{
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::int64_t blockIndex;
    State state;
    std::int32_t format;
    std::int64_t counter;
};

const Entry kEntries[] = {
    {"small counter", {0x03, 0x00, 0xE0, 0x02, 0x01, 0x00, 0x00, 0x00}, 3, State::FULL, 2, 1},
    {"every counter byte in its place", {0x34, 0x12, 0xF0, 0x01, 0x78, 0x56, 0x34, 0x12}, 0x1234, State::ACTIVE, 1, 0x12345678},
    {"top bit of the counter set", {0x00, 0x00, 0xE0, 0x02, 0x00, 0x00, 0x00, 0x80}, 0, State::FULL, 2, 0x80000000LL},
    {"largest counter", {0x07, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 7, State::ERASED, 0xFF, 0xFFFFFFFFLL},
    {"unknown state", {0x01, 0x00, 0x42, 0x03, 0x00, 0x01, 0x00, 0x00}, 1, State::NA, 3, 0x100},
    // Only the first 8 bytes belong to the entry.
    {"bytes after the entry", {0x02, 0x00, 0xE0, 0x02, 0x09, 0x00, 0x00, 0x00, 0xAA, 0xBB}, 2, State::FULL, 2, 9},
    // An entry cut short by the end of the answer: its missing bytes read as 0.
    {"cut short in the counter", {0x05, 0x00, 0xE0, 0x02, 0x34, 0x12}, 5, State::FULL, 2, 0x1234},
    {"cut short before the counter", {0x05, 0x00, 0xE0}, 5, State::FULL, 0, 0},
};

TEST(LogBlockInfoTest, DecodesEachFieldOfAnEntry)
{
    for (const Entry& e : kEntries) {
        SCOPED_TRACE(e.name);
        const LogBlockInfo info = LogBlockInfo::decode(e.bytes, 1000);
        EXPECT_EQ(info.blockIndex, e.blockIndex);
        EXPECT_EQ(info.state, e.state);
        EXPECT_EQ(info.format, e.format);
        EXPECT_EQ(info.counter, e.counter);
        EXPECT_EQ(info.blockSize, 1000);
    }
}

TEST(LogBlockInfoTest, TextFormNamesEveryField)
{
    const std::vector<std::uint8_t> entry{0x0C, 0x00, 0xF0, 0x02, 0xFE, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(LogBlockInfo::decode(entry, 4096).toString(),
              QStringLiteral("LogBlockInfo{blockIndex=12, state=ACTIVE, format=2, counter=4294967294}"));
}

} // namespace
