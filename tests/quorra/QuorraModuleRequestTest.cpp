// Parameter requests and answers of the module base against a simulated module: request bytes,
// batch reads with lost, late, rejected and missing answers, single reads, writes read back,
// authenticated reads, the state gates, factory-test requests, and one read across the TCP CAN
// simulator with the simulated module as a separate client.
#include "support/quorra/QuorraModuleFixture.h"
#include "support/quorra/QuorraReference.h"
#include "support/connectivity/TcpSimulatorClient.h"

#include "connectivity/tcp/CANBroadcastServer.h"
#include "quorra/Challenge.h"
#include "quorra/QuorraKeys.h"
#include "quorra/parameters/AccessByteParam.h"
#include "quorra/parameters/impl/UnsignedIntegerParameter.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <deque>
#include <thread>

using namespace gantrel;
using namespace gantrel::quorra;
using namespace gantrel::quorra::parameters;
using gantrel::test::LoopbackCANif;
using gantrel::test::eventually;
using gantrel::test::quorra::QuorraModuleFixture;
using gantrel::test::quorra::QuorraReference;
using gantrel::test::quorra::SimulatedQuorraModule;
using gantrel::test::TcpSimulatorClient;
using gantrel::test::quorra::TestQuorraModule;
using connectivity::CANMessage;
using CANID = QorCANMessage::CANID;
using UInt = impl::UnsignedIntegerParameter;

namespace {

constexpr std::uint8_t R = 0x10;        // read
constexpr std::uint8_t RW = 0x14;       // read and write
constexpr std::uint8_t SECURE_R = 0x30; // read, authenticated
constexpr std::uint8_t X = 0x01;        // execute

// Twelve readable-writable pieces 0x100.. with typed parameters over them.
const std::deque<AccessByteParam> &pieces()
{
    static const std::deque<AccessByteParam> p = [] {
        static const char *names[] = {"P0", "P1", "P2", "P3", "P4", "P5", "P6", "P7", "P8", "P9", "P10", "P11"};
        std::deque<AccessByteParam> d;
        for (std::uint32_t i = 0; i < 12; ++i)
            d.emplace_back(names[i], 0x100 + i, "H", RW);
        return d;
    }();
    return p;
}
const std::deque<UInt::ReadableWritable> &typed()
{
    static const std::deque<UInt::ReadableWritable> t = [] {
        std::deque<UInt::ReadableWritable> d;
        for (const auto &p : pieces())
            d.emplace_back(p);
        return d;
    }();
    return t;
}

Parameters readerOf(std::size_t n)
{
    Reader reader;
    for (std::size_t i = 0; i < n; ++i)
        reader.add(typed()[i]);
    return Parameters(std::move(reader));
}

std::int32_t readValue(const Parameters &set, std::size_t i)
{
    const Value v = Parameters::getReadValue(set, &typed()[i]);
    return std::holds_alternative<std::int32_t>(v) ? std::get<std::int32_t>(v) : -1;
}

QJsonArray words(const QuorraReference::Key &k)
{
    QJsonArray a;
    for (int w = 0; w < 4; ++w)
        a.append(QString::number(k[4 * w] | (k[4 * w + 1] << 8) | (k[4 * w + 2] << 16)
                                 | (std::uint32_t(k[4 * w + 3]) << 24)));
    return a;
}

class QuorraModuleRequestTest : public QuorraModuleFixture
{
protected:
    static constexpr QuorraModule::Timings kFast{
        .batchWaitPerRequestMs = 40, .singleReadTimeoutMs = 80, .fctReadTimeoutMs = 40};

