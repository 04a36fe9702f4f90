// The Quorra overview page: link icon and colour per module state, optional tiles coming back
// with their module (the range extender included), latch release per module state, the battery
// low-charge icon and the heart-beat texts, with values posted from a bus thread.
#include "basic/controllers/quorra/QorProductInformationDataController.h"

#include "core/ServiceGantrelApp.h"
#include "quorra/motor/MotorRangeExtStatus.h"
#include "quorra/torquesensor/TSParametersMS.h"
#include "quorra/torquesensor/TorqueSensor.h"
#include "support/core/ShellFixture.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <map>
#include <thread>

namespace gantrel::test {
namespace {

using basic::controllers::QorProductInformationDataController;
using core::auth::AuthRoles;
using M = QorProductInformationDataController::Module;
using gantrel::quorra::ModuleState;

// The page with module states set by the test (no module objects).
class TestOverview : public QorProductInformationDataController
{
public:
    // States the page sees, in place of those of real modules. A module without an entry counts as
    // DISCONNECTED. The tests write it on the UI thread while no delivery thread runs, so it needs
    // no lock.
    std::map<M, ModuleState> states;
    void setRole(AuthRoles r) { m_role = r; }
    // Has to come before bindView and onLayOut where a test wants the page built for a given
    // sensor.
    void setTorqueSensor(std::shared_ptr<quorra::torquesensor::TorqueSensor> ts) { m_torqueSensor = std::move(ts); }

protected:
    ModuleState currentState(Module module) const override
    {
        // Looks up with find because operator[] would insert an entry and cannot be used in a
        // const method.
        const auto it = states.find(module);
        return it == states.end() ? ModuleState::DISCONNECTED : it->second;
    }
};

// Each test starts with a freshly built page, already bound and laid out, for the role BASIC and
// with every module DISCONNECTED.
class QorProductInformationDataControllerTest : public ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        core::ServiceGantrelApp::setup(core::GantrelVariant::BASIC, AuthRoles::BASIC);
        m_page = std::make_shared<TestOverview>();
        m_view.reset(QorProductInformationDataController::buildView());
        // The page gets a plain pointer and m_view keeps the ownership, so the view has to outlive
        // the page.
        m_page->bindView(m_view.get());
        m_page->onLayOut();
    }
    void TearDown() override
    {
        // Page before view: the page is bound to the view's widgets and must be gone before they
        // are deleted.
        m_page.reset();
        m_view.reset();
        ShellFixture::TearDown();
    }
    // Delivers on a thread of its own, as a module's dispatcher does, then lets the UI run.
    void fromBus(std::function<void()> delivery)
    {
        // The join ends the delivery before any event is processed. Whatever it queued for the UI
        // thread is then in the queue and runs in the next line, so a test can check the widgets
        // right after this call. It also lets callers capture their locals by reference.
        std::thread(std::move(delivery)).join();
        QCoreApplication::processEvents();
    }
    void setState(M module, ModuleState state)
    {
        // The map is written first so that the state passed to updateState and the one
        // currentState returns agree during the delivery.
        m_page->states[module] = state;
        fromBus([&] { m_page->updateState(module, state); });
    }
    // Icons are checked through the dynamic properties "glyph" and "fill" instead of drawn pixels.
    // A property that was not set reads as an empty string and so matches no expected value.
    QString glyph(M m) const { return m_page->statusIcon(m)->property("glyph").toString(); }
    QString fill(M m) const { return m_page->statusIcon(m)->property("fill").toString(); }
    // For names of QLineEdit controls only; the cast gives null for any other widget.
    QString text(const char* name) const
    {
        return qobject_cast<QLineEdit*>(m_page->control(QLatin1String(name)))->text();
    }

    std::shared_ptr<TestOverview> m_page;
    std::unique_ptr<QWidget> m_view;
};

