#pragma once
// The configuration page on a simulated bike: a page with role and units set by the test, a motor
// and a display that hold a full configuration, and a wait that keeps the UI thread's events going.
#include "basic/controllers/quorra/QorConfigurationDataController.h"

#include "connectivity/CANManager.h"
#include "core/ServiceGantrelApp.h"
#include "core/ViewLoader.h"
#include "core/helpers/ui/MaterialDialog.h"
#include "quorra/QorSystem.h"
#include "quorra/display/Display.h"
#include "quorra/display/parameters/DisplayParameter.h"
#include "quorra/motor/GearHubType.h"
#include "quorra/motor/Motor.h"
#include "quorra/motor/parameters/MotorParameter.h"
#include "quorra/parameters/Writer.h"
#include "support/core/ShellFixture.h"
#include "support/quorra/CapturingConsole.h"
#include "support/quorra/SimulatedDisplay.h"
#include "support/quorra/SimulatedMotor.h"
#include "support/quorra/SimulatedQuorraBike.h"
#include "support/quorra/TestKeyStore.h"
#include "quorra/Challenge.h"
#include "quorra/QuorraKeys.h"
#include "utility/OutputConsole.h"

#include "support/utility/Eventually.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

namespace gantrel::test {
inline namespace config_page {

namespace gq = ::gantrel::quorra;
using basic::controllers::QorConfigurationDataController;
using core::auth::AuthRoles;
using core::settings::Settings;
using gq::ModuleState;
using gq::display::Display;
using gq::parameters::EnumValue;
using gq::parameters::Value;
using MP = gq::motor::parameters::MotorParameter;
using DP = gq::display::parameters::DisplayParameter;

class TestPage : public QorConfigurationDataController
{
public:
    // What the import's file chooser answers (none: cancelled).
    std::optional<QString> importChoice;
    std::optional<QString> chooseImportFile() override { return importChoice; }
    void attach(const std::shared_ptr<gq::QorSystem>& system, AuthRoles role, bool imperial)
    {
        if (system) {
            m_qorSystem = system;
            m_motor = system->getMotor();
            m_display = system->getDisplay();
        }
        m_role = role;
        m_bundle = core::ServiceGantrelApp::getCoreBundle();
        auto settings = std::make_shared<Settings>();
        settings->set_distance_units(imperial ? 1 : 0);
        m_settings = settings;
        m_distanceUnitSystem = imperial ? Settings::UNIT_SYSTEM::IMPERIAL : Settings::UNIT_SYSTEM::METRIC;
    }
};

// Puts a typed value into a simulated module's table, split into pieces as the tool splits it.
inline void setTyped(test::quorra::SimulatedQuorraModule& module, const gq::parameters::WritableParameter& p,
                     const Value& v)
{
    gq::parameters::Writer writer;
    writer.add(p, v);
    for (const auto& [piece, values] : *writer.pieces(p))
        module.setValue(piece->getId(), std::string(piece->getValueMask()),
                        std::vector<std::int64_t>(values.begin(), values.end()));
}

class QorConfigurationPageFixture : public ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        utility::OutputConsole::resetForTesting();
        utility::OutputConsole::init(m_console);
        gq::Challenge::global().resetForTesting();
        ASSERT_TRUE(test::quorra::TestKeyStore::install());
    }
    void TearDown() override
    {
        m_page.reset();
        delete m_view;
        m_system.reset();
        m_bike.reset();
        m_manager.reset();
        gq::Challenge::global().resetForTesting();
        gq::QuorraKeys::resetForTesting();
        utility::OutputConsole::resetForTesting();
        ShellFixture::TearDown();
    }

    // With `texts`, the view's keys are looked up in the core bundle first, as loading does.
    TestPage& open(AuthRoles role, bool imperial = false, bool texts = false)
    {
        m_page = std::make_shared<TestPage>();
        m_view = QorConfigurationDataController::buildView();
        if (texts)
            core::ViewLoader::resolveTexts(m_view, core::ServiceGantrelApp::getCoreBundle());
        m_page->attach(m_system, role, imperial);
        m_page->bindView(m_view);
        m_page->onLoad();
        m_page->onLayOut();
        m_view->resize(1300, 900);
        return *m_page;
    }

