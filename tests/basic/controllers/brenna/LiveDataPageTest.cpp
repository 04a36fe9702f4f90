// The Brenna live data page on a Torvel model linked to a simulated unit: the value texts of
// the live-data record, the rows by role, start and stop of the stream, a page that goes on
// refreshing while other pages show, the connection reset and the PNG snapshot.
#include "basic/controllers/brenna/LiveDataController.h"

#include "arvion/torvel/TorvelFrames.h"
#include "basic/controllers/BrennaPageFixture.h"
#include "basic/controllers/brenna/BrennaPageTexts.h"
#include "support/quorra/CapturingConsole.h"
#include "support/utility/Eventually.h"
#include "utility/OutputConsole.h"

#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace gantrel::test {
namespace {

using basic::controllers::BrennaPageTexts;
using basic::controllers::LiveDataController;
namespace props = ::gantrel::arvion::torvel::properties;
using State = ::gantrel::arvion::ArvionModule::InternalState;
using namespace std::chrono_literals;

// Replaces the two inputs a test cannot control, the file dialog and the current time, and leaves
// the rest of the page as it is. The snapshot can then run unattended under a predictable file
// name.
class ClockedLiveDataPage : public LiveDataController
{
public:
    // Empty stands for a cancelled dialog, which is the default; a test sets a path to have the
    // snapshot written.
    std::optional<QString> chosen;
    QString proposed;
    // Month, day, hour, minute and second are single digits, so the proposed name also proves zero
    // padding: 2024-03-05_07-05-09.
    QDateTime clock{QDate(2024, 3, 5), QTime(7, 5, 9)};

protected:
    std::optional<QString> chooseSnapshotFile(const QString& proposedName) override
    {
        proposed = proposedName;
        return chosen;
    }
    QDateTime now() const override { return clock; }
};
using Page = BrennaTestPage<ClockedLiveDataPage>;

// Rows shown to VELKO_SUPERUSER and hidden from the five other roles that RowsByRole goes through.
const char* const kSuperuserRows[] = {
    "lblBatteryRemainingCapacityProperty", "lblTickLastPeriodProperty",    "lblTicksProperty",
    "lblOkapiOkapiOverCurrentProperty",    "lblOkapiLightCommandProperty", "lblOkapiLightDisconnectedProperty",
    "lblOkapiPowerStageFailProperty",      "lblOkapiOkapiPoor12VProperty"};

// Holds one page and its view at a time. A test starts the unit, calls open(), feeds values
// through the link and reads the labels with text(), which needs an open page.
class LiveDataPageTest : public BrennaPageFixture
{
protected:
    void SetUp() override
    {
        BrennaPageFixture::SetUp();
        // The console is static, so what an earlier test left is cleared before the capturing one
        // is installed. TearDown() clears it again, so m_console does not stay installed after the
        // test.
        utility::OutputConsole::resetForTesting();
        utility::OutputConsole::init(m_console);
    }
    void TearDown() override
    {
        // The page is released before its view, and both before the base fixture takes down the
        // unit and model they were opened on.
        m_page.reset();
        m_view.reset();
        BrennaPageFixture::TearDown();
        utility::OutputConsole::resetForTesting();
    }
    Page& open(Role role, Units distance = Units::METRIC, Units temperature = Units::METRIC)
    {
        m_page = openPage<ClockedLiveDataPage>(m_view, role, distance, temperature);
        return *m_page;
    }
    QString text(const char* name) const { return m_page->valueLabel(QLatin1String(name))->text(); }
    // Raw values picked so that each conversion leaves a recognisable text. Fields not set here
    // keep their defaults, which some expectations rely on: the okapi detection shows "NA" and the
    // over-current row "OFF".
    static props::LiveDataValues frame()
    {
        props::LiveDataValues v;
        v.softFaultDetected = 0x5A;
        v.hardFaultDetected = 0xA5;
        v.systemActive = 1;
        v.motorOnSet = 0x5A;
        v.batterySoc = 0xA5;
        v.bikeSpeed = 1000;
        v.torqueUser = -15;
        v.cadenceUser = 605;
        v.lightBrightness = 255;
        v.temperatureControlBoard = -10;
        v.temperatureBattery = 25;
        v.systemDay = 5;
        v.systemMonth = 3;
        v.systemYear = 24;
        v.systemHour = 7;
        v.systemMinute = 5;
        v.systemSecond = 9;
        v.voltageLogic = 5000;
        v.torvelInternalState = State::OPERATIONAL;
        v.v12ConnectorBoxLampCurrent = 25;
        v.batteryDetected = false;
        v.remoteDetected = true;
        v.v12ConnectorBoxMosfetStatus = true;
        return v;
    }

