// SET VALUES and SET TIME of the Quorra configuration page against a simulated bike: what each
// role writes (seen in the requests the simulated motor and display get), the read-back into the
// view, the display restart around control-type changes, the firmware gate of the gear group,
// the change report and its upload name, refused and overlapping writes, and the battery clock.
#include "basic/controllers/quorra/QorConfigurationPageFixture.h"

#include "basic/controllers/quorra/QorConfigurationWriteSequence.h"
#include "quorra/battery/Battery.h"
#include "quorra/battery/parameters/BatteryParam.h"
#include "quorra/display/parameters/DisplayParam.h"
#include "support/quorra/SimulatedBattery.h"

#include <QComboBox>
#include <QLabel>
#include <QDateTime>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QUuid>
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <set>

namespace gantrel::test {
namespace {

using basic::controllers::QorConfigurationWriteSequence;
using gq::parameters::ReadableParameter;
using Params = std::vector<const ReadableParameter*>;

// What the sequence uploaded: (name, text) pairs.
struct Uploads
{
    std::mutex mutex;
    std::vector<std::pair<QString, QString>> items;
    std::vector<std::pair<QString, QString>> all()
    {
        std::lock_guard lock(mutex);
        return items;
    }
};

class WritePage : public TestPage
{
public:
    void attachBattery() { m_battery = m_qorSystem ? m_qorSystem->getBattery() : nullptr; }
};

class QorConfigurationWriteTest : public QorConfigurationPageFixture
{
protected:
    // The page on the bike, its first reads shown, with short waits and a recording upload.
    WritePage& openForWrite(AuthRoles role)
    {
        auto page = std::make_shared<WritePage>();
        m_page = page;
        m_view = QorConfigurationDataController::buildView();
        page->attach(m_system, role, false);
        page->attachBattery();
        page->bindView(m_view);
        page->onLoad();
        page->onLayOut();
        if (m_system) {
            EXPECT_TRUE(eventually([&] {
                return text("txtFldWheelCircumferenceOEM") == "2300" && !text("txtFldBleBondigKey").isEmpty();
            }));
            // The page reads once at its layout and again on the connection it is told of (that
            // read starts before any result is shown): wait until every read has reached the
            // view, so no late read overwrites what a test types.
            EXPECT_TRUE(eventually([&] { return page->readsPending() == 0; }));
        }
        QorConfigurationWriteSequence::Timings quick;
        quick.afterWrite = std::chrono::milliseconds(30);
        quick.beforeRestart = std::chrono::milliseconds(20);
        quick.afterRestart = {std::chrono::milliseconds(300), std::chrono::milliseconds(300),
                              std::chrono::milliseconds(300)};
        auto& sequence = page->writeSequence();
        sequence.setTimings(quick);
        sequence.setUpload([uploads = m_uploads](const QString& t, const QString& n) {
            std::lock_guard lock(uploads->mutex);
            uploads->items.emplace_back(n, t);
            return true;
        });
        sequence.setRunAsync([](std::function<void()> task) { task(); });
        return *page;
    }

    // A bike whose motor also answers for its profile id and whose hub ratios form a set.
    void buildWriteBike(Display::ControlType control = Display::ControlType::RING)
    {
        buildBike(25.0, 36, 2.0, control);
        m_simMotor->setTyped(MP::PROFILE_UUID, Value{QUuid::createUuid()});
    }

    // Presses SET VALUES and waits until the run and the view steps it posted are done: the run's
    // last step, posted after all others, gives the page its normal cursor back.
    void writeAndWait()
    {
        m_page->control<QPushButton>("btnWrite")->click();
        ASSERT_TRUE(
            eventually([&] { return !m_page->writeSequence().running() && m_view->cursor().shape() != Qt::BusyCursor; },
                       std::chrono::milliseconds(15000)));
    }

    static std::vector<std::uint32_t> idsOf(const Params& params)
    {
        std::vector<std::uint32_t> ids;
        for (const ReadableParameter* p : params)
            for (const auto* piece : p->getParams())
                ids.push_back(piece->getId());
        return ids;
    }

