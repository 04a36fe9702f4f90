// The command channel against the simulated sensor: request layout, the command lock and its
// unlock code, re-waits while the sensor is busy, time-outs, late and duplicate answers, short
// answers and single item reads and writes.
#include "TorqueSensorFixture.h"

#include "quorra/torquesensor/IllegalStateError.h"
#include "quorra/torquesensor/TSCommand.h"

#include <thread>

namespace gantrel::test::quorra {
namespace {

using gantrel::quorra::torquesensor::TSCommand;

class TorqueSensorCommandTest : public TorqueSensorFixture
{
protected:
    bool logged(const QString &text) const
    {
        for (const QString &line : m_console->lines())
            if (line.contains(text))
                return true;
        return false;
    }
    std::vector<std::int64_t> words(std::initializer_list<std::int64_t> v) { return v; }
};

TEST_F(TorqueSensorCommandTest, RequestLayoutAndOkAnswer)
{
    build();
    const Bytes data{1, 2, 3, 4, 5, 6, 7, 8};
    const auto answer = m_sensor->sendCommand(TSCommand::STORE_SETTINGS, 9, data);
    ASSERT_TRUE(answer);
    EXPECT_TRUE(answer->empty());
    const auto requests = m_sim->requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].code, 0x33);
    EXPECT_EQ(requests[0].argument, 9);
    EXPECT_EQ(requests[0].data, (std::array<std::uint8_t, 6>{1, 2, 3, 4, 5, 6}));
    EXPECT_TRUE(m_sensor->sendCommand(TSCommand::JUMP_TO_CAN_BOOTLOADER, {})); // answered with 0x06
}

TEST_F(TorqueSensorCommandTest, LockOpensWithTheConfiguredCodeOnlyWhenNeeded)
{
    build();
    const std::int64_t value[] = {0x01020304};
    ASSERT_TRUE(m_sensor->writeParameter(Item::SERIAL_NUMBER, value));
    EXPECT_TRUE(m_sensor->isUnlockedForCommands());
    auto requests = m_sim->requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].code, 0x7F);
    EXPECT_TRUE(std::equal(m_accessCode.begin(), m_accessCode.end(), requests[0].data.begin()));
    EXPECT_EQ(requests[1].code, 0x32);
    EXPECT_EQ(m_sim->item(Item::SERIAL_NUMBER.id()), (Bytes{0x04, 0x03, 0x02, 0x01}));
    // The unlock code never reaches the console.
    const QString hex = QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(m_accessCode.data()), 4).toHex());
    for (const QString &line : m_console->lines())
        EXPECT_FALSE(line.contains(hex, Qt::CaseInsensitive)) << line.toStdString();

    // A stored setting locks the sensor again: the next write opens the lock first.
    ASSERT_TRUE(m_sensor->sendCommand(TSCommand::STORE_SETTINGS, {}));
    EXPECT_FALSE(m_sensor->isUnlockedForCommands());
    m_sim->clearRequests();
    ASSERT_TRUE(m_sensor->writeParameter(Item::SERIAL_NUMBER, value));
    EXPECT_EQ(m_sim->requestCount(0x7F), 1);

    ASSERT_TRUE(m_sensor->toggleCommandLock(false));
    EXPECT_FALSE(m_sim->isUnlocked());
}

TEST_F(TorqueSensorCommandTest, WrongOrMissingCodeSendsNoCommand)
{
    build();
    writeDeployment(TorqueSensor::ACCESS_CODE_SECRET.toUtf8() + "=00000001\n");
    const std::int64_t value[] = {7};
    EXPECT_FALSE(m_sensor->writeParameter(Item::SERIAL_NUMBER, value));
    // Three tries of each of the three lock openings; the write itself never went out.
    EXPECT_EQ(m_sim->requestCount(0x7F), 9);
    EXPECT_EQ(m_sim->requestCount(0x32), 0);

    m_sim->clearRequests();
    writeDeployment("other.value=1\n");
    EXPECT_FALSE(m_sensor->toggleCommandLock(true));
    EXPECT_EQ(m_sim->requestCount(0x7F), 0);
    EXPECT_TRUE(logged(TorqueSensor::ACCESS_CODE_SECRET));
}