    std::shared_ptr<quorra::CapturingConsole> m_console = std::make_shared<quorra::CapturingConsole>();
    std::shared_ptr<Page> m_page;
    std::unique_ptr<QWidget> m_view;
};

TEST_F(LiveDataPageTest, ValueTextsOfOneFrame)
{
    startUnit();
    open(Role::VELKO_SUPERUSER, Units::IMPERIAL, Units::IMPERIAL);
    storeFromLink(m_torvel->getLiveData(), frame());
    // Values reach the labels some time after they are stored, so the first check waits. The later
    // ones read directly, which works because one refresh writes the labels together.
    ASSERT_TRUE(eventuallyEquals([&] { return text("lblSoftFaultDetected"); }, "YES"));
    EXPECT_EQ(text("lblHardFaultDetected"), "NO");
    // Only 0x5A reads as set: it gives YES or ON, while 0xA5 gives NO and a plain 1 gives OFF. A
    // simple non-zero test would turn this line into "ON".
    EXPECT_EQ(text("lblSystemActiveProperty"), "OFF");
    EXPECT_EQ(text("lblMotorOnSetProperty"), "ON");
    // 0xA5 is 165, which cannot be a percentage, so a dash is shown. The direct call with 100
    // further down shows that a full battery still prints as a number.
    EXPECT_EQ(text("lblBatterySOCProperty"), "-");
    // The raw 1000 is 36.0 km/h, as the direct call below shows, and 22.5 miles/h is that figure
    // divided by 1.6. A more exact factor would give 22.4 and fail here.
    EXPECT_EQ(text("lblBikeSpeedProperty"), "22.5 miles/h");
    // Torque and cadence arrive in tenths, so -15 becomes -1.5 and 605 becomes 60.5. The negative
    // value makes sure the sign survives.
    EXPECT_EQ(text("lblTorqueUserProperty"), "-1.5 Nm");
    EXPECT_EQ(text("lblCandenceUserProperty"), "60.5 RPM");
    // Brightness is scaled from 0..255 to percent: 255 gives 100, and 128 gives 50.2, shown as 50.
    EXPECT_EQ(text("lblLightBrightnessProperty"), "100 %");
    // -10 °C is -10 * 9 / 5 + 32 = 14 °F, and 25 °C on the next line is 77 °F.
    EXPECT_EQ(text("lblTemperatureControlBoardProperty"), "14 °F");
    EXPECT_EQ(text("lblTemperaturePowerBatteryProperty"), "77 °F");
    EXPECT_EQ(text("lblSystemTime"), "05/03/0024\t07:05:09");
    EXPECT_EQ(text("lblVoltageLogicProperty"), "5000 mV");
    EXPECT_EQ(text("lblTorvelStateProperty"), "Operational");
    // The raw 25 is multiplied by ten to give milliamperes.
    EXPECT_EQ(text("lblOkapiLampCurrentProperty"), "250 mA");
    EXPECT_EQ(text("lblBatteryDetectedProperty"), "NO");
    EXPECT_EQ(text("lblRemoteDetectedProperty"), "YES");
    EXPECT_EQ(text("lblOkapiMosfetStatusProperty"), "ON");
    // Software below 2.02 sends no detection flags and no lamp current.
    EXPECT_EQ(text("lblOkapiDetectedProperty"), "NA");
    EXPECT_EQ(BrennaPageTexts::lampCurrent(std::nullopt), "FNC");
    EXPECT_EQ(BrennaPageTexts::stateOfCharge(100), "100 %");
    EXPECT_EQ(BrennaPageTexts::speed(1000, 0, QStringLiteral("km/h")), "36.0 km/h");
    EXPECT_EQ(BrennaPageTexts::torque(120), "12.0 Nm");
    EXPECT_EQ(BrennaPageTexts::brightness(128), "50 %");
    // This state is shown by its bare name, whereas CRITICAL_ERROR has a readable text.
    EXPECT_EQ(BrennaPageTexts::state(State::USER_CALIBRATION, core::ServiceGantrelApp::getCoreBundle()),
              "USER_CALIBRATION");
    EXPECT_EQ(BrennaPageTexts::state(State::CRITICAL_ERROR, core::ServiceGantrelApp::getCoreBundle()), "Critical Error");
}

TEST_F(LiveDataPageTest, RowsByRole)
{
    startUnit();
    for (Role role :
         {Role::BASIC, Role::DEALER, Role::OEM, Role::OEM_PRODUCTION, Role::VELKO_SERVICE, Role::VELKO_SUPERUSER}) {
        SCOPED_TRACE(static_cast<int>(role));
        open(role);
        const bool all = role == Role::VELKO_SUPERUSER;
        for (const char* row : kSuperuserRows)
            EXPECT_EQ(m_page->isRowShown(QLatin1String(row)), all) << row;
        for (const char* row : {"lblOkapiMosfetStatusProperty", "lblOkapiLampCurrentProperty", "lblLightCommandEnabled",
                                "lblBikeSpeedProperty"})
            EXPECT_TRUE(m_page->isRowShown(QLatin1String(row))) << row;
        // The count is the same for each role, because the list also holds the labels of rows that
        // are not shown.
        EXPECT_EQ(m_page->liveDataLabelsList().size(), 47);
        // The cut rows' labels are still written.
        storeFromLink(m_torvel->getLiveData(), frame());
        ASSERT_TRUE(eventuallyEquals([&] { return text("lblOkapiOkapiOverCurrentProperty"); }, "OFF"));
        // Cleared in this order so that the old page is gone before the next open() fills m_view
        // again.
        m_page.reset();
        m_view.reset();
    }
}

TEST_F(LiveDataPageTest, StartTwiceStopOnce)
{
    startUnit();
    open(Role::BASIC);
    (void)m_sim->takeFrames();
    m_page->btnStartClick();
    m_page->btnStartClick();
    m_page->btnStopClick();
    const QByteArray start("\x04\x01", 2), stop("\x04\x02", 2);
    // The second start sends its frame again but does not add a second claim on the stream, so a
    // single stop is enough to end it.
    EXPECT_EQ(m_sim->takeFrames(), (std::vector<QByteArray>{start, start, stop}));
    // While another requester holds the stream, the page's stop sends nothing.
    (void)m_torvel->startLiveData(QStringLiteral("diagnosis test"));
    m_page->btnStartClick();
    m_page->btnStopClick();
    // One start comes from the other requester and one from the page. The missing stop frame shows
    // that the stream ends only when its last requester lets go.
    EXPECT_EQ(m_sim->takeFrames(), (std::vector<QByteArray>{start, start}));
}

TEST_F(LiveDataPageTest, ALeftPageKeepsRefreshingAndShowsTheLatestValuesOnReturn)
{
    startUnit();
    const auto payloads = torveltest::buildFrames({QStringLiteral("live rpm=100 voltage_logic=5000 detected=15"),
                                                   QStringLiteral("live rpm=-1200 voltage_logic=5100 detected=15")});
    // The unit streams the second frame only once the first has been shown: the page shows the
    // latest frame, so a slow UI thread would otherwise never see the first.
    m_sim->unit().setLiveData({torveltest::toArray(payloads[0])});
    open(Role::BASIC);
    m_view->show();
    m_page->btnStartClick();
    ASSERT_TRUE(eventuallyEquals([&] { return text("lblRpmsMotorProperty"); }, "100 RPM"));
    // Another page shows: the view leaves the window, the page and its subscriptions stay.
    m_view->hide();
    m_sim->unit().setLiveData({torveltest::toArray(payloads[1])});
    ASSERT_TRUE(eventuallyEquals([&] { return text("lblRpmsMotorProperty"); }, "-1200 RPM"));
    EXPECT_TRUE(m_sim->unit().isStreaming());
    m_view->show();
    // Laying the page out again must neither clear the labels nor bring back older values, so the
    // texts are read without waiting. The voltage of 5100 shows that they belong to the second
    // frame.
    m_page->onLayOut();
    EXPECT_EQ(text("lblRpmsMotorProperty"), "-1200 RPM");
    EXPECT_EQ(text("lblVoltageLogicProperty"), "5100 mV");
    m_page->btnStopClick();
    ASSERT_TRUE(eventually([&] { return !m_sim->unit().isStreaming(); }));
}

TEST_F(LiveDataPageTest, ADisconnectionEmptiesEveryLabelAndDisablesTheButtonsUntilTheUnitIsBack)
{
    startUnit();
    open(Role::VELKO_SUPERUSER);
    storeFromLink(m_torvel->getLiveData(), frame());
    ASSERT_TRUE(eventuallyEquals([&] { return text("lblSoftFaultDetected"); }, "YES"));
    auto* start = m_view->findChild<QToolButton*>(QStringLiteral("btnStart"));
    announceConnection(false);
    // The disabled button is the sign that the disconnection has reached the page. The labels are
    // then read without a wait, so they must have been emptied by that point.
    ASSERT_TRUE(eventually([&] { return !start->isEnabled(); }));
    EXPECT_FALSE(m_view->findChild<QToolButton*>(QStringLiteral("btnSaveSnapshot"))->isEnabled());
    for (QLabel* l : m_page->liveDataLabelsList())
        EXPECT_EQ(l->text(), QString()) << l->objectName().toStdString();
    announceConnection(true);
    ASSERT_TRUE(eventually([&] { return start->isEnabled(); }));
    // A reconnection alone does not bring the old values back; the labels stay empty until a new
    // frame arrives.
    for (QLabel* l : m_page->liveDataLabelsList())
        EXPECT_EQ(l->text(), QString()) << l->objectName().toStdString();
    // The frame equals the one stored before the disconnection, so the labels have to be filled
    // again even though the values themselves are the same.
    storeFromLink(m_torvel->getLiveData(), frame());
    EXPECT_TRUE(eventuallyEquals([&] { return text("lblSoftFaultDetected"); }, "YES"));
}

TEST_F(LiveDataPageTest, SnapshotHoldsAllEightBoxesAsAPngAnIndependentReaderAccepts)
{
    startUnit();
    open(Role::VELKO_SUPERUSER);
    m_view->resize(900, 500); // the scroll pane shows only some of the boxes
    m_view->show();
    // Lets the resize and the layout take effect, as the heights and box positions measured below
    // would otherwise be out of date.
    QCoreApplication::processEvents();
    // No file has been chosen yet, so this counts as cancelled, but the name is proposed before
    // the choice and can be checked already.
    m_page->btnSaveSnapshot(); // cancelled: nothing written
    EXPECT_EQ(m_page->proposed, "LiveData_TRV_2024-03-05_07-05-09.png");

    QWidget* pane = m_view->findChild<QWidget*>(QStringLiteral("mainTilePane"));
    auto* scroll = m_view->findChild<QScrollArea*>(QStringLiteral("mainScroll"));
    // Makes sure the pane really is taller than its visible part. If everything fitted, a snapshot
    // of the viewport alone would pass too.
    ASSERT_GT(pane->height(), scroll->viewport()->height());
    const QRect picture(QPoint(0, 0), pane->size());
    // Each box is mapped into pane coordinates and must lie fully inside the pane. Since the image
    // is later required to have the pane's size, no box can fall outside the picture.
    for (int i = 1; i <= 8; ++i) {
        QWidget* box = m_view->findChild<QWidget*>(QStringLiteral("vBoxContainer%1").arg(i));
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(picture.contains(QRect(box->mapTo(pane, QPoint(0, 0)), box->size()))) << i;
    }

    const QString path = tempPath(QStringLiteral("shot")); // used as chosen, no extension added
    m_page->chosen = path;
    m_page->btnSaveSnapshot();
    ASSERT_TRUE(QFile::exists(path));
    // Uses only Python's standard library, so Qt does not check its own output. It verifies the
    // signature and each chunk's CRC, then inflates the pixels. A row takes one filter byte plus
    // four bytes per pixel, so a 2 x 3 image must unpack to 3 * (1 + 8) = 27 bytes; the filter
    // bytes must be 0.
    const char* reader = R"(
import struct, sys, zlib
d = open(sys.argv[1], 'rb').read()
assert d[:8] == b'\x89PNG\r\n\x1a\n'
pos, idat, hdr = 8, b'', None
while pos < len(d):
    n, = struct.unpack('>I', d[pos:pos+4]); t = d[pos+4:pos+8]; body = d[pos+8:pos+8+n]
    assert struct.unpack('>I', d[pos+8+n:pos+12+n])[0] == zlib.crc32(t + body)
    if t == b'IHDR': hdr = struct.unpack('>IIBBBBB', body)
    if t == b'IDAT': idat += body
    pos += 12 + n
w, h, depth, ctype = hdr[:4]
raw = zlib.decompress(idat)
assert len(raw) == h * (1 + 4 * w)
assert all(raw[r * (1 + 4 * w)] == 0 for r in range(h))
print(w, h, depth, ctype)
)";
    QProcess python;
    // With -c, the argument after the program text becomes sys.argv[1], which is where the reader
    // looks for the path.
    python.start(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromLatin1(reader), path});
    ASSERT_TRUE(python.waitForFinished(30000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    // The trailing 8 and 6 are the PNG bit depth and the colour type for RGB with alpha.
    EXPECT_EQ(QString::fromLatin1(python.readAllStandardOutput()).trimmed(),
              QStringLiteral("%1 %2 8 6").arg(pane->width()).arg(pane->height()));

    // The folder does not exist, so the write fails. The page must report this as an error line on
    // the console, which the capturing console from SetUp() makes readable.
    m_page->chosen = tempPath(QStringLiteral("missing/folder/shot.png"));
    m_page->btnSaveSnapshot();
    EXPECT_TRUE(m_console->lines().contains(QStringLiteral("E Failed to save snapshot")));
}

} // namespace
} // namespace gantrel::test
