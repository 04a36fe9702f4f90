// The fault memory, the battery error memory and the log memory, with their decoders.
#include "arvion/torvel/properties/BMSErrorMemory.h"
#include "arvion/torvel/properties/FaultMemory.h"
#include "arvion/torvel/properties/LogMemory.h"

#include "arvion/torvel/TorvelFrames.h"
#include "utility/OutputConsole.h"
#include "utility/PropertyChangeListener.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>

using gantrel::arvion::ArvionModule;
namespace props = gantrel::arvion::torvel::properties;
using Flag = props::BMSError::Flag;

namespace {

class CollectingFaults : public props::FaultSubscriber
{
public:
    void faultReceived(const props::Fault &fault) override { numbers.push_back(fault.faultNumber); }
    std::vector<int> numbers;
};

class CollectingRows : public props::BatteryFaultSubscriber
{
public:
    void batteryFaultReceived(const props::BMSErrorRowPerFlag &row) override { rows.push_back(row); }
    std::vector<props::BMSErrorRowPerFlag> rows;
};

class RecordingConsole : public gantrel::utility::OutputConsole
{
public:
    bool isDebug() const override { return false; }
    void printError(const QString &text) override { lines << text; }
    void printMessage(const QString &text) override { lines << text; }
    void printWarning(const QString &text) override { lines << text; }
    QStringList lines;
};

int changesOf(gantrel::utility::Observable &record, const std::function<void()> &action)
{
    int changes = 0;
    const auto listener = gantrel::utility::PropertyChangeListener::fromFunction([&](const auto &) { ++changes; });
    record.addPropertyChangeListener(listener);
    action();
    record.removePropertyChangeListener(listener.get());
    return changes;
}

} // namespace

TEST(FaultMemoryRecord, LayoutsBeforeAndFrom221)
{
    const auto p = torveltest::buildFrames(
        {QStringLiteral("fault 2.20 number=3 count=5 type=17 temp_power=-5 torque=-200 rpm=-7 date=5032021 "
                        "time=235959 voltage_power=41000"),
         QStringLiteral("fault 2.21 number=259 count=5 current=1500")});
    ASSERT_EQ(p[0].size(), 44u);
    ASSERT_EQ(p[1].size(), 46u);
    EXPECT_EQ(torveltest::toArray(p[1]).mid(42, 4).toHex(), QByteArray("05030100"));
    const auto old = props::FaultMemory::decodeFault(p[0], 2.2);
    ASSERT_TRUE(old.has_value());
    EXPECT_EQ(old->faultNumber, 3);
    EXPECT_EQ(old->faultCount, 5);
    EXPECT_EQ(old->type, 17);
    EXPECT_EQ(old->temperaturePowerBoard, -5);
    EXPECT_EQ(old->torquePedals, -200);
    EXPECT_EQ(old->motorRpm, -7);
    EXPECT_EQ(old->voltagePower, 41000);
    EXPECT_EQ(old->date, 5032021);
    EXPECT_EQ(old->time, 235959);
    // The same 44 bytes are too short from 2.21 on.
    EXPECT_FALSE(props::FaultMemory::decodeFault(p[0], 2.21).has_value());
    const auto wide = props::FaultMemory::decodeFault(p[1], 2.21);
    ASSERT_TRUE(wide.has_value());
    EXPECT_EQ(wide->faultNumber, 259);
    EXPECT_EQ(wide->faultCount, 5);
    EXPECT_EQ(wide->motorCurrent, 1500);
    EXPECT_FALSE(props::FaultMemory::decodeFault(torveltest::prefix(p[1], 45), 2.21).has_value());
    EXPECT_TRUE(props::FaultMemory::decodeFault(torveltest::prefix(p[1], 45), 2.2).has_value());
}