TEST_F(TorqueSensorCommandTest, BusyAnswersAreWaitedOutWithoutResending)
{
    build();
    m_sim->setBusyAnswers(3);
    const auto values = m_sensor->readParameter(Item::LOAD);
    ASSERT_TRUE(values);
    EXPECT_EQ(m_sim->requestCount(0x31), 1);

    // Eight BUSY answers: the exchange ends after its eighth wait with the state BUSY.
    m_sim->setBusyAnswers(9);
    m_sim->clearRequests();
    EXPECT_FALSE(m_sensor->sendCommand(TSCommand::STORE_SETTINGS, {}));
    EXPECT_EQ(m_sim->requestCount(0x33), 1);
    EXPECT_TRUE(logged(QStringLiteral("TorqueSensor command: STORE_SETTINGS failed with response: BUSY")));
}

TEST_F(TorqueSensorCommandTest, ABusyAfterTheAnswerDoesNotReplaceIt)
{
    build();
    m_sim->setSilent(true);
    // The answers follow the request (one sent before it would answer nothing).
    std::thread late([&] {
        EXPECT_TRUE(eventually([&] { return m_sim->requestCount(0x33) >= 1; }));
        m_sim->sendCommandAnswer({0x33, 0x80, 0x2A});
        m_sim->sendCommandAnswer({0x33, 0x85});
    });
    const auto answer = m_sensor->sendCommand(TSCommand::STORE_SETTINGS, 0, std::nullopt);
    late.join();
    ASSERT_TRUE(answer);
    EXPECT_EQ(*answer, (Bytes{0x2A}));
}

TEST_F(TorqueSensorCommandTest, ALateAnswerNeverBecomesTheNextItemsValue)
{
    build();
    m_sim->setItem(Item::LOAD.id(), {0x11, 0x11, 0x00, 0x00});
    m_sim->setItem(Item::ABSOLUTE_SHAFT_TURNS.id(), {0x22, 0x22, 0x00, 0x00});
    // Answers come after the time-out of READ_PARAMETER (400 ms here).
    m_sim->setAnswerDelay(std::chrono::milliseconds(450));
    std::thread reader(
        [&] { EXPECT_FALSE(m_sensor->sendCommand(TSCommand::READ_PARAMETER, Item::LOAD.id(), std::nullopt)); });
    reader.join();
    EXPECT_TRUE(logged(QStringLiteral("TorqueSensor command: READ_PARAMETER timed out, timeout: 400ms")));
    m_sim->setAnswerDelay(std::chrono::milliseconds(0));
    const auto turns = m_sensor->readParameter(Item::ABSOLUTE_SHAFT_TURNS);
    ASSERT_TRUE(turns);
    EXPECT_EQ(*turns, (std::vector<std::int64_t>{0x2222}));
}

