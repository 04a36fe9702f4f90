// The main window's links to the Torvel unit model, on a simulated unit plugged into a scanner:
// a process's start of live data answers once the unit answers [4,1], the Brenna bike block
// holds exactly the records the unit answered, the heart-beat reaches the unit as [6,7] frames,
// and a unit reporting software below 1.09 raises the outdated-software notice.
#include "core/controllers/TestMainControllers.h"

#include "arvion/torvel/TorvelFrames.h"
#include "core/process/ProcessContext.h"
#include "core/process/brenna/BrennaProcessContext.h"
#include "core/process/brenna/data/BreBikeReport.h"
#include "support/arvion/PluggedTorvelUnit.h"
#include "support/core/ShellFixture.h"
#include "support/quorra/CapturingConsole.h"
#include "support/utility/Eventually.h"
#include "utility/OutputConsole.h"

#include <gtest/gtest.h>

namespace gantrel::core::controllers {
namespace {

using namespace std::chrono_literals;
using gantrel::test::eventually;
using gantrel::test::arvion::PluggedTorvelUnit;
using process::BrennaProcessContext;
using process::ProcessContext;

// Lets the tests state field values as text, such as "live soc=87", and get the byte array that
// setLiveData() and setAnswer() take.
QByteArray frame(const QString& command)
{
    return torveltest::toArray(torveltest::buildFrame(command));
}

PluggedTorvelUnit::Options shortWaits()
{
    PluggedTorvelUnit::Options options;
    options.linkTimings.answer = 100ms; // unanswered reads of the read-out pass quickly
    return options;
}

// Fixture whose tests choose when to call connect(): answers for the read-out have to be set
// before it, because the requests start once the model is connected. main stays null until
// connect() or the test itself creates it.
class MainControllerTorvelTest : public gantrel::test::ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        // The console is shared static state, so an earlier one is dropped before this test's
        // capturing console is put in its place.
        utility::OutputConsole::resetForTesting();
        utility::OutputConsole::init(console);
        plugged = std::make_unique<PluggedTorvelUnit>(shortWaits());
        plugged->installAsProcessManager();
    }
    void TearDown() override
    {
        // The controller goes first because it works on the Torvel model owned by plugged. The
        // static contexts are reset after both, so the next test does not meet functions left
        // behind by these objects.
        main.reset();
        plugged.reset();
        ProcessContext::resetForTesting();
        BrennaProcessContext::resetForTesting();
        utility::OutputConsole::resetForTesting();
        ShellFixture::TearDown();
    }
    // Plugs the unit, makes the main controller and waits for the model to connect.
    void connect()
    {
        plugged->plugUnit();
        main = std::make_unique<test::PlainMainController>();
        // The controller must have taken up the very model of the plugged unit; otherwise what the
        // tests read through plugged->torvel() would say nothing about the controller.
        ASSERT_EQ(main->root<gantrel::arvion::torvel::Torvel>(), plugged->torvel());
        ASSERT_TRUE(eventually([&] { return plugged->isApplicationConnected(); }));
    }
    // The read-out has gone by once its last request reached the unit (answers before it are
    // decoded before the next request is sent).
    void waitForReadOut() { ASSERT_TRUE(plugged->unit().waitForFrames(6, 6, 1)); }

    std::shared_ptr<gantrel::test::quorra::CapturingConsole> console =
        std::make_shared<gantrel::test::quorra::CapturingConsole>(true);
    std::unique_ptr<PluggedTorvelUnit> plugged;
    std::unique_ptr<test::PlainMainController> main;
};

TEST_F(MainControllerTorvelTest, LiveDataStartAnswersTrueOnceTheUnitAnswers)
{
    connect();
    waitForReadOut();
    // A function published in the process context. Its result is waited for with get(), so each
    // call below blocks until the start is answered or given up.
    const auto start = BrennaProcessContext::current().startTorvelLiveData;
    ASSERT_TRUE(start);
    EXPECT_FALSE(start(QStringLiteral("SomeProcess")).get()) << "the unit does not answer [4,1] yet";

    // From here on the unit answers [4,1]. The same function is called again, which shows that one
    // unanswered start does not spoil a later one.
    plugged->unit().setLiveData({frame(QStringLiteral("live soc=87"))});
    EXPECT_TRUE(start(QStringLiteral("SomeProcess")).get());
    // The unit streams since the first request, so the start may see its live data before the
    // second request has reached the unit.
    EXPECT_TRUE(eventually([&] { return plugged->unit().receivedFrames(4, 1).size() == 2u; }));
    // Checks that the streamed record was decoded into the model; the value 87 itself is not
    // compared.
    EXPECT_TRUE(eventually([&] { return plugged->torvel()->getLiveData().snapshot().batterySoc.has_value(); }));
}