// Goes through all sixteen pairs of four modules and four states. Within a module the fill changes
// at each step (green, pale green, green, red), so an icon that missed an update fails the next
// check.
TEST_F(QorProductInformationDataControllerTest, StateGivesLinkGlyphAndColour)
{
    struct Case
    {
        ModuleState state;
        const char* glyph;
        const char* fill;
    };
    // The three connected states share the LINK glyph, and BL_CONNECTED differs from the other two
    // by its fill alone, so both properties have to be checked. The strings are compared with
    // their case: "#B6C6A5" has to stay in capitals.
    const Case cases[] = {{ModuleState::APP_CONNECTED, "LINK", "#76b72a"},
                          {ModuleState::BL_CONNECTED, "LINK", "#B6C6A5"},
                          {ModuleState::TEST_CONNECTED, "LINK", "#76b72a"},
                          {ModuleState::DISCONNECTED, "LINK_OFF", "#d32f2f"}};
    for (M module : {M::MOTOR, M::DISPLAY, M::BATTERY, M::TORQUE_SENSOR}) {
        for (const Case& c : cases) {
            setState(module, c.state);
            EXPECT_EQ(glyph(module), QLatin1String(c.glyph)) << static_cast<int>(module);
            EXPECT_EQ(fill(module), QLatin1String(c.fill)) << static_cast<int>(module);
        }
    }
}

// A tile's return is one-way: IoT, gear sensor and range extender start hidden, a connection
// brings the tile back, and a later loss changes only its icon. The other four tiles are there
// from the start.
TEST_F(QorProductInformationDataControllerTest, OptionalTilesReturnWithTheirModuleAndStayWhenLost)
{
    for (M module : {M::IOT, M::GEAR_SENSOR, M::RANGE_EXTENDER})
        EXPECT_FALSE(m_page->isTileShown(module));
    for (M module : {M::MOTOR, M::TORQUE_SENSOR, M::BATTERY, M::DISPLAY})
        EXPECT_TRUE(m_page->isTileShown(module));

    setState(M::RANGE_EXTENDER, ModuleState::APP_CONNECTED);
    EXPECT_TRUE(m_page->isTileShown(M::RANGE_EXTENDER));
    EXPECT_EQ(glyph(M::RANGE_EXTENDER), QStringLiteral("LINK"));
    setState(M::RANGE_EXTENDER, ModuleState::DISCONNECTED);
    EXPECT_TRUE(m_page->isTileShown(M::RANGE_EXTENDER));
    EXPECT_EQ(glyph(M::RANGE_EXTENDER), QStringLiteral("LINK_OFF"));
    EXPECT_EQ(fill(M::RANGE_EXTENDER), QStringLiteral("#d32f2f"));
    // The range extender's return must not bring another optional tile with it.
    EXPECT_FALSE(m_page->isTileShown(M::IOT));
}

TEST_F(QorProductInformationDataControllerTest, HeartBeatReleasesTheModulesLatchOnlyInQualifyingStates)
{
    using P = QorProductInformationDataController;
    struct Case
    {
        M module;
        // Pointer to a static accessor, so a latch is reached without a page object and is shared
        // by all pages in the process. State left by one case would therefore reach the next.
        P::Latch& (*latch)();
        ModuleState state;
        bool released;
    };
    // The motor's latch is released in TEST_CONNECTED as well as APP_CONNECTED, while the
    // display's is not released in TEST_CONNECTED. A single rule for all modules would fail one of
    // these two rows.
    const Case cases[] = {
        {M::MOTOR, &P::MOTOR_APP_CONNECTIVITY_LOCK, ModuleState::APP_CONNECTED, true},
        {M::MOTOR, &P::MOTOR_APP_CONNECTIVITY_LOCK, ModuleState::TEST_CONNECTED, true},
        {M::MOTOR, &P::MOTOR_APP_CONNECTIVITY_LOCK, ModuleState::BL_CONNECTED, false},
        {M::DISPLAY, &P::DISPLAY_APP_CONNECTIVITY_LOCK, ModuleState::APP_CONNECTED, true},
        {M::DISPLAY, &P::DISPLAY_APP_CONNECTIVITY_LOCK, ModuleState::TEST_CONNECTED, false},
        {M::BATTERY, &P::BATTERY_APP_CONNECTIVITY_LOCK, ModuleState::APP_CONNECTED, true},
        {M::BATTERY, &P::BATTERY_APP_CONNECTIVITY_LOCK, ModuleState::BL_CONNECTED, false},
        {M::TORQUE_SENSOR, &P::TS_APP_CONNECTIVITY_LOCK, ModuleState::APP_CONNECTED, true},
        {M::TORQUE_SENSOR, &P::TS_APP_CONNECTIVITY_LOCK, ModuleState::DISCONNECTED, false},
    };
    // Heart-beat payload: fw version bytes, hw version, type, status, mode.
    const quorra::HeartBeat beat(QByteArray::fromHex("01020304050607"));
    for (const Case& c : cases) {
        // Written straight to the map, not through setState, so updateState does not run and only
        // the heart-beat can release the latch.
        m_page->states[c.module] = c.state;
        // Arming again makes the latch forget an earlier release. The motor's third case needs
        // this: it expects no release on the latch that the two cases before it released.
        c.latch().arm();
        fromBus([&] { m_page->updateHeartBeat(c.module, beat); });
        // No waiting time is needed, because fromBus has already joined the delivery and run its
        // events. The result is either there now or was never given.
        EXPECT_EQ(c.latch().awaitResult(std::chrono::milliseconds(0)).has_value(), c.released)
            << static_cast<int>(c.module) << " " << quorra::toString(c.state).toStdString();
    }
}

