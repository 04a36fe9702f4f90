#include "basic/controllers/quorra/QorConfigurationReading.h"

// The page's header shows its dialogs: their type comes first.
#include "core/helpers/ui/MaterialDialog.h"

#include "basic/controllers/quorra/QorConfigurationDataController.h"
#include "quorra/display/Display.h"
#include "quorra/display/parameters/DisplayParameter.h"
#include "quorra/motor/GearHubType.h"
#include "quorra/motor/Motor.h"
#include "quorra/motor/parameters/MotorParameter.h"
#include "quorra/parameters/Parameters.h"
#include "utility/OutputConsole.h"
#include "utility/TextForms.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>

#include <cmath>
#include <exception>

namespace gantrel::basic::controllers {

using quorra::ModuleState;
using quorra::display::Display;
using quorra::parameters::Parameters;
using quorra::parameters::Value;
using MP = quorra::motor::parameters::MotorParameter;
using DP = quorra::display::parameters::DisplayParameter;
using SupportSetting = core::helpers::riding_behaviour::QorSupportSetting;

// Names specific to this file: it compiles in unity batches with other sources.
namespace {

void printReadError(const QString& text)
{
    if (auto console = utility::OutputConsole::instance())
        console->printError(text);
}

std::optional<std::int64_t> configInteger(const Value& v)
{
    return std::visit(
        [](const auto& x) -> std::optional<std::int64_t> {
            using X = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<X, bool>)
                return std::nullopt;
            else if constexpr (std::is_integral_v<X>)
                return static_cast<std::int64_t>(x);
            else if constexpr (std::is_floating_point_v<X>)
                return static_cast<std::int64_t>(std::llround(x));
            else
                return std::nullopt;
        },
        v);
}

std::optional<double> configReal(const Value& v)
{
    return std::visit(
        [](const auto& x) -> std::optional<double> {
            using X = std::decay_t<decltype(x)>;
            if constexpr (std::is_arithmetic_v<X> && !std::is_same_v<X, bool>)
                return static_cast<double>(x);
            else
                return std::nullopt;
        },
        v);
}

std::optional<bool> configBool(const Value& v)
{
    if (const bool* b = std::get_if<bool>(&v))
        return *b;
    return std::nullopt;
}

template <class E>
std::optional<E> configEnum(const Value& v)
{
    if (const auto* e = std::get_if<quorra::parameters::EnumValue>(&v))
        return e->as<E>();
    return std::nullopt;
}

Value configValue(const Parameters& set, const quorra::parameters::ReadableParameter& p)
{
    return Parameters::getReadValue(set, &p);
}

// Reads the set on the shared pool; a complete read goes to `done` on the page's thread,
// anything else becomes the console line.
template <class Done, class Failed>
void startConfigurationRead(const std::shared_ptr<quorra::QuorraModule>& module, Parameters set, const QString& errorText,
                            QPointer<QorConfigurationDataController> page, Done done, Failed failed)
{
    auto reportFailure = [page, failed] {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [page, failed] {
                if (page)
                    failed(*page);
            },
            Qt::QueuedConnection);
    };
    auto shared = std::make_shared<Parameters>(std::move(set));
    // The module's own task threads: they end before the module does, so the raw pointer holds.
    quorra::QuorraModule* raw = module.get();
    const bool started = raw->runTask([raw, shared, errorText, page, done, reportFailure] {
        bool ok = false;
        QString error;
        bool failedWithError = false;
        try {
            ok = raw->readParameters(*shared);
        } catch (const std::exception& e) {
            failedWithError = true;
            error = QString::fromUtf8(e.what());
            if (error.isEmpty())
                error = QStringLiteral("null");
        } catch (...) {
            failedWithError = true;
            error = QStringLiteral("null");
        }
        if (ok) {
            // Posted to the application object: the page may be gone by now, which the
            // guarded pointer tells on the UI thread.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [page, shared, done] {
                    if (page)
                        done(*page, *shared);
                },
                Qt::QueuedConnection);
            return;
        }
        printReadError(failedWithError ? errorText + QStringLiteral(": ") + error : errorText);
        reportFailure();
    });
    if (!started) {
        printReadError(errorText);
        reportFailure();
    }
}

} // namespace