    // Test key material, made once on first use by the independent reference (it runs a
    // Python process, so only the authenticated tests, which come last, ask for it).
    static std::shared_ptr<QuorraKeys> testKeys()
    {
        static const std::shared_ptr<QuorraKeys> keys = [] {
            QStandardPaths::setTestModeEnabled(true);
            QuorraReference ref(QStringLiteral(GANTREL_TEST_SOURCE_DIR "/support/quorra/quorra_reference.py"));
            QJsonObject secure;
            QJsonObject image;
            for (int level = 1; level <= 8; ++level) {
                secure.insert(QString::number(level), words(QuorraReference::randomKey()));
                image.insert(QString::number(level), words(QuorraReference::randomKey()));
            }
            const QJsonObject contents{
                {"date", "1700000000000"}, {"version", "3.0"}, {"secureCAN", secure}, {"image", image}};
            const QString password = QuorraReference::randomText(20);
            const QString salt = QuorraReference::randomText(67);
            return std::make_shared<QuorraKeys>(ref.keySet(password, salt, QJsonDocument(contents).toJson()),
                                                password.toUtf8(), salt.toLatin1());
        }();
        return keys;
    }
    static void installKeys()
    {
        QuorraKeys::resetForTesting();
        ASSERT_TRUE(testKeys()->isLoaded());
        QuorraKeys::install(testKeys());
    }

    void SetUp() override
    {
        QuorraModuleFixture::SetUp();
        QuorraKeys::resetForTesting();
        Challenge::global().resetForTesting();
    }
    void TearDown() override
    {
        m_module.reset();
        m_sim.reset();
        Challenge::global().resetForTesting();
        QuorraKeys::resetForTesting();
        QuorraModuleFixture::TearDown();
    }

    // A motor on a loopback bus with a simulated motor holding values 1000 + i for the pieces.
    void build(std::uint8_t status = 0x00, std::chrono::milliseconds challengePeriod = std::chrono::milliseconds(0),
               LoopbackCANif::Options bus = {})
    {
        createBus(bus);
        attach(m_bus, status, challengePeriod);
        m_module = QuorraModule::create<TestQuorraModule>(DeviceRole::MOTOR, CANID::MotorHeartbeat);
        m_module->setTimings(kFast);
        m_module->setCANIf(m_tool);
        ASSERT_TRUE(eventually([&] { return m_module->isConnected(); }));
    }
    void attach(std::shared_ptr<connectivity::CANif> end, std::uint8_t status, std::chrono::milliseconds challengePeriod)
    {
        m_sim = std::make_unique<SimulatedQuorraModule>(
            end, SimulatedQuorraModule::Options{.status = status,
                                                .heartBeatPeriod = std::chrono::milliseconds(200),
                                                .challengePeriod = challengePeriod});
        for (std::uint32_t i = 0; i < 12; ++i)
            m_sim->setValue(0x100 + i, "H", {1000 + i});
        m_sim->start();
    }

    std::vector<CANMessage> sentOn(std::int32_t id) const
    {
        std::vector<CANMessage> out;
        for (const CANMessage &m : m_tool->writtenFrames())
            if (m.getId() == id)
                out.push_back(m);
        return out;
    }
    // Waits until every request has been answered and the answers have been delivered.
    void settle()
    {
        ASSERT_TRUE(m_bus->waitUntilDelivered()); // every request has reached the simulated module
        ASSERT_TRUE(eventually([&] { return m_sim->answerCount() >= m_sim->requestCount(); }));
        ASSERT_TRUE(m_tool->waitUntilDelivered());
    }
    bool logged(const QString &line) const { return m_console->lines().contains("E Debug>> " + line); }