TEST_F(QorProductInformationDataControllerTest, HeartBeatFillsTheTileTexts)
{
    // Heart-beat payloads (firmware word little-endian, hardware, type, status) and the texts
    // their tile shows.
    struct Case
    {
        M module;
        const char* beat;
        const char* type;
        const char* fw;
        const char* hw;
        const char* status;
        // Field names are given per case because their spelling differs: the battery's end in FW
        // and HW, those of motor and display in Fw and Hw.
        const char* typeLabel;
        const char* fwLabel;
        const char* hwLabel;
        const char* statusLabel;
    };
    // Motor example: the bytes 01 80 05 02 make the word 0x02058001, shown as "2.5-1", and the
    // next byte 02 is hardware "2". For the battery, 00 00 0c 01 makes 0x010c0000, shown as
    // "1.12.0" since 0x0c is 12. The three firmware texts have different forms, so each module's
    // own formatting is covered.
    const Case cases[] = {
        {M::MOTOR, "01800502020000", "Motor G4", "2.5-1", "2", "NORMAL", "lblMotorType", "lblMotorFw", "lblMotorHw",
         "lblMotorStatus"},
        {M::DISPLAY, "00000103030400", "Glimra Hub", "3.1-RC0", "3", "NORMAL", "lblDisplayType", "lblDisplayFw",
         "lblDisplayHw", "lblDisplayStatus"},
        {M::BATTERY, "00000c01010100", "Vessa430S", "1.12.0", "1", "NORMAL", "lblBatteryType", "lblBatteryFW",
         "lblBatteryHW", "lblBatteryStatus"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.beat);
        setState(c.module, ModuleState::APP_CONNECTED);
        fromBus([&] { m_page->updateHeartBeat(c.module, quorra::HeartBeat(QByteArray::fromHex(c.beat))); });
        EXPECT_EQ(text(c.typeLabel), QLatin1String(c.type));
        EXPECT_EQ(text(c.fwLabel), QLatin1String(c.fw));
        EXPECT_EQ(text(c.hwLabel), QLatin1String(c.hw));
        EXPECT_EQ(text(c.statusLabel), QLatin1String(c.status));
    }
}

