// Reading and writing the whole parameter set over the command channel, and the remote read's
// result rules, against the simulated sensor.
#include "TorqueSensorFixture.h"

#include "quorra/QuorraError.h"
#include "quorra/torquesensor/TSRemoteParameterExchange.h"

#include <bit>

namespace gantrel::test::quorra {
namespace {

using Field = gantrel::quorra::torquesensor::TSParametersMS::Field;

class TorqueSensorParameterSetTest : public TorqueSensorFixture
{
protected:
    static TSParametersMS everything()
    {
        auto reader = TSParametersMS::toRead();
        reader.hardwareRevision()
            .firmwareRevision()
            .serialNumber()
            .load()
            .calculationFactor()
            .minOffsetCorrected()
            .maxOffsetCorrected()
            .averageZeroOffsetDate()
            .dtcInhibit()
            .dtcCounter()
            .hardwareID()
            .productionDate()
            .absoluteShaftTurns()
            .eolLoad()
            .eolMin()
            .eolMax()
            .eolAverage();
        for (int n = 0; n < 22; ++n)
            reader.dtcLutValue(n);
        return reader.build();
    }
    bool logged(const QString &text) const
    {
        for (const QString &line : m_console->lines())
            if (line.contains(text))
                return true;
        return false;
    }
};

TEST_F(TorqueSensorParameterSetTest, FullReadThenWriteBackRoundTrip)
{
    build();
    m_sim->setItem(Item::SERIAL_NUMBER.id(), {0x87, 0xD6, 0x12, 0x00}); // 1234567
    m_sim->setItem(Item::EOL_MIN.id(), {0xE7, 0xFF});                   // -25 tenths
    m_sim->setItem(Item::DTC_LUT_VALUE_0.id(), {0x00, 0x00, 0x80, 0x3F});
    TSParametersMS set = everything();
    ASSERT_TRUE(m_sensor->readParameters(set));
    EXPECT_EQ(m_sim->requestCount(0x31), 39); // 38 items plus two for the hardware id, no firmware read
    EXPECT_EQ(set.getSerialNumber(), 1234567);
    EXPECT_EQ(m_sensor->getSerialNumber(), QStringLiteral("1234567"));
    EXPECT_EQ(set.getEolMin(), -2.5);
    EXPECT_EQ(set.getDtcLutValue0(), 1.0f);
    EXPECT_EQ(set.getFirmwareRevision(), static_cast<std::int64_t>(m_sensor->getRawFWVersion()));
    EXPECT_EQ(set.getHardwareID(), QStringLiteral("21A12345"));
    EXPECT_EQ(m_sensor->getHardwareID(), QStringLiteral("21A12345"));
    EXPECT_EQ(set.getDtcInhibit(), true);
    for (std::size_t i = 0; i < TSParametersMS::FieldCount; ++i)
        EXPECT_TRUE(set.has(static_cast<Field>(i))) << i;
    ASSERT_EQ(m_sets.size(), 1u);
    EXPECT_EQ(m_sets.values()[0], set);

    // Writing the set back sends the 32 writable values as they were read, then stores them.
    std::map<std::uint8_t, Bytes> before;
    for (const Item *item : Item::values())
        if (const auto v = m_sim->item(item->id()))
            before[item->id()] = *v;
    m_sim->clearRequests();
    ASSERT_TRUE(m_sensor->writeParameters(set));
    EXPECT_EQ(m_sim->requestCount(0x32), 32);
    EXPECT_EQ(m_sim->requestCount(0x33), 1);
    for (const auto &[code, bytes] : before)
        EXPECT_EQ(m_sim->item(code), bytes) << int(code);
}

TEST_F(TorqueSensorParameterSetTest, WrittenValuesReachTheSensor)
{
    build();
    const TSParametersMS set = TSParametersMS::toWrite()
                                   .dtcLutValue(0, -1.0f)
                                   .dtcInhibit(true)
                                   .eolMin(12.34)
                                   .productionDate(TSParametersMS::Date{1999})
                                   .hardwareRevision(9)
                                   .build();
    ASSERT_TRUE(m_sensor->writeParameters(set));
    EXPECT_EQ(m_sim->item(Item::DTC_LUT_VALUE_0.id()), (Bytes{0x00, 0x00, 0x80, 0xBF}));
    EXPECT_EQ(m_sim->item(Item::DTC_INHIBIT.id()), (Bytes{0x01, 0x00}));
    EXPECT_EQ(m_sim->item(Item::EOL_MIN.id()), (Bytes{0x7B, 0x00}));
    EXPECT_EQ(m_sim->item(Item::PRODUCTION_DATE.id()), (Bytes{0x01, 0x00, 0x00, 0x00}));
    EXPECT_EQ(m_sim->requestCount(0x32), 4); // the revision is read-only and never sent

    // A value whose raw form does not fit is refused before anything is sent.
    m_sim->clearRequests();
    const TSParametersMS bad = TSParametersMS::toWrite().load(1).eolMax(5000.0).build();
    EXPECT_THROW(m_sensor->writeParameters(bad), gantrel::quorra::InvalidArgumentError);
    EXPECT_TRUE(m_sim->requests().empty());
    auto future = m_sensor->writeParametersAsync(std::make_shared<const TSParametersMS>(bad));
    EXPECT_FALSE(future.get());
    EXPECT_TRUE(logged(QStringLiteral("Error writing parameters: ")));
}

TEST_F(TorqueSensorParameterSetTest, AWriteIsOnlySuccessfulOnceStored)
{
    build();
    const TSParametersMS set = TSParametersMS::toWrite().load(3).build();
    struct Case
    {
        const char *what;
        std::function<void(SimulatedTorqueSensor &)> fault;
        bool expected;
    };
    const Case cases[] = {
        {"stored", [](SimulatedTorqueSensor &) {}, true},
        {"store refused", [](SimulatedTorqueSensor &s) { s.setStateFor(0x33, 0x81); }, false},
        {"store unanswered",
         [](SimulatedTorqueSensor &s) {
             s.setStateFor(0x33, 0x90);
             s.setSilentAfter(2);
         },
         false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        m_sim->clearStates();
        m_sim->setSilent(false);
        c.fault(*m_sim);
        EXPECT_EQ(m_sensor->writeParameters(set), c.expected);
    }
    // An empty set still stores; a refused value stops the store but not the other values.
    m_sim->clearStates();
    m_sim->setSilent(false);
    m_sim->clearRequests();
    EXPECT_TRUE(m_sensor->writeParameters(TSParametersMS::toWrite().build()));
    EXPECT_EQ(m_sim->requestCount(0x33), 1);
    m_sim->setReadOnly(Item::SERIAL_NUMBER.id(), true);
    m_sim->clearRequests();
    EXPECT_FALSE(m_sensor->writeParameters(TSParametersMS::toWrite().serialNumber(1).load(2).build()));
    EXPECT_EQ(m_sim->item(Item::LOAD.id()), (Bytes{0x02, 0x00, 0x00, 0x00}));
    EXPECT_EQ(m_sim->requestCount(0x33), 0);
}

TEST_F(TorqueSensorParameterSetTest, FailedItemsAndRejectedHardwareIds)
{
    build();
    m_sim->setItem(Item::HW_ID_1.id(), {0x61, 0x33, 0x34, 0x35});
    m_sim->setItem(Item::HW_ID_2.id(), {0x36, 0x37, 0x31, 0x32});
    TSParametersMS set = TSParametersMS::toRead().hardwareID().load().build();
    EXPECT_FALSE(m_sensor->readParameters(set));
    EXPECT_TRUE(logged(QStringLiteral("Invalid Hardware ID: 12a34567")));
    EXPECT_FALSE(set.getHardwareID());
    EXPECT_EQ(m_sensor->getHardwareID(), QStringLiteral("21A12345")); // from the essential read
    EXPECT_TRUE(set.getLoad());
    EXPECT_EQ(m_sets.size(), 0u);

    // The sensor stops answering in the middle of a read.
    m_sim->setSilentAfter(2);
    TSParametersMS partial = TSParametersMS::toRead().load().eolLoad().dtcLutValue3().build();
    EXPECT_FALSE(m_sensor->readParameters(partial));
    // Read in set order: the DTC LUT value and the load came back, the EOL load did not.
    EXPECT_TRUE(partial.getDtcLutValue3());
    EXPECT_TRUE(partial.getLoad());
    EXPECT_FALSE(partial.getEolLoad());
    EXPECT_TRUE(logged(QStringLiteral("Reading EOL Load failed")));
    EXPECT_EQ(m_sets.size(), 0u);

    TSParametersMS none = TSParametersMS::toWrite().build();
    EXPECT_TRUE(m_sensor->readParameters(none));
    EXPECT_EQ(m_sets.size(), 1u);
}

// A CAN interface that also reaches a remote sensor, answering from a table.
class RemoteCANif : public LoopbackCANif, public gantrel::quorra::torquesensor::TSRemoteParameterExchange
{
public:
    using LoopbackCANif::LoopbackCANif;
    std::map<std::uint8_t, std::vector<std::int64_t>> table;
    std::vector<std::vector<std::uint8_t>> requests;
    bool exchangeTSParameters(std::span<const std::uint8_t> request, std::vector<Answer> &answers) override
    {
        requests.emplace_back(request.begin(), request.end());
        for (std::uint8_t code : request)
            if (const auto it = table.find(code); it != table.end())
                answers.emplace_back(code, it->second);
        answers.emplace_back(0x04, std::vector<std::int64_t>{99}); // never asked for: ignored
        return true;
    }
};

TEST_F(TorqueSensorParameterSetTest, RemoteReadResultRules)
{
    build();
    // The bike's tool end carries no remote exchange: false, nothing on the bus.
    TSParametersMS set = TSParametersMS::toRead().hardwareID().load().build();
    m_bike->toolEnd()->setRecording(true);
    EXPECT_FALSE(m_sensor->readRemoteParameters(set));
    EXPECT_TRUE(m_bike->toolEnd()->writtenFrames().empty());
    TSParametersMS empty = TSParametersMS::toWrite().build();
    EXPECT_FALSE(m_sensor->readRemoteParameters(empty));

    auto remote = std::make_shared<RemoteCANif>(m_bike->bus(), LoopbackCANif::Options{});
    m_sensor->setCANIf(remote);
    remote->table[0x36] = {0x61, 0x33, 0x34, 0x35}; // lower-case letter: text rejected
    remote->table[0x3A] = {0x36, 0x37, 0x31, 0x32};
    remote->table[0x15] = {7};
    TSParametersMS rejected = TSParametersMS::toRead().hardwareID().load().build();
    EXPECT_TRUE(m_sensor->readRemoteParameters(rejected));
    EXPECT_EQ(remote->requests.front(), (std::vector<std::uint8_t>{0x36, 0x3A, 0x15}));
    EXPECT_FALSE(rejected.getHardwareID());
    EXPECT_EQ(rejected.getLoad(), 7);
    EXPECT_EQ(m_sets.size(), 1u);

    // Short value lists count as unanswered; the rounds ask only for what is missing.
    remote->requests.clear();
    remote->table[0x36] = {0x41};
    remote->table.erase(0x15);
    TSParametersMS partial = TSParametersMS::toRead().hardwareID().load().build();
    EXPECT_FALSE(m_sensor->readRemoteParameters(partial));
    ASSERT_EQ(remote->requests.size(), 3u);
    EXPECT_EQ(remote->requests[1], (std::vector<std::uint8_t>{0x36, 0x15}));
    EXPECT_EQ(m_sets.size(), 1u);
}

} // namespace
} // namespace gantrel::test::quorra