    Property<int> m_challengeKey{CANID::MotorChallenge};
};

TEST_F(QuorraModuleRequestTest, RequestsCarryFourBytes)
{
    build();
    m_sim->setSilent(true);
    static constexpr AccessByteParam h{"H", 0x0123, "H", RW};
    static constexpr AccessByteParam bb{"BB", 0x0124, "BB", RW};
    static constexpr AccessByteParam i32{"I", 0x0125, "I", RW};
    static constexpr AccessByteParam x{"X", 0x0126, "H", X};
    EXPECT_TRUE(m_module->writeParameter(h, {0x1234}));
    EXPECT_TRUE(m_module->writeParameter(bb, {1, 2}));
    EXPECT_TRUE(m_module->writeParameter(i32, {0x0A0B0C0D}));
    EXPECT_TRUE(m_module->executeParameter(x, {5}));
    m_module->setTimings({.singleReadTimeoutMs = 10, .singleReadTries = 1});
    EXPECT_FALSE(m_module->readParameter(h).has_value());
    std::vector<QByteArray> payloads;
    for (const CANMessage &m : sentOn(0x341))
        payloads.push_back(m.dataBytes().toHex(' '));
    EXPECT_EQ(payloads,
              (std::vector<QByteArray>{"23 81 34 12", "24 81 01 02", "25 81 0d 0c", "26 01 05 00", "23 01 00 00"}));
}

TEST_F(QuorraModuleRequestTest, BatchReadRecoversLostAnswersInLaterPasses)
{
    build();
    m_sim->setDropEveryNth(3);
    Parameters set = readerOf(12);
    EXPECT_TRUE(m_module->readParameters(set));
    for (std::size_t i = 0; i < 12; ++i)
        EXPECT_EQ(readValue(set, i), static_cast<std::int32_t>(1000 + i));
    EXPECT_GT(m_sim->requestCount(), 12);
    EXPECT_EQ(m_module->handledParameters.load(), 1);
}

TEST_F(QuorraModuleRequestTest, LateAnswersOfAPassAreTakenInTheNext)
{
    build();
    m_sim->setAnswerDelay(std::chrono::milliseconds(60)); // later than one pass waits
    Parameters set = readerOf(1);
    EXPECT_TRUE(m_module->readParameters(set));
    EXPECT_EQ(readValue(set, 0), 1000);
}

TEST_F(QuorraModuleRequestTest, UnansweredPieceFailsItsParameterAfterThreePasses)
{
    build();
    m_sim->reject(0x102, 4); // REJECTED: asked again in every pass
    Parameters set = readerOf(4);
    EXPECT_FALSE(m_module->readParameters(set));
    EXPECT_EQ(readValue(set, 0), 1000);
    EXPECT_EQ(readValue(set, 2), -1);
    EXPECT_EQ(readValue(set, 3), 1003);
    EXPECT_EQ(m_sim->requestCount(), 4 + 2);
    EXPECT_TRUE(logged("Error reading Motor param P2: REJECTED"));
    EXPECT_TRUE(logged("Error reading Motor param P2"));
    EXPECT_EQ(m_module->handledParameters.load(), 0);
}

TEST_F(QuorraModuleRequestTest, SilentModuleLeavesEveryParameterUnread)
{
    build();
    m_sim->setSilent(true);
    Parameters set = readerOf(3);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(m_module->readParameters(set));
    // three passes of max(40, 40 x 3) ms
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(3 * 120));
    EXPECT_EQ(m_sim->requestCount(), 9);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(readValue(set, i), -1);
    Parameters again = readerOf(1);
    EXPECT_TRUE(m_module->readParametersIgnoreFailed(again));
}

TEST_F(QuorraModuleRequestTest, UnknownParameterCountsAsAnsweredButFailsItself)
{
    build();
    static constexpr AccessByteParam unknown{"Unknown", 0x200, "H", R};
    static const UInt::Readable unknownTyped(unknown);
    Parameters set = readerOf(2);
    set.getReader()->add(unknownTyped);
    EXPECT_TRUE(m_module->readParameters(set)); // INVALID_PARAM ends the asking
    EXPECT_FALSE(hasValue(Parameters::getReadValue(set, &unknownTyped)));
    EXPECT_EQ(readValue(set, 1), 1001);
    EXPECT_TRUE(logged("Error reading Motor param Unknown: INVALID_PARAM"));
}