// The limit is strict: 19 shows the icon and 20 does not. A charge of 5 in BL_CONNECTED leaves it
// hidden, so the state counts as well as the value.
TEST_F(QorProductInformationDataControllerTest, LowChargeIconBelowTwentyWhileTheBatteryRuns)
{
    auto* icon = qobject_cast<QLabel*>(m_page->control(QStringLiteral("batterySoCIcon")));
    struct Case
    {
        ModuleState state;
        int soc;
        bool shown;
    };
    for (const Case& c : {Case{ModuleState::APP_CONNECTED, 19, true}, Case{ModuleState::APP_CONNECTED, 20, false},
                          Case{ModuleState::BL_CONNECTED, 5, false}}) {
        m_page->states[M::BATTERY] = c.state;
        fromBus([&] { m_page->updateBatterySoC(c.soc); });
        // Uses isHidden and not isVisible, because the view is not shown in this test and
        // isVisible would be false for every widget in it. isHidden tells whether the widget
        // itself was hidden.
        EXPECT_EQ(!icon->isHidden(), c.shown) << c.soc;
    }
}

TEST_F(QorProductInformationDataControllerTest, BtcRowHiddenForRolesOtherThanServiceAndSuperuser)
{
    EXPECT_TRUE(m_page->control(QStringLiteral("lblDtcStatusValue"))->isHidden());
    // The caption's object name begins with an i, and the lookup needs it spelled like that.
    EXPECT_TRUE(m_page->control(QStringLiteral("iblDtcStatus"))->isHidden());
}

TEST_F(QorProductInformationDataControllerTest, PowerSourceSetsBothPowerIconsAndTooltips)
{
    using S = quorra::motor::SystemPowerSource;
    auto* battery = qobject_cast<QLabel*>(m_page->control(QStringLiteral("batteryActiveIcon")));
    auto* re = qobject_cast<QLabel*>(m_page->control(QStringLiteral("reActiveIcon")));
    struct Case
    {
        S source;
        const char* batteryGlyph;
        const char* reGlyph;
    };
    // The order matters: NA leaves the glyphs alone, so its row repeats what the RANGE_EXTENDER
    // row before it has set.
    const Case cases[] = {{S::NONE, "POWER_OFF_O", "POWER_OFF_O"},
                          {S::BATTERY, "POWER_O", "POWER_OFF_O"},
                          {S::RANGE_EXTENDER, "POWER_OFF_O", "POWER_O"},
                          {S::NA, "POWER_OFF_O", "POWER_O"}}; // NA: unchanged
    m_page->states[M::BATTERY] = ModuleState::APP_CONNECTED;
    for (const Case& c : cases) {
        // A frame whose first byte names the wanted source on this motor's firmware.
        std::optional<quorra::motor::MotorRangeExtStatus> frame;
        // Tries the codes 0 to 3 in the first byte and keeps the first frame that decodes to the
        // wanted source. The test so depends on the decoder's answer and not on a code written
        // down here.
        for (std::uint8_t code = 0; code < 4 && !frame; ++code) {
            const std::array<std::uint8_t, 4> bytes{code, 0, 0, 0};
            quorra::motor::MotorRangeExtStatus candidate(bytes, 0x02058001);
            if (candidate.systemPowerSource() == c.source)
                frame = candidate;
        }
        // NA is represented by a default-constructed status, which replaces anything the search
        // may have found.
        if (c.source == S::NA)
            frame = quorra::motor::MotorRangeExtStatus();
        ASSERT_TRUE(frame.has_value());
        // The range extender is taken away in the BATTERY case alone, which gives the visibility
        // checks below one hidden case among three shown ones. Glyphs and tooltips are expected to
        // be right even while the icons are hidden.
        m_page->states[M::RANGE_EXTENDER] = c.source == S::BATTERY ? ModuleState::DISCONNECTED
                                                                   : ModuleState::APP_CONNECTED;
        fromBus([&] { m_page->updateRangeExtenderStatus(*frame); });
        EXPECT_EQ(battery->property("glyph").toString(), QLatin1String(c.batteryGlyph));
        EXPECT_EQ(re->property("glyph").toString(), QLatin1String(c.reGlyph));
        // The fill follows from the glyph: POWER_O is green, POWER_OFF_O red. For NONE the battery
        // icon is therefore red.
        EXPECT_EQ(battery->property("fill").toString(), QLatin1String(c.batteryGlyph) == QLatin1String("POWER_O")
                                                            ? QStringLiteral("#76b72a")
                                                            : QStringLiteral("#d32f2f"));
        // The tooltip names the source of the latest frame, so it changes for NA too although the
        // glyphs stay.
        const QString tip = QStringLiteral("System Power Source: ") + quorra::motor::toString(c.source);
        EXPECT_EQ(battery->toolTip(), tip);
        EXPECT_EQ(re->toolTip(), tip);
        // Shown only while battery and range extender both run.
        EXPECT_EQ(!battery->isHidden(), c.source != S::BATTERY);
        EXPECT_EQ(!re->isHidden(), c.source != S::BATTERY);
    }
}