TEST(FaultMemoryRecord, LaterFaultReplacesAndCountFollows)
{
    const auto p = torveltest::buildFrames(
        {QStringLiteral("fault 2.20 number=3 count=4 type=1"), QStringLiteral("fault 2.20 number=1 count=4"),
         QStringLiteral("fault 2.20 number=2 count=4"), QStringLiteral("fault 2.20 number=3 count=6 type=9")});
    props::FaultMemory memory;
    const auto subscriber = std::make_shared<CollectingFaults>();
    memory.addSubscriber(subscriber);
    memory.addSubscriber(subscriber);
    const int changes = changesOf(memory, [&] {
        for (const auto &payload : p)
            ASSERT_TRUE(memory.decode(payload, 2.2));
    });
    EXPECT_EQ(changes, 4);
    const auto faults = memory.getFaultMemory();
    ASSERT_EQ(faults.size(), 3);
    EXPECT_EQ(faults[2].faultNumber, 3);
    EXPECT_EQ(faults[2].type, 9);
    EXPECT_EQ(memory.getNumberOfFaults(), 6);
    EXPECT_EQ(subscriber->numbers, (std::vector{3, 1, 2, 3}));
    memory.removeSubscriber(subscriber.get());
    EXPECT_EQ(changesOf(memory, [&] { EXPECT_FALSE(memory.decode(torveltest::prefix(p[0], 43), 2.2)); }), 0);
    EXPECT_EQ(subscriber->numbers.size(), 4u);
    memory.clearFaults();
    EXPECT_TRUE(memory.getFaultMemory().isEmpty());
    EXPECT_EQ(memory.getNumberOfFaults(), 6);
}

// Faults out of number order, a number sent again, both layouts: the memory files them alike
// whether subscribers are told (always, never, or only of some answers).
TEST(FaultMemoryRecord, FilingIsTheSameWithAndWithoutSubscribers)
{
    struct Answer
    {
        QString command;
        double version;
    };
    const std::vector<Answer> answers = {
        {QStringLiteral("fault 2.21 number=300 count=9 type=1"), 2.21},
        {QStringLiteral("fault 2.21 number=2 count=9 type=2"), 2.21},
        {QStringLiteral("fault 2.21 number=301 count=9 type=3"), 2.21},
        {QStringLiteral("fault 2.21 number=2 count=9 type=4"), 2.21},
        {QStringLiteral("fault 2.20 number=0 count=8 type=5"), 2.2},
        {QStringLiteral("fault 2.21 number=301 count=10 type=6"), 2.21},
        {QStringLiteral("fault 2.21 number=302 count=11 type=7"), 2.21},
    };
    QStringList commands;
    for (const Answer &a : answers)
        commands << a.command;
    const auto p = torveltest::buildFrames(commands);

    const auto subscriber = std::make_shared<CollectingFaults>();
    std::array<props::FaultMemory, 3> memories; // never, always, every second answer told
    memories[1].addSubscriber(subscriber);
    for (std::size_t i = 0; i < answers.size(); ++i) {
        if (i % 2 == 0)
            memories[2].addSubscriber(subscriber);
        for (auto &memory : memories)
            EXPECT_EQ(changesOf(memory, [&] { ASSERT_TRUE(memory.decode(p[i], answers[i].version)); }), 1) << i;
        memories[2].removeSubscriber(subscriber.get());
    }
    const auto faults = memories[0].getFaultMemory();
    std::vector<int> numbers;
    std::vector<int> types;
    for (const auto &f : faults) {
        numbers.push_back(f.faultNumber);
        types.push_back(f.type);
    }
    EXPECT_EQ(numbers, (std::vector{0, 2, 300, 301, 302}));
    EXPECT_EQ(types, (std::vector{5, 4, 1, 6, 7}));
    EXPECT_EQ(memories[0].getNumberOfFaults(), 11);
    for (std::size_t m = 1; m < memories.size(); ++m) {
        EXPECT_EQ(memories[m].getFaultMemory(), faults) << m;
        EXPECT_EQ(memories[m].getNumberOfFaults(), 11) << m;
    }
    EXPECT_EQ(subscriber->numbers, (std::vector{300, 300, 2, 301, 301, 2, 0, 0, 301, 302, 302}));
}