TEST_F(QuorraModuleRequestTest, SingleReadUsesAnAnswerThatArrivesAfterItsTryGaveUp)
{
    build();
    m_sim->setAnswerDelay(std::chrono::milliseconds(120)); // the first try waits 80 ms
    EXPECT_EQ(m_module->readParameter(pieces()[4]), (PieceValues{1004}));
    EXPECT_GE(m_sim->requestCount(), 2);
    settle(); // the answer to the second try comes late as well; it finds no waiter

    m_sim->setSilent(true);
    EXPECT_FALSE(m_module->readParameter(pieces()[4]).has_value());
    EXPECT_TRUE(logged("Error reading Motor parameter P4 after 3 tries"));
}

TEST_F(QuorraModuleRequestTest, AnswerTwiceAndAnswersNobodyWaitsForAreHarmless)
{
    build();
    m_sim->setAnswerTwice(true);
    Parameters set = readerOf(5);
    EXPECT_TRUE(m_module->readParameters(set));
    EXPECT_EQ(readValue(set, 4), 1004);
    EXPECT_EQ(m_module->readParameter(pieces()[1]), (PieceValues{1001}));
}

TEST_F(QuorraModuleRequestTest, SingleReadAnsweredInvalidParamGivesZeros)
{
    build();
    static constexpr AccessByteParam unknown{"Unknown", 0x200, "BB", R};
    EXPECT_EQ(m_module->readParameter(unknown), (PieceValues{0, 0}));
    EXPECT_EQ(m_sim->requestCount(), 1);
}

TEST_F(QuorraModuleRequestTest, WriteIsReadBack)
{
    build();
    Writer writer;
    writer.add(typed()[0], Value(std::int32_t{4321}));
    writer.add(typed()[1], Value(std::int32_t{77}));
    const Parameters written(std::move(writer));
    EXPECT_TRUE(m_module->writeParametersAsync(std::make_shared<Parameters>(written)).get());
    ASSERT_TRUE(eventually([&] { return m_sim->value(0x101) == std::vector<std::int64_t>{77}; }));
    Parameters back = Parameters::toReadBack(written);
    EXPECT_TRUE(m_module->readParameters(back));
    EXPECT_EQ(readValue(back, 0), 4321);
    EXPECT_TRUE(Parameters::isWriteSuccessful(written, back));
}

TEST_F(QuorraModuleRequestTest, WriteReportsAFrameTheInterfaceRefused)
{
    build();
    m_tool->setWriteFilter([](const CANMessage &m) {
        return m.getId() == 0x341 ? LoopbackCANif::WriteOutcome::Refuse : LoopbackCANif::WriteOutcome::Deliver;
    });
    EXPECT_FALSE(m_module->writeParameter(pieces()[0], {1}));
    Writer writer;
    writer.add(typed()[0], Value(std::int32_t{1}));
    writer.add(typed()[1], Value(std::int32_t{2}));
    EXPECT_FALSE(m_module->writeParameters(Parameters(std::move(writer))));
    EXPECT_EQ(m_sim->requestCount(), 0);
}

TEST_F(QuorraModuleRequestTest, ShuttingDownInterruptsABackgroundRead)
{
    build();
    m_sim->setSilent(true);
    m_module->setTimings({.batchWaitPerRequestMs = 5000});
    auto set = std::make_shared<Parameters>(readerOf(3));
    m_module->readParametersAsync(set);
    ASSERT_TRUE(eventually([&] { return m_sim->requestCount() == 3; }));
    const auto start = std::chrono::steady_clock::now();
    m_module->shutDown(); // instead of waiting out 3 x 15 s
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(m_sim->requestCount(), 3);
    EXPECT_EQ(m_module->handledParameters.load(), 0);
}