TEST_F(QorProductInformationDataControllerTest, FirmwareAndProgramNoticesWithoutABike)
{
    auto* bike = qobject_cast<QStackedWidget*>(m_page->control(QStringLiteral("bikeStateStack")));
    auto* gantrel = qobject_cast<QStackedWidget*>(m_page->control(QStringLiteral("gantrelStateStack")));
    struct Case
    {
        core::NotificationType type;
        bool flag;
        QStackedWidget* stack;
        const char* front;
    };
    const Case cases[] = {
        {core::NotificationType::FIRMWARE_UPDATE_AVAILABLE, false, bike, "bikeNotConnectedBlankStack"},
        {core::NotificationType::FIRMWARE_UPDATE_AVAILABLE, true, bike, "bundleUpdateBtnStack"},
        // No newest version known: the empty layer covers the row, whatever the flag.
        {core::NotificationType::GANTREL_UPDATE_AVAILABLE, true, gantrel, "gantrelUpdateNotCheckedStack"},
        {core::NotificationType::GANTREL_UPDATE_AVAILABLE, false, gantrel, "gantrelUpdateNotCheckedStack"},
    };
    for (const Case& c : cases) {
        // Called on the UI thread with no event processing afterwards, so the stack has to have
        // switched by the time notify returns.
        m_page->notify(c.type, c.flag);
        EXPECT_EQ(c.stack->currentWidget()->objectName(), QLatin1String(c.front)) << c.flag;
    }
    EXPECT_FALSE(m_page->control(QStringLiteral("exportSystemReportBtn"))->isEnabled());
    EXPECT_EQ(text("gantrelVersionLbl"), core::ServiceGantrelApp::getGantrelVersion()); // no "v" any more
}

TEST_F(QorProductInformationDataControllerTest, TorqueSensorSetFillsItsTileAndTheBtcRowFollowsTypeAndRole)
{
    // The fixture's role BASIC would hide the row for both sensors. With the service role, the
    // sensor's type alone decides.
    core::ServiceGantrelApp::setRole(AuthRoles::VELKO_SERVICE);
    struct Case
    {
        const char* beat;
        bool rowShown;
    };
    // Heart-beats of a TORQUE_SENSOR and of a TORQUE_SENSOR_1.
    for (const Case& c : {Case{"00000502010600", true}, Case{"00000502010c00", false}}) {
        // The fixture's page was laid out for the old role and without a sensor, so each case
        // builds its own, again dropping the page before its view.
        m_page.reset();
        m_view.reset(QorProductInformationDataController::buildView());
        m_page = std::make_shared<TestOverview>();
        auto ts = quorra::QuorraModule::create<quorra::torquesensor::TorqueSensor>();
        // The sensor has to know its type before the page is bound and laid out. The type is the
        // sixth byte: 06 in the first case, 0c in the second.
        ts->handleHeartBeat(quorra::HeartBeat(QByteArray::fromHex(c.beat)));
        m_page->setTorqueSensor(ts);
        m_page->bindView(m_view.get());
        m_page->onLayOut();
        m_page->states[M::TORQUE_SENSOR] = ModuleState::APP_CONNECTED;
        fromBus([&] { m_page->updateTsState(ModuleState::APP_CONNECTED); });
        const auto set = quorra::torquesensor::TSParametersMS::toWrite().serialNumber(4711).build();
        fromBus([&] { m_page->updateTSParametersMS(set); });
        EXPECT_EQ(text("lblTsSN"), QStringLiteral("4711"));
        EXPECT_EQ(!m_page->control(QStringLiteral("iblDtcStatus"))->isHidden(), c.rowShown) << c.beat;
        EXPECT_EQ(!m_page->control(QStringLiteral("lblDtcStatusValue"))->isHidden(), c.rowShown) << c.beat;
        if (c.rowShown) {
            // The set sent above gives only a serial number, and the row reads NA.
            EXPECT_EQ(text("lblDtcStatusValue"), QStringLiteral("NA"));
        }
        // TearDown resets the pointer again, which does nothing on an empty one.
        m_page.reset();
    }
}