void QorConfigurationReading::readMotorConfiguration(QorConfigurationDataController& owner)
{
    if (!owner.m_motor || owner.m_motor->getState() != ModuleState::APP_CONNECTED)
        return;
    ++owner.m_readsPending;
    startConfigurationRead(
        owner.m_motor, Parameters(owner.generateMotorParametersToRead()),
        QStringLiteral("Error reading motor parameters"), QPointer<QorConfigurationDataController>(&owner),
        [](QorConfigurationDataController& page, const Parameters& set) {
            --page.m_readsPending;
            page.updateMotorParameters(*set.getReader());
        },
        [](QorConfigurationDataController& page) {
            --page.m_readsPending;
            page.setSupportValuesUnknown(true);
        });
}

void QorConfigurationReading::readRemoteConfiguration(QorConfigurationDataController& owner)
{
    if (!owner.m_display || owner.m_display->getState() != ModuleState::APP_CONNECTED)
        return;
    ++owner.m_readsPending;
    startConfigurationRead(
        owner.m_display, Parameters(owner.generateDisplayParametersToRead()),
        QStringLiteral("Error reading display parameters"), QPointer<QorConfigurationDataController>(&owner),
        [](QorConfigurationDataController& page, const Parameters& set) {
            --page.m_readsPending;
            page.resetRemoteView();
            page.updateRemoteParameters(*set.getReader());
        },
        [](QorConfigurationDataController& page) { --page.m_readsPending; });
}

void QorConfigurationReading::updateMotorParameters(QorConfigurationDataController& page,
                                                    const quorra::parameters::Reader& reader)
{
    const Parameters set(reader);
    auto setInt = [&](const auto& p, const char* name) {
        if (auto v = configInteger(configValue(set, p)))
            if (auto* f = page.field(name))
                f->setText(QString::number(*v));
    };
    auto setSpeed = [&](const auto& p, const char* name) {
        if (auto v = configReal(configValue(set, p)))
            if (auto* f = page.field(name))
                f->setText(page.speedText(*v));
    };
    auto setToggle = [&](const auto& p, const char* name) {
        if (auto v = configBool(configValue(set, p)))
            if (auto* c = page.toggle(name))
                c->setChecked(*v);
    };
    auto setTeeth = [&](const auto& p, const char* name) {
        if (auto v = configInteger(configValue(set, p)))
            if (auto* f = page.field(name))
                f->setText(*v < 1 ? QString() : QString::number(*v));
    };
    auto setRatio = [&](const auto& p, const char* name) {
        if (auto v = configReal(configValue(set, p)))
            if (auto* f = page.field(name))
                f->setText(*v > 0 ? utility::TextForms::doubleText(*v) : QString());
    };

    setInt(MP::WHEEL_CIRCUMFERENCE_MAX_ADJUSTMENT, "txtFldWheelCircumferenceMaxAdjustment");
    setInt(MP::WHEEL_CIRCUMFERENCE_OEM, "txtFldWheelCircumferenceOEM");
    setInt(MP::WHEEL_CIRCUMFERENCE, "txtFldWheelCircumference");
    setSpeed(MP::BIKE_MAX_SPEED_OEM, "txtFldBikeMaxSpeedOEM");
    setSpeed(MP::BIKE_MAX_SPEED, "txtFldBikeMaxSpeed");
    setInt(MP::MAX_MOTOR_RPM_NO_SPEED_SENSOR, "txtFldMaxMotorRPMNoSS");
    setToggle(MP::ENABLE_IOT, "chkbxIoTEnabled");
    setToggle(MP::ENABLE_GEAR_SENSOR, "chkbxGearSensorEnabled");
    setToggle(MP::LIGHT_INSTALLED, "chkbxLightInstalled");
    setToggle(MP::BATTERY_INSTALLED, "chkbxBatteryModeEnabled");
    setToggle(MP::ENABLE_DIGITAL_LOCK, "chkbxDigitalLockEnabled");
    setToggle(MP::LIGHT_DEFAULT_ON, "chkbxLightsOn");
    page.m_isKickOverrunChangedDynamically = true;
    setToggle(MP::ENABLE_OVERRUN, "chkbxOverrunEnabled");
    page.m_isKickOverrunChangedDynamically = false;
    setTeeth(MP::CHAIN_RING_MAX_GEAR, "txtFldChainring1");
    setTeeth(MP::CHAIN_RING_MIN_GEAR, "txtFldChainring2");
    setTeeth(MP::CASSETTE_MAX_GEAR, "txtFldCassette1");
    setTeeth(MP::CASSETTE_MIN_GEAR, "txtFldCassette2");
    if (auto hub = configEnum<quorra::motor::GearHubType>(configValue(set, MP::HUB_TYPE)))
        if (auto* combo = page.control<QComboBox>("hubGearTypeComboBox"))
            combo->setCurrentIndex(combo->findData(static_cast<int>(*hub)));
    setRatio(MP::HUB_MAX_GEAR_RATIO, "txtFldHubGearRatio1");
    setRatio(MP::HUB_MIN_GEAR_RATIO, "txtFldHubGearRatio2");

    // The profile takes the nine mode values only when all are there.
    const quorra::parameters::ReadableParameter* modes[3][3] = {
        {&MP::MAX_POWER_AUVEL, &MP::SUPPORT_RELATION_WATT_AUVEL, &MP::RAMP_UP_AUVEL},
        {&MP::MAX_POWER_MERREN, &MP::SUPPORT_RELATION_WATT_MERREN, &MP::RAMP_UP_MERREN},
        {&MP::MAX_POWER_BRAXO, &MP::SUPPORT_RELATION_WATT_BRAXO, &MP::RAMP_UP_BRAXO}};
    std::int64_t values[3][3] = {};
    bool all = true;
    for (int m = 0; m < 3 && all; ++m)
        for (int k = 0; k < 3 && all; ++k) {
            const auto v = configInteger(Parameters::getReadValue(set, modes[m][k]));
            all = v.has_value();
            if (all)
                values[m][k] = *v;
        }
    if (all) {
        auto& settings = page.m_powerProfile->getSettings();
        if (!settings)
            settings.emplace();
        for (int m = 0; m < 3; ++m) {
            const auto mode = SupportSetting::kModes[m];
            auto it = settings->find(mode);
            if (it == settings->end())
                it = settings
                         ->emplace(mode, SupportSetting(static_cast<std::int32_t>(values[m][0]),
                                                        static_cast<std::int32_t>(values[m][1]),
                                                        static_cast<std::int32_t>(values[m][2])))
                         .first;
            it->second.setMaxPower(static_cast<std::int32_t>(values[m][0]));
            it->second.setSupportFactor(static_cast<std::int32_t>(values[m][1]));
            it->second.setRampUp(static_cast<std::int32_t>(values[m][2]));
        }
        page.setMotorPowerSliders();
    }
    page.setSupportValuesUnknown(!all);
    for (const char* n : {"btnSave", "btnLoad"})
        if (auto* b = page.control<QPushButton>(n))
            b->setEnabled(true);
}