    // The write requests the motor (display) got for the given parameters, in order.
    template <class Sim>
    static std::vector<std::uint32_t> writesOf(const Sim& sim, const Params& among)
    {
        const auto known = idsOf(among);
        const std::set<std::uint32_t> universe(known.begin(), known.end());
        std::vector<std::uint32_t> ids;
        for (const auto& r : sim.requests())
            if (r.write && universe.count(r.id))
                ids.push_back(r.id);
        return ids;
    }

    // With GANTREL_SCREENSHOT_DIR set, the view as it stands goes to <dir>/<name>.png.
    void screenshot(const char* name)
    {
        const QString dir = qEnvironmentVariable("GANTREL_SCREENSHOT_DIR");
        if (dir.isEmpty())
            return;
        m_view->resize(1300, 900);
        m_view->show();
        eventually([] { return false; }, std::chrono::milliseconds(500));
        m_view->grab().save(dir + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png"));
    }
    QStringList consoleLines() const { return m_console->lines(); }
    // Whether a pop-up with this heading shows on the page.
    bool popUpShown(const QString& heading) const
    {
        for (auto* label : m_view->findChildren<QLabel*>())
            if (label->text() == heading && !label->isHidden())
                return true;
        return false;
    }

    // The names of a write set's parameters in the order the module sends them.
    static std::vector<std::string_view> namesOf(const gq::parameters::Parameters& set)
    {
        std::vector<std::string_view> names;
        for (const auto* p : set.getWriter()->getParameters())
            names.push_back(p->name());
        return names;
    }
    static std::vector<std::string_view> namesOf(const Params& params)
    {
        std::vector<std::string_view> names;
        for (const auto* p : params)
            names.push_back(p->name());
        return names;
    }
    static std::vector<std::uint32_t> sorted(std::vector<std::uint32_t> ids)
    {
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    std::shared_ptr<Uploads> m_uploads = std::make_shared<Uploads>();
};

const Params kSupport = {&MP::MAX_POWER_AUVEL,  &MP::RAMP_UP_AUVEL,  &MP::SUPPORT_RELATION_WATT_AUVEL,
                         &MP::MAX_POWER_MERREN, &MP::RAMP_UP_MERREN, &MP::SUPPORT_RELATION_WATT_MERREN,
                         &MP::MAX_POWER_BRAXO,  &MP::RAMP_UP_BRAXO,  &MP::SUPPORT_RELATION_WATT_BRAXO};
const Params kGear = {&MP::CHAIN_RING_MIN_GEAR,
                      &MP::CHAIN_RING_MAX_GEAR,
                      &MP::CASSETTE_MIN_GEAR,
                      &MP::CASSETTE_MAX_GEAR,
                      &MP::HUB_TYPE,
                      &MP::HUB_MIN_GEAR_RATIO,
                      &MP::HUB_MAX_GEAR_RATIO,
                      &MP::BIKE_MIN_GEAR_RATIO,
                      &MP::BIKE_MAX_GEAR_RATIO};

Params join(std::initializer_list<Params> parts)
{
    Params all;
    for (const Params& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// Every parameter any role writes.
const Params kAllMotor =
    join({{&MP::WHEEL_CIRCUMFERENCE, &MP::BIKE_MAX_SPEED, &MP::WHEEL_CIRCUMFERENCE_OEM, &MP::BIKE_MAX_SPEED_OEM,
           &MP::WHEEL_CIRCUMFERENCE_MAX_ADJUSTMENT, &MP::MAX_MOTOR_RPM_NO_SPEED_SENSOR, &MP::ENABLE_DIGITAL_LOCK,
           &MP::ENABLE_IOT, &MP::LIGHT_INSTALLED, &MP::BATTERY_INSTALLED, &MP::PROFILE_UUID, &MP::ENABLE_GEAR_SENSOR,
           &MP::LIGHT_DEFAULT_ON, &MP::ENABLE_OVERRUN},
          kSupport,
          kGear});
const Params kAllDisplay = {&DP::CONTROL_TYPE, &DP::CONTROL_MAPPING, &DP::BLE_PASS_KEY};

TEST_F(QorConfigurationWriteTest, EachRoleWritesItsSetAndTheReadBackIsShown)
{
    const Params installed = {&MP::WHEEL_CIRCUMFERENCE_MAX_ADJUSTMENT,
                              &MP::MAX_MOTOR_RPM_NO_SPEED_SENSOR,
                              &MP::ENABLE_DIGITAL_LOCK,
                              &MP::ENABLE_IOT,
                              &MP::LIGHT_INSTALLED,
                              &MP::BATTERY_INSTALLED};
    const Params tail = join({kSupport, {&MP::PROFILE_UUID}, kGear});
    const Params oem =
        join({{&MP::WHEEL_CIRCUMFERENCE, &MP::BIKE_MAX_SPEED, &MP::WHEEL_CIRCUMFERENCE_OEM, &MP::BIKE_MAX_SPEED_OEM},
              installed,
              tail,
              {&MP::ENABLE_GEAR_SENSOR, &MP::LIGHT_DEFAULT_ON, &MP::ENABLE_OVERRUN}});
    struct Case
    {
        AuthRoles role;
        Params motor;
        Params display;
    };
    const Case cases[] = {
        {AuthRoles::OEM, oem, {&DP::CONTROL_TYPE, &DP::CONTROL_MAPPING}},
        {AuthRoles::VELKO_SERVICE, oem, {&DP::CONTROL_TYPE, &DP::CONTROL_MAPPING}},
        {AuthRoles::VELKO_SUPERUSER,
         join({{&MP::WHEEL_CIRCUMFERENCE_OEM, &MP::WHEEL_CIRCUMFERENCE, &MP::BIKE_MAX_SPEED, &MP::BIKE_MAX_SPEED_OEM},
               installed,
               tail,
               {&MP::ENABLE_GEAR_SENSOR, &MP::LIGHT_DEFAULT_ON, &MP::ENABLE_OVERRUN}}),
         {&DP::CONTROL_TYPE, &DP::CONTROL_MAPPING, &DP::BLE_PASS_KEY}},
        {AuthRoles::DEALER,
         join({{&MP::WHEEL_CIRCUMFERENCE, &MP::BIKE_MAX_SPEED, &MP::LIGHT_INSTALLED},
               tail,
               {&MP::LIGHT_DEFAULT_ON, &MP::ENABLE_OVERRUN}}),
         {&DP::CONTROL_TYPE, &DP::CONTROL_MAPPING}},
        {AuthRoles::BASIC, join({tail, {&MP::LIGHT_DEFAULT_ON, &MP::ENABLE_OVERRUN}}), {&DP::CONTROL_MAPPING}},
        {AuthRoles::OEM_PRODUCTION, {}, {}},
        {AuthRoles::VELKO_PRODUCTION, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.role));
        buildWriteBike();
        auto& page = openForWrite(c.role);
        m_console->clear();
        m_uploads->items.clear();
        // The OEM field's number goes into both wheel values for OEM and service.
        page.control<QLineEdit>("txtFldWheelCircumference")->setText("2280");
        // The sets in their sending order, then the frames the modules got (the bus may deliver
        // frames of one batch in another order).
        EXPECT_EQ(namesOf(page.generateMotorParametersToWrite(false)), namesOf(c.motor));
        EXPECT_EQ(namesOf(page.generateDisplayParametersToWrite(false)), namesOf(c.display));
        writeAndWait();
        EXPECT_EQ(sorted(writesOf(*m_simMotor, kAllMotor)), sorted(idsOf(c.motor)));
        EXPECT_EQ(sorted(writesOf(*m_simDisplay, kAllDisplay)), sorted(idsOf(c.display)))
            << consoleLines().join('\n').toStdString();
        const QStringList lines = consoleLines();
        EXPECT_EQ(lines.contains("M No changes to write for motor parameters"), c.motor.empty())
            << lines.join('\n').toStdString();
        EXPECT_EQ(lines.contains("M No changes to write for display parameters"), c.display.empty());
        EXPECT_FALSE(lines.join('\n').contains("E Error writing")) << lines.join('\n').toStdString();
        // A run that set values says so; one that had nothing to write says that instead.
        const bool wrote = !c.motor.empty() || !c.display.empty();
        EXPECT_EQ(eventually([&] { return consoleLines().contains("M The values were set on the bike"); },
                             std::chrono::milliseconds(wrote ? 5000 : 300)),
                  wrote);
        EXPECT_FALSE(popUpShown(QStringLiteral("VALUES NOT SET")));
        // Every motor write changes the profile id, so a report follows; none without writes.
        EXPECT_EQ(m_uploads->all().size(), c.motor.empty() ? 0u : 1u);
        if (!c.motor.empty()) {
            const bool oemLike = c.role == AuthRoles::OEM || c.role == AuthRoles::VELKO_SERVICE;
            const auto wheel = m_simMotor->module().value(MP::WHEEL_CIRCUMFERENCE.getParams()[0]->getId());
            ASSERT_TRUE(wheel);
            const bool writesWheel = c.role != AuthRoles::BASIC;
            EXPECT_EQ(wheel->front(), !writesWheel ? 2250 : oemLike ? 2300 : 2280);
            // The view shows the read-back, which holds only what was written.
            const QString shown = writesWheel ? QString::number(wheel->front()) : QStringLiteral("2280");
            EXPECT_TRUE(eventually([&] { return text("txtFldWheelCircumference") == shown; }))
                << text("txtFldWheelCircumference").toStdString();
        }
        m_page.reset();
        delete m_view;
        m_view = nullptr;
        m_system.reset();
        m_bike.reset();
    }
}

TEST_F(QorConfigurationWriteTest, TheChangeReportNamesEveryChangedValueAndIsUploadedUnderItsName)
{
    buildWriteBike();
    auto& page = openForWrite(AuthRoles::VELKO_SUPERUSER);
    page.control<QLineEdit>("txtFldWheelCircumference")->setText("2260");
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    writeAndWait();
    const auto uploads = m_uploads->all();
    ASSERT_EQ(uploads.size(), 1u);
    const auto& [name, text] = uploads.front();
    const QRegularExpression pattern(
        QStringLiteral("^event_0/([0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12})-(\\d{10})\\.json$"));
    const auto match = pattern.match(name);
    ASSERT_TRUE(match.hasMatch()) << name.toStdString();
    EXPECT_NEAR(match.captured(2).toLongLong(), before, 20);
    // Whole seconds, not milliseconds: midnight UTC of 2024-01-01.
    const QUuid id = QUuid::createUuid();
    EXPECT_EQ(QorConfigurationWriteSequence::reportName(id, 1704067200999),
              "event_0/" + id.toString(QUuid::WithoutBraces) + "-1704067200.json");

    // An independent reader of the report.
    QProcess python;
    python.start("python3", {"-c", R"(
import json, sys
r = json.load(sys.stdin)
motor = {k: v for e in r["change"]["motor"] for k, v in e.items()}
print(r["version"], r["eventType"])
print(motor["WHEEL_CIRCUMFERENCE"]["from"], motor["WHEEL_CIRCUMFERENCE"]["to"])
print("PROFILE_UUID" in motor, "MAX_POWER_AUVEL" in motor, "display" in r["change"], "Gantrel" in r, "Bike" in r)
)"});
    ASSERT_TRUE(python.waitForStarted());
    python.write(text.toUtf8());
    python.closeWriteChannel();
    ASSERT_TRUE(python.waitForFinished(10000));
    EXPECT_EQ(python.readAllStandardError(), "");
    EXPECT_EQ(QString::fromUtf8(python.readAllStandardOutput()),
              "1 PARAMETER_CHANGE\n2250 2260\nTrue False False True True\n");
    // The tables of the run hold the same change.
    EXPECT_EQ(page.writeSequence().motorChanges()->get("WHEEL_CIRCUMFERENCE", 1), core::data::JsonValue(2260));
}

TEST_F(QorConfigurationWriteTest, AControlTypeChangeToRingRestartsTheDisplayUnlessItWasADigitalRing)
{
    using CT = Display::ControlType;
    struct Case
    {
        CT onBike;
        CT chosen;
        CT written;
        bool restart;
        std::optional<std::pair<const char*, const char*>> recorded; // CONTROL_TYPE from, to
    };
    const Case cases[] = {
        {CT::RING_DIGITAL, CT::RING, CT::RING_DIGITAL, false, std::nullopt},
        {CT::ROAD, CT::RING, CT::RING, true, std::pair{"ROAD", "RING"}},
        {CT::MODE, CT::RING, CT::RING, true, std::pair{"MODE", "RING"}},
        {CT::MODE, CT::ROAD, CT::ROAD, false, std::pair{"MODE", "ROAD"}},
        {CT::RING, CT::ROAD_NEW, CT::ROAD_NEW, false, std::pair{"RING", "ROAD_NEW"}},
    };
    const std::uint32_t controlTypeId = DP::CONTROL_TYPE.getParams()[0]->getId();
    const std::uint32_t restartId = gq::display::parameters::DisplayParam::Restart.getId();
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.onBike) * 10 + static_cast<int>(c.chosen));
        buildWriteBike(c.onBike);
        auto& page = openForWrite(AuthRoles::VELKO_SERVICE);
        auto* combo = page.control<QComboBox>("remoteControlTypeComboBox");
        combo->setCurrentIndex(combo->findData(static_cast<int>(c.chosen)));
        m_simDisplay->clearRecords();
        writeAndWait();
        std::vector<std::uint8_t> typeWritten;
        for (const auto& r : m_simDisplay->requestsFor(controlTypeId))
            if (r.write)
                typeWritten = r.data;
        ASSERT_FALSE(typeWritten.empty());
        EXPECT_EQ(typeWritten[0], Display::ControlTypes::id(c.written));
        EXPECT_EQ(!m_simDisplay->requestsFor(restartId).empty(), c.restart);
        const auto changes = page.writeSequence().displayChanges();
        if (c.recorded) {
            EXPECT_EQ(changes->get("CONTROL_TYPE", 0), core::data::JsonValue(c.recorded->first));
            EXPECT_EQ(changes->get("CONTROL_TYPE", 1), core::data::JsonValue(c.recorded->second));
        } else {
            EXPECT_FALSE(changes->containsRow("CONTROL_TYPE"));
        }
        EXPECT_TRUE(eventually([&] {
            return combo->currentData().toInt() == static_cast<int>(c.written == CT::RING_DIGITAL ? CT::RING : c.written);
        }));
        m_page.reset();
        delete m_view;
        m_view = nullptr;
        m_system.reset();
        m_bike.reset();
    }
}

TEST_F(QorConfigurationWriteTest, WithoutTheDisplaysOldValuesThereIsNoRestart)
{
    buildWriteBike(Display::ControlType::ROAD);
    auto& page = openForWrite(AuthRoles::VELKO_SERVICE);
    auto* combo = page.control<QComboBox>("remoteControlTypeComboBox");
    combo->setCurrentIndex(combo->findData(static_cast<int>(Display::ControlType::RING)));
    // The layout is not answered: neither the read before the write nor the read-back completes.
    m_simDisplay->module().reject(DP::CONTROL_MAPPING.getParams()[0]->getId(), 3);
    m_simDisplay->clearRecords();
    m_console->clear();
    writeAndWait();
    EXPECT_TRUE(m_simDisplay->requestsFor(gq::display::parameters::DisplayParam::Restart.getId()).empty());
    EXPECT_FALSE(writesOf(*m_simDisplay, {&DP::CONTROL_TYPE}).empty()); // written all the same
    EXPECT_TRUE(consoleLines().contains("E Error writing display parameters")) << consoleLines().join('\n').toStdString();
}

TEST_F(QorConfigurationWriteTest, TheGearGroupIsWrittenFromItsFirmwareOnAndAlwaysExported)
{
    const std::uint32_t chainringId = MP::CHAIN_RING_MIN_GEAR.getParams()[0]->getId();
    for (auto [fw, written] : {std::pair{0x010780FFu, true}, std::pair{0x010780FEu, false}}) {
        SCOPED_TRACE(fw);
        m_motorFw = fw;
        buildWriteBike();
        auto& page = openForWrite(AuthRoles::VELKO_SUPERUSER);
        // Below the gate the gear fields are not read; the page still has them to write.
        page.control<QLineEdit>("txtFldChainring1")->setText("36");
        page.control<QLineEdit>("txtFldCassette1")->setText("42");
        page.control<QLineEdit>("txtFldCassette2")->setText("11");
        writeAndWait();
        EXPECT_EQ(writesOf(*m_simMotor, kGear).size(), written ? idsOf(kGear).size() : 0u);
        EXPECT_EQ(!m_simMotor->requestsFor(chainringId).empty(), written); // neither read nor written below
        const auto exported = page.generateMotorParametersToWrite(true);
        EXPECT_TRUE(exported.getWriter()->contains(MP::CHAIN_RING_MIN_GEAR));
        EXPECT_TRUE(exported.getWriter()->contains(MP::ENABLE_OVERRUN));
        m_page.reset();
        delete m_view;
        m_view = nullptr;
        m_system.reset();
        m_bike.reset();
    }
}

TEST_F(QorConfigurationWriteTest, AnInvalidBondingKeyIsLeftOutOfTheDisplaySet)
{
    buildWriteBike();
    auto& page = openForWrite(AuthRoles::VELKO_SUPERUSER);
    struct Case
    {
        const char* key;
        bool written;
    };
    for (const Case& c : {Case{"999999999", true}, Case{"1000000000", false}, Case{"", false}}) {
        SCOPED_TRACE(c.key);
        page.control<QLineEdit>("txtFldBleBondigKey")->setText(QLatin1String(c.key));
        const auto set = page.generateDisplayParametersToWrite(false);
        EXPECT_EQ(set.getWriter()->contains(DP::BLE_PASS_KEY), c.written);
        EXPECT_TRUE(set.getWriter()->contains(DP::CONTROL_TYPE));
    }
}

TEST_F(QorConfigurationWriteTest, ARefusedParameterEndsInTheErrorLineAndLeavesTheViewAlone)
{
    buildWriteBike();
    auto& page = openForWrite(AuthRoles::VELKO_SUPERUSER);
    m_simMotor->module().reject(MP::WHEEL_CIRCUMFERENCE_OEM.getParams()[0]->getId(), 3);
    page.control<QLineEdit>("txtFldWheelCircumference")->setText("2270");
    m_console->clear();
    writeAndWait();
    EXPECT_TRUE(consoleLines().contains("E Error writing motor parameters")) << consoleLines().join('\n').toStdString();
    // The failure is also told in a pop-up, and no success line follows.
    EXPECT_TRUE(eventually([&] { return popUpShown(QStringLiteral("VALUES NOT SET")); }));
    EXPECT_FALSE(consoleLines().contains("M The values were set on the bike"));
    EXPECT_EQ(text("txtFldWheelCircumference"), "2270"); // not refreshed
    // The display block still ran.
    EXPECT_FALSE(writesOf(*m_simDisplay, kAllDisplay).empty());
}

TEST_F(QorConfigurationWriteTest, AFailedControlCheckStopsTheDisplayWriteOnlyAndShowsWhy)
{
    buildWriteBike(Display::ControlType::ROAD); // on a display of hardware 7
    auto& page = openForWrite(AuthRoles::VELKO_SERVICE);
    auto* combo = page.control<QComboBox>("remoteControlTypeComboBox");
    combo->setCurrentIndex(combo->findData(static_cast<int>(Display::ControlType::MODE)));
    m_console->clear();
    if (!qEnvironmentVariable("GANTREL_SCREENSHOT_DIR").isEmpty()) {
        m_view->resize(1300, 900);
        m_view->show(); // dialogs open over a view on screen
    }
    m_simDisplay->clearRecords();
    writeAndWait();
    EXPECT_TRUE(consoleLines().contains("E Wrong field! Could not set values"));
    EXPECT_TRUE(page.control<QLabel>("validationLabel")->text().contains("Pivra"));
    screenshot("configwrite_control_check_failed");
    EXPECT_TRUE(writesOf(*m_simDisplay, kAllDisplay).empty());
    EXPECT_FALSE(writesOf(*m_simMotor, kAllMotor).empty());
    // The display's own values come back into the view.
    EXPECT_TRUE(eventually([&] { return combo->currentData().toInt() == static_cast<int>(Display::ControlType::ROAD); }));
}

TEST_F(QorConfigurationWriteTest, ASecondSetValuesDuringARunIsRefused)
{
    buildWriteBike();
    auto& page = openForWrite(AuthRoles::VELKO_SUPERUSER);
    QorConfigurationWriteSequence::Timings slow;
    slow.afterWrite = std::chrono::milliseconds(600);
    page.writeSequence().setTimings(slow);
    m_console->clear();
    page.control<QPushButton>("btnWrite")->click();
    page.control<QPushButton>("btnWrite")->click();
    EXPECT_TRUE(consoleLines().contains("M Write already in progress"));
    // The page shows it is busy while the run goes on, and the button stays usable.
    EXPECT_EQ(m_view->cursor().shape(), Qt::BusyCursor);
    EXPECT_TRUE(page.control<QPushButton>("btnWrite")->isEnabled());
    ASSERT_TRUE(eventually([&] { return !page.writeSequence().running() && m_view->cursor().shape() != Qt::BusyCursor; },
                           std::chrono::milliseconds(15000)));
    const auto uuidWrites = m_simMotor->requestsFor(MP::PROFILE_UUID.getParams()[0]->getId());
    EXPECT_EQ(std::count_if(uuidWrites.begin(), uuidWrites.end(), [](const auto& r) { return r.write; }), 1);
    // Once the run is over, the button works again.
    writeAndWait();
    EXPECT_EQ(m_uploads->all().size(), 2u);
}

TEST_F(QorConfigurationWriteTest, WithoutModulesNothingIsWrittenAndNothingReported)
{
    auto& page = openForWrite(AuthRoles::VELKO_SUPERUSER);
    // SET VALUES is not offered without a motor; the write itself refuses as well.
    EXPECT_FALSE(page.control<QPushButton>("btnWrite")->isEnabled());
    page.btnWriteClick();
    ASSERT_TRUE(eventually([&] { return !page.writeSequence().running() && m_view->cursor().shape() != Qt::BusyCursor; },
                           std::chrono::milliseconds(15000)));
    EXPECT_TRUE(consoleLines().contains("E Motor is not connected"));
    EXPECT_TRUE(consoleLines().contains("E Display is not connected"));
    EXPECT_TRUE(m_uploads->all().empty());
    // SET TIME without a battery does nothing and says nothing.
    m_console->clear();
    page.control<QPushButton>("btnSetTime")->click();
    EXPECT_FALSE(consoleLines().join('\n').contains("clock"));
}

TEST_F(QorConfigurationWriteTest, SetTimeWritesThisComputersTimeToTheBattery)
{
    buildWriteBike();
    auto& battery = m_bike->add<test::quorra::SimulatedBattery>(test::quorra::SimulatedBattery::Options{});
    ASSERT_TRUE(eventually([&] { return m_system->getBattery()->isAppConnected(); }));
    auto& page = openForWrite(AuthRoles::VELKO_SERVICE);
    using BP = gq::battery::parameters::BatteryParam;
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    page.control<QPushButton>("btnSetTime")->click();
    auto written = [&](const BP& piece) -> std::optional<std::int64_t> {
        for (const auto& r : battery.requestsFor(piece.getId()))
            if (r.write && r.data.size() >= 2)
                return r.data[0] | (r.data[1] << 8);
        return std::nullopt;
    };
    ASSERT_TRUE(eventually([&] { return written(BP::TimeStampLSB) && written(BP::TimeStampMSB); }));
    const std::int64_t seconds = *written(BP::TimeStampLSB) | (*written(BP::TimeStampMSB) << 16);
    EXPECT_NEAR(seconds, now, 5);
}

} // namespace
} // namespace gantrel::test