TEST_F(TorqueSensorCommandTest, DuplicateAnswersAndManyTimeOutsLeaveNoStaleWaiters)
{
    build();
    m_sim->setSilent(true);
    for (int i = 0; i < 10; ++i)
        EXPECT_FALSE(m_sensor->sendCommand(TSCommand::STORE_SETTINGS, 0, std::nullopt));
    // A stray answer after all of them finds nobody waiting.
    m_sim->sendCommandAnswer({0x33, 0x80, 0x01});
    ASSERT_TRUE(m_bike->bus()->waitUntilDelivered());
    m_sim->setSilent(false);
    m_sim->setAnswerTwice(true);
    m_sim->setItem(Item::LOAD.id(), {0x05, 0x00, 0x00, 0x00});
    m_sim->setItem(Item::EOL_LOAD.id(), {0x06, 0x00});
    // Every request so far answered twice, and both copies handled.
    const int answered = m_sim->answersSent();
    const auto asked = m_sim->requests().size();
    const auto duplicatesArrived = [&] {
        ASSERT_TRUE(eventually(
            [&] { return m_sim->answersSent() - answered >= 2 * static_cast<int>(m_sim->requests().size() - asked); }));
        ASSERT_TRUE(m_bike->bus()->waitUntilDelivered());
    };
    EXPECT_EQ(m_sensor->readParameter(Item::LOAD), (std::vector<std::int64_t>{5}));
    // The duplicate arrives when nobody waits any more, and is dropped.
    duplicatesArrived();
    EXPECT_EQ(m_sensor->readParameter(Item::EOL_LOAD), (std::vector<std::int64_t>{6}));
    duplicatesArrived();
    const auto store = m_sensor->sendCommand(TSCommand::STORE_SETTINGS, 0, std::nullopt);
    ASSERT_TRUE(store);
    EXPECT_TRUE(store->empty());
}

TEST_F(TorqueSensorCommandTest, ShortAndFailedAnswersAreFailedTries)
{
    build();
    m_sim->setShortAnswers(true);
    EXPECT_FALSE(m_sensor->readParameter(Item::LOAD));
    EXPECT_EQ(m_sim->requestCount(0x31), 3);

    m_sim->setShortAnswers(false);
    m_sim->setItem(Item::LOAD.id(), {0x01, 0x02}); // shorter than the item's four bytes
    m_sim->clearRequests();
    EXPECT_FALSE(m_sensor->readParameter(Item::LOAD));
    EXPECT_EQ(m_sim->requestCount(0x31), 3);

    m_sim->setStateFor(0x33, 0x90);
    EXPECT_FALSE(m_sensor->sendCommand(TSCommand::STORE_SETTINGS, {}));
    EXPECT_TRUE(logged(QStringLiteral("TorqueSensor command: STORE_SETTINGS failed with response: NA")));
    m_sim->clearStates();
    EXPECT_TRUE(m_sensor->sendCommand(TSCommand::STORE_SETTINGS, {})); // the code's lock is free again
}

TEST_F(TorqueSensorCommandTest, ItemReadsAndWritesOutsideTheirRules)
{
    build();
    const std::int64_t value[] = {1};
    EXPECT_FALSE(m_sensor->writeParameter(Item::HARDWARE_REVISION, value));
    EXPECT_FALSE(m_sensor->writeParameter(Item::SERIAL_NUMBER, std::nullopt));
    const std::int64_t wide[] = {0x100000000LL};
    EXPECT_THROW(m_sensor->writeParameter(Item::SERIAL_NUMBER, wide), gantrel::quorra::InvalidArgumentError);
    EXPECT_TRUE(m_sim->requests().empty());

    // A locked answer clears the module's view of the lock; the next try opens it again.
    ASSERT_TRUE(m_sensor->toggleCommandLock(true));
    ASSERT_TRUE(m_sensor->toggleCommandLock(false) && m_sensor->toggleCommandLock(true));
    m_sim->clearRequests();
    m_sim->setStateFor(0x32, 0x8A);
    EXPECT_FALSE(m_sensor->writeParameter(Item::SERIAL_NUMBER, value));
    EXPECT_EQ(m_sim->requestCount(0x32), 3);
    EXPECT_EQ(m_sim->requestCount(0x7F), 2);

    m_bike->remove(m_sim);
    ASSERT_TRUE(eventually([&] {
        m_sensor->updateConnected();
        return !m_sensor->isAppConnected();
    }));
    EXPECT_THROW(m_sensor->readParameter(Item::LOAD), gantrel::quorra::torquesensor::IllegalStateError);
}

} // namespace
} // namespace gantrel::test::quorra