// The layout a decoder expects follows the version exactly as payloadSize says, near the
// boundary and for versions no unit reports.
TEST(FaultMemoryRecord, DecodersExpectTheLayoutOfPayloadSize)
{
    const auto wide = torveltest::buildFrame(QStringLiteral("fault 2.21 number=7 count=9"));
    const auto narrow = torveltest::prefix(wide, props::FaultMemory::kPayloadSize);
    const double versions[] = {2.2,
                               2.204999,
                               2.205,
                               2.2050001,
                               2.21,
                               2.215,
                               3.0,
                               1.0,
                               0.99,
                               -2.21,
                               0.0,
                               1e6,
                               1e7,
                               1e300,
                               std::numeric_limits<double>::infinity(),
                               std::numeric_limits<double>::quiet_NaN()};
    for (const double v : versions) {
        const bool wideLayout = props::FaultMemory::payloadSize(v) == props::FaultMemory::kWidePayloadSize;
        props::FaultMemory memory;
        EXPECT_EQ(memory.decode(narrow, v), !wideLayout) << v;
        EXPECT_TRUE(memory.decode(wide, v)) << v;
        EXPECT_EQ(props::FaultMemory::decodeFault(narrow, v).has_value(), !wideLayout) << v;
    }
}

TEST(FaultMemoryRecord, CountAnswer)
{
    props::FaultMemory memory;
    const auto p = torveltest::buildFrame(QStringLiteral("count n=12"));
    EXPECT_FALSE(memory.decodeNumberOfFaults(torveltest::prefix(p, 1)));
    EXPECT_EQ(changesOf(memory, [&] { EXPECT_TRUE(memory.decodeNumberOfFaults(p)); }), 1);
    EXPECT_EQ(memory.getNumberOfFaults(), 12);
}

TEST(BMSErrorMemoryRecord, EntriesFlagsAndRows)
{
    const auto p =
        torveltest::buildFrame(QStringLiteral("bms 1 0x00018001:2022:3:5:7:8:9:4 0x00100001:2020:12:31:23:59:58:65535"));
    ASSERT_EQ(p.size(), 28u);
    props::BMSErrorMemory memory;
    const auto subscriber = std::make_shared<CollectingRows>();
    memory.addSubscriber(subscriber);
    ASSERT_TRUE(memory.decode(p));
    const auto errors = memory.getErrors();
    ASSERT_EQ(errors.size(), 2);
    EXPECT_EQ(errors[0].errorFlags, (std::vector{Flag::l1UnderVoltage, Flag::ElectronicOverTemp}));
    EXPECT_EQ(errors[0].date, ArvionModule::Date(2022, 3, 5, 7, 8, 9, false));
    EXPECT_EQ(errors[0].number, 4);
    EXPECT_EQ(errors[1].errorFlags, (std::vector{Flag::l1UnderVoltage, Flag::PS12VShortCircuit}));
    EXPECT_EQ(errors[1].date.year, 2020);
    EXPECT_EQ(errors[1].number, 65535);
    EXPECT_TRUE(memory.isComplete());
    const auto rows = memory.getRows();
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[1], (props::BMSErrorRowPerFlag{4, QStringLiteral("05/03/2022"), QStringLiteral("07:08:09"),
                                                  QStringLiteral("ElectronicOverTemp")}));
    EXPECT_EQ(rows[3].flag, QStringLiteral("PS12VShortCircuit"));
    EXPECT_EQ(subscriber->rows, std::vector<props::BMSErrorRowPerFlag>(rows.begin(), rows.end()));
}