void QorConfigurationReading::updateRemoteParameters(QorConfigurationDataController& page,
                                                     const quorra::parameters::Reader& reader)
{
    const Parameters set(reader);
    auto type = configEnum<Display::ControlType>(configValue(set, DP::CONTROL_TYPE));
    if (type) {
        if (*type == Display::ControlType::RING_DIGITAL)
            type = Display::ControlType::RING;
        if (auto* combo = page.control<QComboBox>("remoteControlTypeComboBox")) {
            page.m_isControlTypeChangedDynamically = true;
            combo->setCurrentIndex(combo->findData(static_cast<int>(*type)));
            page.m_isControlTypeChangedDynamically = false;
        }
        // The combo may already have shown that type, so the layout box is set here as well.
        if (auto* box = page.control<QWidget>("remoteControlLayoutBox"))
            box->setVisible(*type != Display::ControlType::ROAD && *type != Display::ControlType::ROAD_NEW);
        if (*type != Display::ControlType::ROAD && *type != Display::ControlType::ROAD_NEW)
            if (auto mapping = configEnum<Display::ControlMapping>(configValue(set, DP::CONTROL_MAPPING)))
                if (auto* combo = page.control<QComboBox>("remoteControlLayoutComboBox"))
                    combo->setCurrentIndex(combo->findData(static_cast<int>(*mapping)));
    }
    if (auto v = configInteger(configValue(set, DP::BLE_PASS_KEY)))
        if (auto* f = page.field("txtFldBleBondigKey"))
            f->setText(QString::number(*v));
    if (auto v = configInteger(configValue(set, DP::ANT_DEVICE_ID)))
        if (auto* f = page.field("txtFldANTDeviceID"))
            f->setText(QString::number(*v));
}

} // namespace gantrel::basic::controllers