    // A bike whose motor and display hold a full configuration; the system is bound to it.
    void buildBike(double maxSpeed = 25.0, std::int32_t chainring = 36, double hubRatio = 0.0,
                   Display::ControlType control = Display::ControlType::MODE)
    {
        m_bike = std::make_unique<test::quorra::SimulatedQuorraBike>();
        auto& motor =
            m_bike->add<test::quorra::SimulatedMotor>(test::quorra::SimulatedMotor::Options{.fwVersion = m_motorFw});
        motor.setProductionData(QStringLiteral("1234567890123456"));
        auto& m = motor.module();
        auto i32 = [](std::int32_t v) { return Value{v}; };
        setTyped(m, MP::WHEEL_CIRCUMFERENCE, i32(2250));
        setTyped(m, MP::WHEEL_CIRCUMFERENCE_OEM, i32(2300));
        setTyped(m, MP::WHEEL_CIRCUMFERENCE_MAX_ADJUSTMENT, i32(5));
        setTyped(m, MP::BIKE_MAX_SPEED_OEM, Value{maxSpeed});
        setTyped(m, MP::BIKE_MAX_SPEED, Value{maxSpeed});
        setTyped(m, MP::MAX_MOTOR_RPM_NO_SPEED_SENSOR, i32(4000));
        for (const auto* p : {&MP::ENABLE_DIGITAL_LOCK, &MP::ENABLE_IOT, &MP::BATTERY_INSTALLED, &MP::LIGHT_INSTALLED,
                              &MP::LIGHT_DEFAULT_ON, &MP::ENABLE_GEAR_SENSOR})
            setTyped(m, *p, Value{true});
        setTyped(m, MP::ENABLE_OVERRUN, Value{true});
        const std::pair<const gq::parameters::WritableParameter*, std::int32_t> modes[] = {
            {&MP::MAX_POWER_AUVEL, 100},
            {&MP::MAX_POWER_MERREN, 200},
            {&MP::MAX_POWER_BRAXO, 300},
            {&MP::RAMP_UP_AUVEL, 10},
            {&MP::RAMP_UP_MERREN, 20},
            {&MP::RAMP_UP_BRAXO, 30},
            {&MP::SUPPORT_RELATION_WATT_AUVEL, 150},
            {&MP::SUPPORT_RELATION_WATT_MERREN, 250},
            {&MP::SUPPORT_RELATION_WATT_BRAXO, 350}};
        for (const auto& [p, v] : modes)
            setTyped(m, *p, i32(v));
        setTyped(m, MP::CHAIN_RING_MAX_GEAR, i32(chainring));
        setTyped(m, MP::CHAIN_RING_MIN_GEAR, i32(0));
        setTyped(m, MP::CASSETTE_MAX_GEAR, i32(42));
        setTyped(m, MP::CASSETTE_MIN_GEAR, i32(11));
        setTyped(m, MP::HUB_TYPE, Value{EnumValue::of(gq::motor::GearHubType::OTHER)});
        setTyped(m, MP::HUB_MAX_GEAR_RATIO, Value{hubRatio});
        setTyped(m, MP::HUB_MIN_GEAR_RATIO, Value{1.5});
        setTyped(m, MP::BIKE_MAX_GEAR_RATIO, Value{3.272});
        setTyped(m, MP::BIKE_MIN_GEAR_RATIO, Value{0.857});
        m_simMotor = &motor;

        auto& display = m_bike->add<test::quorra::SimulatedDisplay>(test::quorra::SimulatedDisplay::Options{});
        m_simDisplay = &display;
        setTyped(display.module(), DP::CONTROL_TYPE, Value{EnumValue::of(control)});
        setTyped(display.module(), DP::CONTROL_MAPPING, Value{EnumValue::of(Display::ControlMapping::FERROW)});
        setTyped(display.module(), DP::BLE_PASS_KEY, Value{std::int64_t{123456}});
        const auto* ant = DP::ANT_DEVICE_ID.getParams()[0];
        display.module().setValue(ant->getId(), std::string(ant->getValueMask()), {4711});

        m_manager = std::make_unique<connectivity::CANManager>(connectivity::CANManager::Dependencies{});
        m_system = std::make_shared<gq::QorSystem>(gq::QorSystem::Options{false, m_manager.get(), {}, {}});
        m_system->forceSetCANInterface(m_bike->toolEnd());
        ASSERT_TRUE(eventually(
            [&] { return m_system->getMotor()->isAppConnected() && m_system->getDisplay()->isAppConnected(); }));
    }

    QString text(const char* name) const { return m_page->control<QLineEdit>(name)->text(); }
    bool shown(const char* name) const
    {
        auto* w = m_view->findChild<QWidget*>(QLatin1String(name));
        return w && !w->isHidden();
    }
    // The boxes of the configuration grid in reading order.
    QStringList gridBoxes() const
    {
        auto* grid = m_page->control<QGridLayout>("configurationFieldsContainer");
        QStringList names;
        for (int r = 0; r < grid->rowCount(); ++r)
            for (int c = 0; c < 3; ++c)
                if (auto* item = grid->itemAtPosition(r, c); item && item->widget() && !item->widget()->isHidden())
                    names << item->widget()->objectName();
        return names;
    }

    std::shared_ptr<test::quorra::CapturingConsole> m_console = std::make_shared<test::quorra::CapturingConsole>();
    std::unique_ptr<test::quorra::SimulatedQuorraBike> m_bike;
    std::unique_ptr<connectivity::CANManager> m_manager;
    std::shared_ptr<gq::QorSystem> m_system;
    test::quorra::SimulatedMotor* m_simMotor = nullptr;
    test::quorra::SimulatedDisplay* m_simDisplay = nullptr;
    std::uint32_t m_motorFw = 0x02058001; // the simulated motor's firmware, set before buildBike
    std::shared_ptr<TestPage> m_page;
    QWidget* m_view = nullptr;
};

} // namespace config_page
} // namespace gantrel::test