// The row is hidden for the fixture's role, but a hidden widget keeps its cell in the grid, so
// positions can be compared without showing anything.
TEST_F(QorProductInformationDataControllerTest, TheBtcRowLinesUpWithTheTorqueSensorTilesOtherRows)
{
    auto* status = qobject_cast<QLineEdit*>(m_page->control(QStringLiteral("lblTsStatus")));
    auto* caption = m_page->control(QStringLiteral("iblDtcStatus"));
    auto* value = qobject_cast<QLineEdit*>(m_page->control(QStringLiteral("lblDtcStatusValue")));
    ASSERT_TRUE(status && caption && value);
    QGridLayout* grid = nullptr;
    // The tile's grid is found by its content: indexOf gives -1 for a layout that does not hold
    // the status field itself.
    for (auto* g : m_view->findChildren<QGridLayout*>())
        if (g->indexOf(status) >= 0)
            grid = g;
    ASSERT_NE(grid, nullptr);
    auto cellOf = [&](QWidget* w) {
        // A widget outside the grid keeps row and column at -1 and so cannot match an expected
        // cell. With the status at (4, 1), the caption belongs at (5, 0) and the value at (5, 1).
        int row = -1, column = -1, rowSpan = 0, columnSpan = 0;
        const int index = grid->indexOf(w);
        if (index >= 0)
            grid->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
        return std::pair{row, column};
    };
    const auto statusCell = cellOf(status);
    EXPECT_EQ(cellOf(caption), std::pair(statusCell.first + 1, 0));               // captions in the first column
    EXPECT_EQ(cellOf(value), std::pair(statusCell.first + 1, statusCell.second)); // values in the second
    EXPECT_EQ(value->alignment(), status->alignment());
}

// The IoT tile's charge sits in its icon row as a short field with the link icon next to it,
// not stretched over the tile.
TEST_F(QorProductInformationDataControllerTest, TheIotChargeIsAShortFieldBesideItsIcon)
{
    auto* soc = m_page->control(QStringLiteral("lblIOTSoC"));
    auto* icon = m_view->findChild<QWidget*>(QStringLiteral("iOTStatusIcon"));
    ASSERT_TRUE(soc && icon);
    // Widgets get their final geometry only once the layouts have run, hence a fixed size, show
    // and a round of events before anything is measured.
    m_view->resize(1400, 900);
    m_view->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(soc->width(), 50);
    // QRect::right is left + width - 1, so fields that touch give a gap of 1: a left edge at 10
    // with width 50 ends at 59, and the icon starts at 60.
    const int gap = icon->geometry().left() - soc->geometry().right();
    EXPECT_GE(gap, 0);
    EXPECT_LT(gap, 20);
}

TEST_F(QorProductInformationDataControllerTest, ValueFieldsAreAsWideAsTheirText)
{
    auto* field = qobject_cast<QLineEdit*>(m_page->control(QStringLiteral("lblMotorSN")));
    // The width is at least one column, and blanks alone do not widen the field: three spaces give
    // 1, five digits give 5.
    for (const auto& [value, columns] : {std::pair{"", 1}, std::pair{"   ", 1}, std::pair{"12345", 5}}) {
        field->setText(QLatin1String(value));
        EXPECT_EQ(field->property("prefColumnCount").toInt(), columns) << value;
    }
    // A click can focus the field, for instance to select its text, while the Tab key passes over
    // it.
    EXPECT_EQ(field->focusPolicy(), Qt::ClickFocus);
}

} // namespace
} // namespace gantrel::test
