// The supporter's torque-sensor parameter reads on the simulated Quorra bike during a session
// with the Python supporter: a code asked twice, codes that ask nothing, a state other than OK
// asked again, operations beyond the bound, an answer over its bound.
#include "core/remote/RemoteSessionFixture.h"

#include "core/remote/quorra/QuorraRemoteOperations.h"
#include "quorra/torquesensor/TSParametersMS.h"
#include "support/quorra/SimulatedTorqueSensor.h"

using namespace remotetest;
using gantrel::core::remote::QuorraRemoteOperations;
using gantrel::core::remote::Util;
using gantrel::test::eventually;
using gantrel::test::quorra::SimulatedTorqueSensor;

namespace {

class RemoteParameterReadTest : public RemoteSessionFixture
{
protected:
    void SetUp() override
    {
        RemoteSessionFixture::SetUp();
        m_sensor = &m_bike->add<SimulatedTorqueSensor>(SimulatedTorqueSensor::Options{});
        m_sensor->setItem(0x04, {0x11, 0x22, 0x33, 0x44}); // HARDWARE_REVISION, four bytes
        reachSession();
        // The program's own torque-sensor module reads the sensor's identity a while after it
        // hears it, so a session that is slow to come (a busy machine) lets that read reach the
        // sensor too. In the session the relay holds the bus and the modules write nothing more:
        // once what they asked before is answered and delivered, the sensor's requests are the
        // remote read's alone.
        ASSERT_TRUE(eventually([&] { return m_client->parasiteCAN()->isRelayActive(); }));
        ASSERT_TRUE(m_bike->bus()->waitUntilDelivered());
        ASSERT_TRUE(eventually([&] { return m_sensor->answersSent() == static_cast<int>(m_sensor->requests().size()); }));
        ASSERT_TRUE(m_bike->bus()->waitUntilDelivered());
        m_sensor->clearRequests();
    }
    SimulatedTorqueSensor* m_sensor = nullptr;
};

} // namespace

TEST_F(RemoteParameterReadTest, ACodeTwiceIsReadOnceAndAnsweredTwice)
{
    const auto& item = gantrel::quorra::torquesensor::TSParametersMS::TSParCmdReq::of(0x04);
    ASSERT_EQ(item.valueLength(), 4u);
    m_peer->send(frame("06010404"));
    // The sensor's answers also reach the supporter, as frames of a listened id.
    EXPECT_TRUE(nextFrame(10s, "011203").endsWith("318011223344"));
    EXPECT_EQ(nextFrame(10s, "06"), "06010411223344"
                                    "0411223344");
    EXPECT_EQ(m_sensor->requestCount(0x31), 1);
    EXPECT_TRUE(m_client->parasiteCAN()->listenedIds().contains(0x312));
}

TEST_F(RemoteParameterReadTest, CodesThatAllMapToNaAskNothing)
{
    m_peer->send(frame("060100fe"));
    m_peer->send(frame("0602")); // another operation: ignored
    EXPECT_FALSE(m_peer->waitFor(QStringLiteral("frame"), 500ms));
    EXPECT_EQ(m_sensor->requestCount(0x31), 0);
    EXPECT_FALSE(m_client->parasiteCAN()->listenedIds().contains(0x312));
}

TEST_F(RemoteParameterReadTest, AStateOtherThanOkIsAskedAgainUntilTheWaitHasPassed)
{
    m_sensor->setStateFor(0x31, 0x81);
    const auto started = std::chrono::steady_clock::now();
    m_peer->send(frame("060104"));
    ASSERT_TRUE(eventually([&] { return m_sensor->requestCount(0x31) >= 6; }));
    // Three passes of at least 300 ms each, then nothing is sent.
    ASSERT_TRUE(eventually([&] { return std::chrono::steady_clock::now() - started > 1200ms; }));
    EXPECT_TRUE(nextFrame(300ms, "06").isEmpty());
}

// The supporter's remote operations are taken up to a bound (the running one and those waiting);
// those beyond it are refused with chat answers to the supporter (the second within a second of
// the first comes once that second is over), and the technician's console says so once. Once
// the taken ones are answered, the next is taken again.
TEST_F(RemoteParameterReadTest, OperationsBeyondTheBoundAreRefusedToBothSides)
{
    const std::size_t bound = QuorraRemoteOperations::MAX_REMOTE_OPERATIONS;
    const auto refusals = [&] {
        const QStringList lines = m_console->lines();
        return std::count_if(lines.begin(), lines.end(),
                             [](const QString& l) { return l.contains("Remote operation refused"); });
    };
    m_sensor->setStateFor(0x31, 0x81); // not answered OK: each read runs its passes out
    for (std::size_t i = 0; i < bound + 2; ++i)
        m_peer->send(frame("060104"));
    for (int i = 0; i < 2; ++i) {
        const QString chat = nextFrame(10s, "04"); // type, then eight bytes of time, then the text
        ASSERT_FALSE(chat.isEmpty());
        EXPECT_TRUE(QString::fromUtf8(QByteArray::fromHex(chat.mid(18).toLatin1())).startsWith("Remote operation refused"))
            << chat.toStdString();
    }
    ASSERT_TRUE(eventually([&] { return refusals() >= 1; }));
    EXPECT_EQ(refusals(), 1);

    // The taken ones are answered now (the first may have run its passes out already, and a read
    // without every value sends nothing); then there is room again.
    m_sensor->clearStates();
    std::size_t answered = 0;
    while (nextFrame(bound == answered ? 300ms : 5s, "06") == "06010411223344")
        ++answered;
    EXPECT_GE(answered + 1, bound);
    EXPECT_LE(answered, bound);
    m_peer->send(frame("060104"));
    EXPECT_EQ(nextFrame(10s, "06"), "06010411223344");
    EXPECT_TRUE(nextFrame(300ms, "04").isEmpty());
}

TEST_F(RemoteParameterReadTest, AnAnswerOverItsBoundIsNotSent)
{
    // 210 four-byte items need 1050 answer bytes.
    QByteArray body = QByteArray::fromHex("0601");
    body.append(210, '\x04');
    std::vector<std::uint8_t> out(2 * static_cast<std::size_t>(body.size()) + 2);
    const std::size_t n = Util::frameInto(
        {reinterpret_cast<const std::uint8_t*>(body.constData()), static_cast<std::size_t>(body.size())}, out);
    m_peer->send(QByteArray(reinterpret_cast<const char*>(out.data()), static_cast<qsizetype>(n)));
    EXPECT_TRUE(eventually([&] {
        const QStringList lines = m_console->lines();
        return std::any_of(lines.begin(), lines.end(), [](const QString& l) { return l.contains("1050 answer bytes"); });
    }));
    EXPECT_EQ(m_sensor->requestCount(0x31), 0);
    EXPECT_FALSE(m_peer->waitFor(QStringLiteral("frame"), 300ms));
}