TEST_F(QuorraModuleRequestTest, RequestsAreRefusedUnlessAppConnected)
{
    for (const std::uint8_t status : {std::uint8_t{0x83}, std::uint8_t{0x06}}) {
        SCOPED_TRACE(status);
        build(status);
        ASSERT_NE(m_module->getState(), ModuleState::APP_CONNECTED);
        Parameters set = readerOf(2);
        EXPECT_FALSE(m_module->readParameters(set));
        EXPECT_FALSE(m_module->readParameter(pieces()[0]).has_value());
        EXPECT_FALSE(m_module->writeParameter(pieces()[0], {1}));
        EXPECT_TRUE(sentOn(0x341).empty());
    }
    m_module->setCANIf(nullptr);
    Parameters set = readerOf(2);
    EXPECT_FALSE(m_module->readParameters(set));
}

TEST_F(QuorraModuleRequestTest, FactoryTestRequestsNeedTestMode)
{
    using FCT = parameters::AccessByteFCTParam;
    static constexpr FCT rst{"Rst", 0x01, "H", 0x15};
    static constexpr FCT missing{"Missing", 0x02, "BB", 0x10};
    build(0x06);
    ASSERT_EQ(m_module->getState(), ModuleState::TEST_CONNECTED);
    m_sim->setFctValue(0x01, "H", {9});
    EXPECT_EQ(m_module->readFCTParameter(rst), (PieceValues{9}));
    EXPECT_EQ(m_module->readFCTParameter(missing), (PieceValues{0, 0})); // INVALID_PARAM (code 2)
    EXPECT_TRUE(m_module->executeFCTParameter(rst, {1}));
    EXPECT_FALSE(m_module->executeFCTParameters(nullptr));
    settle(); // the answer to the execute must not meet the next read

    m_sim->setSilent(true);
    EXPECT_FALSE(m_module->readFCTParameter(rst).has_value());
    for (int n = 1; n <= 3; ++n)
        EXPECT_TRUE(logged("Reading Motor parameter Rst failed on try " + QString::number(n)));
    EXPECT_FALSE(sentOn(0x3F1).empty());
    EXPECT_TRUE(sentOn(0x341).empty());

    // In the application a factory-test read is refused; a write still goes out.
    build(0x00);
    EXPECT_FALSE(m_module->readFCTParameter(rst).has_value());
    EXPECT_TRUE(sentOn(0x3F1).empty());
    EXPECT_TRUE(m_module->writeFCTParameter(rst, {1}));
    EXPECT_EQ(sentOn(0x3F1).size(), 1u);
}

TEST_F(QuorraModuleRequestTest, HooksAndStateSubscribersMayReadParameters)
{
    // One dispatcher thread: a read that blocked it could never get its answer.
    createBus({.dispatcherThreads = 1});
    attach(m_bus, 0x00, std::chrono::milliseconds(0));
    m_module = QuorraModule::create<TestQuorraModule>(DeviceRole::MOTOR, CANID::MotorHeartbeat);
    m_module->setTimings(kFast);
    std::optional<PieceValues> inHook;
    std::optional<PieceValues> inSubscriber;
    std::optional<PieceValues> inEssentialRead;
    m_module->onStateChange = [&](ModuleState, ModuleState now) {
        if (now == ModuleState::APP_CONNECTED)
            inHook = m_module->readParameter(pieces()[0]);
    };
    m_module->onEssentialRead = [&] { inEssentialRead = m_module->readParameter(pieces()[2]); };
    m_module->registerSubscriber<ModuleState>(this, m_module->stateKey(), [&](const ModuleState &now) {
        if (now == ModuleState::APP_CONNECTED)
            inSubscriber = m_module->readParameter(pieces()[1]);
    });
    m_module->setCANIf(m_tool);
    ASSERT_TRUE(eventually([&] { return m_module->essentialReads.load() == 1; }));
    ASSERT_TRUE(m_module->waitUntilQuiet());
    EXPECT_EQ(inHook, (PieceValues{1000}));
    EXPECT_EQ(inSubscriber, (PieceValues{1001}));
    EXPECT_EQ(inEssentialRead, (PieceValues{1002}));
    m_module->removeAllSubscribers(this);
}