TEST(BMSErrorMemoryRecord, ChunkEdges)
{
    struct Case
    {
        const char *command;
        int errors;
        bool complete;
        bool whole;
    };
    const Case cases[] = {
        {"bms 1 1:2022:1:1:0:0:0:1 2:2022:1:1:0:0:0:2 len=27", 1, false, false},
        {"bms 1", 0, true, true},
        {"bms 0 1:2022:1:1:0:0:0:1", 1, false, true},
        {"bms 2 1:2022:1:1:0:0:0:1", 1, false, true},
        {"bms 1 0x80000000:2022:1:1:0:0:0:1", 1, true, true},
        {"bms 1 len=1", 0, false, false},
        {"pack <bB -3 1", 0, true, true},
    };
    QStringList commands;
    for (const Case &c : cases)
        commands << QString::fromLatin1(c.command);
    const auto p = torveltest::buildFrames(commands);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        props::BMSErrorMemory memory;
        EXPECT_EQ(memory.decode(p[i]), cases[i].whole) << cases[i].command;
        EXPECT_EQ(memory.getErrors().size(), cases[i].errors) << cases[i].command;
        EXPECT_EQ(memory.isComplete(), cases[i].complete) << cases[i].command;
    }
    // An entry whose flag word names no flag adds the error but no row.
    props::BMSErrorMemory memory;
    ASSERT_TRUE(memory.decode(p[4]));
    EXPECT_TRUE(memory.getRows().isEmpty());
    memory.clear();
    EXPECT_TRUE(memory.getErrors().isEmpty());
    EXPECT_FALSE(memory.isComplete());
}

TEST(BMSErrorMemoryRecord, FlagTableSkipsBit15)
{
    ASSERT_EQ(props::BMSError::kFlags.size(), 28u);
    EXPECT_EQ(props::BMSError::kFlags[14].bit, 14);
    EXPECT_EQ(props::BMSError::kFlags[15].bit, 16);
    EXPECT_EQ(props::BMSError::kFlags[27].name, "DefektCell");
    EXPECT_EQ(props::BMSError::kFlags[27].bit, 28);
    EXPECT_TRUE(props::BMSError::flagsOf(0xE0008000u).empty());
    EXPECT_EQ(props::BMSError::flagsOf(0x1FFF7FFFu).size(), 28u);
}

TEST(LogMemoryRecord, ProgressByAnnouncedCount)
{
    gantrel::utility::OutputConsole::resetForTesting();
    const auto console = std::make_shared<RecordingConsole>();
    gantrel::utility::OutputConsole::init(console);
    const auto p = torveltest::buildFrames({QStringLiteral("count n=3"), QStringLiteral("fault 2.20 len=42"),
                                            QStringLiteral("pack <42xH 1"), QStringLiteral("pack <42xH 2"),
                                            QStringLiteral("pack <42xH 3")});
    props::LogMemory memory;
    EXPECT_EQ(changesOf(memory, [&] { EXPECT_TRUE(memory.decodeNumberOfLogs(p[0])); }), 1);
    EXPECT_EQ(memory.getNumberOfLogs(), 3);
    EXPECT_TRUE(console->lines.contains(QStringLiteral("Number of logs in memory: 3")));
    EXPECT_FALSE(memory.decodeLog(p[1]));
    EXPECT_FALSE(memory.decodeLog(torveltest::prefix(p[2], 43)));
    ASSERT_TRUE(memory.decodeLog(p[3]));
    ASSERT_TRUE(memory.decodeLog(p[3]));
    EXPECT_EQ(memory.getLogs().size(), 1u);
    ASSERT_TRUE(memory.decodeLog(p[2]));
    EXPECT_DOUBLE_EQ(memory.getProgress(), 2.0 / 3.0);
    ASSERT_TRUE(memory.decodeLog(p[4]));
    EXPECT_DOUBLE_EQ(memory.getProgress(), 1.0);
    gantrel::utility::OutputConsole::resetForTesting();
}

TEST(LogMemoryRecord, ProgressStaysZeroWithoutACountAndNeverPassesOne)
{
    props::LogMemory memory;
    EXPECT_EQ(changesOf(memory, [&] { memory.addLog({1}); }), 0);
    EXPECT_EQ(memory.getProgress(), 0.0);
    EXPECT_EQ(memory.getLogs().size(), 1u);
    memory.setNumberOfLogs(1);
    EXPECT_EQ(memory.getProgress(), 0.0);
    memory.addLog({2});
    EXPECT_EQ(memory.getProgress(), 1.0);
    memory.addLog({3});
    EXPECT_EQ(memory.getProgress(), 1.0);
    memory.setNumberOfLogs(0);
    memory.addLog({4});
    EXPECT_EQ(memory.getProgress(), 0.0);
}