TEST_F(MainControllerTorvelTest, BikeBlockHoldsExactlyTheAnsweredRecords)
{
    auto& unit = plugged->unit();
    // Only three requests get an answer and the rest of the read-out runs into the short wait. The
    // block must therefore hold three records and no empty entries for the others.
    unit.setAnswer(6, 1, frame(QStringLiteral("sysinfo minor=21 major=2 battery_serial=555")));
    unit.setAnswer(3, 2, frame(QStringLiteral("config shaft=4660 wheel=2200")));
    unit.setAnswer(1, 6, frame(QStringLiteral("component serial=777 variant=2 hw=3")));
    connect();
    waitForReadOut();

    const auto source = BrennaProcessContext::current().torvelRecordSource;
    ASSERT_TRUE(source);
    const data::JsonObject block = data::BreBikeReport(*source()).toJson();
    QStringList keys;
    for (const auto& [key, value] : block)
        keys.append(key);
    // The list comparison also fixes the order of the keys, which differs from the order in which
    // the answers were set: the [1,6] answer appears as remoteProductionData, ahead of the
    // configuration.
    EXPECT_EQ(keys, (QStringList{"systemInfoData", "remoteProductionData", "configurationData"}));
    const auto torvel = plugged->torvel();
    // This record is compared whole with the model's own members. The other two are checked by one
    // value sent above: shaft=4660 and serial=777.
    EXPECT_EQ(block.value("systemInfoData").toObject(),
              data::TorvelRecords::objectOf(torvel->getSystemInfoData().jsonMembers()));
    EXPECT_EQ(block.value("configurationData").toObject().value("shaft_offset").toInteger(), 4660);
    EXPECT_EQ(block.value("remoteProductionData").toObject().value("remote_serial_number").toInteger(), 777);
}

TEST_F(MainControllerTorvelTest, HeartBeatReachesTheUnitAsFrames)
{
    connect();
    // Set before the start, so that three beats arrive within milliseconds.
    main->brenna().setHeartBeatPeriod(5ms);
    main->brenna().startSendingBreHeartBeat();
    ASSERT_TRUE(plugged->unit().waitForFrames(6, 7, 3));
    main->brenna().stopSendingBreHeartBeat();
    const auto frames = plugged->unit().receivedFrames(6, 7);
    // Computed from the application's own version, so a new version number needs no change here.
    const auto version = BreMainDuties::heartBeatVersion(ServiceGantrelApp::getGantrelRawVersion(),
                                                         ServiceGantrelApp::getGantrelVersion());
    // More beats may have gone out before the stop, so only the three that were waited for are
    // compared.
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // Bytes 0 and 1 are the 6 and 7 by which the frames were selected, 2 to 4 the version, 5
        // the role and 6 the counter, which starts at 0. The size is asserted first because the
        // lines below index up to byte 6.
        ASSERT_EQ(frames[i].size(), 7);
        EXPECT_EQ(static_cast<std::uint8_t>(frames[i][2]), version[0]);
        EXPECT_EQ(static_cast<std::uint8_t>(frames[i][3]), version[1]);
        EXPECT_EQ(static_cast<std::uint8_t>(frames[i][4]), version[2]);
        EXPECT_EQ(static_cast<std::uint8_t>(frames[i][5]), static_cast<std::uint8_t>(main->role()));
        EXPECT_EQ(static_cast<std::uint8_t>(frames[i][6]), i) << "the sequence counter";
    }
}

TEST_F(MainControllerTorvelTest, HeartBeatEndsWhileTheUnitIsNotConnected)
{
    // Created without connect(), so the unit is never plugged in. No stop is called either: the
    // sending has to end by itself, without a single frame reaching the unit.
    main = std::make_unique<test::PlainMainController>();
    main->brenna().setHeartBeatPeriod(5ms);
    main->brenna().startSendingBreHeartBeat();
    EXPECT_TRUE(eventually([&] { return !main->brenna().isSendingBreHeartBeat(); }));
    EXPECT_TRUE(plugged->unit().receivedFrames(6, 7).empty());
}

TEST_F(MainControllerTorvelTest, OutdatedSoftwareNoticeFollowsTheUnitsVersion)
{
    struct Case
    {
        int minor;
        bool notice;
    };
    const QString notice = QStringLiteral("M Debug>> Outdated software version detected 1.08.Please update!");
    // The two sides of the limit: major=1 with minor=8 reads as 1.08 and brings the notice,
    // minor=9 reads as 1.09 and does not.
    for (const Case c : {Case{8, true}, Case{9, false}}) {
        SCOPED_TRACE(c.minor);
        // Each case needs a unit with its own answer to [6,1], so the one from SetUp() or the
        // previous case is replaced before the controller is made.
        plugged = std::make_unique<PluggedTorvelUnit>(shortWaits());
        plugged->installAsProcessManager();
        plugged->unit().setAnswer(6, 1, frame(QStringLiteral("sysinfo minor=%1 major=1").arg(c.minor)));
        connect();
        // Waits for the system information to be decoded, so that the call below meets a known
        // version.
        ASSERT_TRUE(eventually([&] { return plugged->torvel()->softwareVersion().has_value(); }));
        // Drops what connecting has printed; the lines checked below come after this point.
        console->clear();
        main->handlePostFamilyLoaded(helpers::ProductFamily::BRENNA);
        EXPECT_EQ(console->lines().contains(notice), c.notice) << console->lines().join('\n').toStdString();
        // The controller must be gone before the next case replaces the unit whose model it uses.
        main.reset();
    }
}

} // namespace
} // namespace gantrel::core::controllers