TEST_F(QuorraModuleRequestTest, SingleReadsAreKeyedByIdAndLeaveNoWaiterBehind)
{
    build();
    // Two piece objects with one id, read at once: one answer serves both.
    m_sim->setAnswerDelay(std::chrono::milliseconds(30));
    const AccessByteParam first{"P3", 0x103, "H", RW};
    const AccessByteParam second{"P3", 0x103, "H", RW};
    std::optional<PieceValues> a;
    std::thread other([&] { a = m_module->readParameter(first); });
    EXPECT_EQ(m_module->readParameter(second), (PieceValues{1003}));
    other.join();
    EXPECT_EQ(a, (PieceValues{1003}));
    settle();

    // A piece that is gone once its read gave up; its answer comes later and finds nobody.
    m_sim->setAnswerDelay(std::chrono::milliseconds(150));
    m_module->setTimings({.singleReadTimeoutMs = 20, .singleReadTries = 1});
    {
        auto gone = std::make_unique<AccessByteParam>("Gone", 0x105, "H", RW);
        EXPECT_FALSE(m_module->readParameter(*gone).has_value());
    }
    settle();
    m_module->setTimings(kFast);
    m_sim->setAnswerDelay(std::chrono::milliseconds(0));
    EXPECT_EQ(m_module->readParameter(pieces()[5]), (PieceValues{1005}));
}

TEST_F(QuorraModuleRequestTest, ReadAcrossTheTcpSimulatorWithTheModuleAsASeparateClient)
{
    auto server = std::make_shared<connectivity::tcp::CANBroadcastServer>(connectivity::CanConfig::CLASSIC, 0);
    ASSERT_TRUE(server->start());
    auto client = TcpSimulatorClient::connect(server->port());
    ASSERT_TRUE(client);
    ASSERT_TRUE(eventually([&] { return server->clientCount() == 1; }));
    attach(client, 0x00, std::chrono::milliseconds(0));
    m_module = QuorraModule::create<TestQuorraModule>(DeviceRole::MOTOR, CANID::MotorHeartbeat);
    m_module->setTimings(kFast);
    m_module->setCANIf(server);
    ASSERT_TRUE(eventually([&] { return m_module->isAppConnected(); }));
    Parameters set = readerOf(6);
    EXPECT_TRUE(m_module->readParameters(set));
    for (std::size_t i = 0; i < 6; ++i)
        EXPECT_EQ(readValue(set, i), static_cast<std::int32_t>(1000 + i));
    m_module.reset();
    m_sim.reset();
    client.reset();
    server->stop();
}

TEST_F(QuorraModuleRequestTest, AuthenticatedReadTravelsOnTheAuthenticatedIds)
{
    installKeys();
    build(0x00, std::chrono::milliseconds(100));
    // Listening to the challenge frame lets the tool take over the motor's challenges.
    m_module->registerSubscriber<int>(this, m_challengeKey, [](const int &) {});
    ASSERT_TRUE(eventually([] { return Challenge::global().get().current != 0; }));
    static constexpr AccessByteParam secret{"Secret", 0x130, "H", SECURE_R};
    m_sim->setValue(0x130, "H", {0xBEEF});
    EXPECT_EQ(m_module->readParameter(secret), (PieceValues{0xBEEF}));
    static const UInt::Readable secretTyped(secret);
    Parameters set{Reader().add(secretTyped)};
    EXPECT_TRUE(m_module->readParameters(set));
    EXPECT_FALSE(sentOn(0x441).empty());
    EXPECT_TRUE(sentOn(0x341).empty());
}

TEST_F(QuorraModuleRequestTest, AuthenticatedRequestIsNotSentWithoutKeys)
{
    build();
    QuorraKeys::resetForTesting();
    static constexpr AccessByteParam secret{"Secret", 0x130, "H", 0x3C}; // write authenticated too
    EXPECT_FALSE(m_module->writeParameter(secret, {1}));
    EXPECT_TRUE(sentOn(0x441).empty());
}

} // namespace
