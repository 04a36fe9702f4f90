#include "quorra/display/Display.h"

#include "quorra/display/DisplayErrors.h"
#include "quorra/display/DisplayProperty.h"
#include "quorra/display/DisplayStatus.h"
#include "quorra/display/NordicBootloader.h"
#include "quorra/display/parameters/DisplayParam.h"
#include "quorra/display/parameters/DisplayParameter.h"
#include "quorra/display/parameters/DisplayParameters.h"
#include "utility/ProgressNotifier.h"

#include <algorithm>

namespace gantrel::quorra::display {

namespace {

using parameters::DisplayParam;
using parameters::DisplayParameter;
using parameters::DisplayParameters;
using qp = ::gantrel::quorra::parameters::Parameters;
using ::gantrel::quorra::parameters::EnumValue;
using ::gantrel::quorra::parameters::Value;

// Lower case by the locale-independent rules, without the codes up to 0x20 at both ends.
QString normalised(const QString &text)
{
    const QString lower = text.toLower();
    qsizetype begin = 0;
    qsizetype end = lower.size();
    while (begin < end && lower[begin].unicode() <= 0x20)
        ++begin;
    while (end > begin && lower[end - 1].unicode() <= 0x20)
        --end;
    return lower.mid(begin, end - begin);
}

bool containsAny(const QString &text, std::initializer_list<const char *> words)
{
    return std::any_of(words.begin(), words.end(), [&](const char *w) { return text.contains(QLatin1String(w)); });
}

// The digital ring remote, also as its row text reads ("orrincontrol(d)").
const std::initializer_list<const char *> kDigitalWords{"ringd", "ring(d", "digital", "orrind", "orrin(d", "control(d"};

template <typename E>
std::optional<E> enumOf(const Value &value)
{
    if (const auto *ev = std::get_if<EnumValue>(&value))
        return ev->as<E>();
    return std::nullopt;
}

} // namespace

// --- remote tables --------------------------------------------------------------------------

Display::ControlType Display::ControlTypes::of(const std::optional<QString> &text)
{
    if (!text)
        return ControlType::NA;
    const QString t = normalised(*text).remove(QLatin1Char(' '));
    // The remotes' names ("Stavel", "Orrin", "Pivra", as in the row texts and the
    // configuration files) count as their key words beside "road", "ring" and "mode".
    if (containsAny(t, {"road", "stavel"}))
        return containsAny(t, {"new", "v2", "z480"}) ? ControlType::ROAD_NEW : ControlType::ROAD;
    if (containsAny(t, {"ring", "orrin"}))
        return containsAny(t, kDigitalWords) ? ControlType::RING_DIGITAL : ControlType::RING;
    if (containsAny(t, {"mode", "pivra"}))
        return ControlType::MODE;
    return ControlType::NA;
}

QString Display::ControlTypes::toString(ControlType type)
{
    static constexpr std::array<const char *, 6> texts{
        "N/A", "Orrin Control", "Stavel Control V1", "Orrin Control(D)", "Pivra Control", "Stavel Control V2"};
    return QString::fromLatin1(texts[static_cast<std::size_t>(type) % texts.size()]);
}

Display::ControlMapping Display::ControlMappings::of(const std::optional<QString> &text)
{
    if (!text)
        return ControlMapping::NA;
    const QString t = normalised(*text);
    if (t.contains(QLatin1String("mountainbike")))
        return ControlMapping::FERROW;
    if (t.contains(QLatin1String("urban")))
        return ControlMapping::URBAN;
    return ControlMapping::NA;
}

QString Display::ControlMappings::toString(ControlMapping mapping)
{
    static constexpr std::array<const char *, 3> texts{"N/A", "Urban", "Mountainbike"};
    return QString::fromLatin1(texts[static_cast<std::size_t>(mapping) % texts.size()]);
}

// --- module ---------------------------------------------------------------------------------

Display::Display(Key key)
    : QuorraModule(key, DeviceRole::DISPLAY, DisplayProperty::CONNECTIVITY(), DisplayProperty::HEART_BEAT(),
                   DisplayProperty::STATUS())
{
}

std::shared_ptr<const DisplayStatus> Display::getDisplayStatus() const
{
    std::lock_guard lock(m_recordMutex);
    return m_displayStatus;
}

std::optional<Display::ControlType> Display::getControlType() const
{
    std::lock_guard lock(m_recordMutex);
    return m_controlType;
}

std::optional<Display::ControlMapping> Display::getControlMapping() const
{
    std::lock_guard lock(m_recordMutex);
    return m_controlMapping;
}

void Display::handleQorCANMessage(const QorCANMessage &message)
{
    const auto payload = message.payload();
    switch (message.canId()) {
    case CANID::DispStatus: {
        const auto status = DisplayStatus::decode(payload, static_cast<std::int64_t>(getRawFWVersion()));
        if (!status) {
            debugWarning(QStringLiteral("Display: dropped a short frame DispStatus"));
            return;
        }
        auto record = std::make_shared<const DisplayStatus>(*status);
        {
            std::lock_guard lock(m_recordMutex);
            m_displayStatus = record;
        }
        dispatchProperty(DisplayProperty::STATUS(), *record);
        break;
    }
    case CANID::DispErrFlags: {
        const std::optional<ModuleType> type = isAppConnected() ? getType() : std::nullopt;
        dispatchProperty(DisplayProperty::ERRORS(), DisplayErrors(payload, type));
        break;
    }
    default:
        break;
    }
}

void Display::handleParameters(qp &set)
{
    const Value serial = qp::getReadValue(set, &DisplayParameter::SERIAL_NUMBER);
    if (const auto *text = std::get_if<QString>(&serial))
        setSerialNumber(*text);
    const auto type = enumOf<ControlType>(qp::getReadValue(set, &DisplayParameter::CONTROL_TYPE));
    const auto mapping = enumOf<ControlMapping>(qp::getReadValue(set, &DisplayParameter::CONTROL_MAPPING));
    {
        std::lock_guard lock(m_recordMutex);
        if (type)
            m_controlType = type;
        if (mapping)
            m_controlMapping = mapping;
    }
    dispatchProperty(DisplayProperty::PARAMETERS(), set);
}

void Display::handleStateChange(ModuleState, ModuleState newState)
{
    if (newState != ModuleState::APP_CONNECTED)
        return;
    // In its application the display is no longer in its bootloader: what the DFU client
    // learned is stale, and the remote may have been changed meanwhile.
    if (auto *dfu = getDfuBootloader())
        dfu->resetBootloaderInfo();
    std::lock_guard lock(m_recordMutex);
    m_controlType.reset();
    m_controlMapping.reset();
}

void Display::readEssentialParameters()
{
    // Already on a background task of the module: read here.
    readProductionData();
}

void Display::readProductionData()
{
    ::gantrel::quorra::parameters::Reader reader;
    reader.add({&DisplayParameter::SERIAL_NUMBER, &DisplayParameter::CONTROL_TYPE});
    if (DisplayParameters::supportsPivraControlAndLayout(static_cast<std::int64_t>(getRawFWVersion())))
        reader.add(DisplayParameter::CONTROL_MAPPING);

    if (getType() == ModuleType::GLIMRA_HUB && getHWVersion() < FixedHardwareVersion) {
        const auto serial = readParameter(DisplayParam::DispPcbSerial1);
        if (serial && !serial->empty()
            && std::find(BoardsWithFixedHardwareVersion.begin(), BoardsWithFixedHardwareVersion.end(), serial->first())
                   != BoardsWithFixedHardwareVersion.end())
            writeParameter(DisplayParam::DispHWVer, {FixedHardwareVersion});
    }

    qp set(std::move(reader));
    readParameters(set); // a complete batch reaches handleParameters
}

void Display::restart(bool toBootloader)
{
    if (isAppConnected()) {
        executeParameter(toBootloader ? DisplayParam::Go2BL : DisplayParam::Restart, {0});
        return;
    }
    if (isBootloaderConnected())
        restartBootloader();
}

bool Display::isBootloaderConnected()
{
    auto *dfu = getDfuBootloader();
    if (dfu == nullptr)
        return false;
    const bool connected = dfu->isConnected();
    if (connected && getRawFWVersion() != static_cast<std::uint64_t>(dfu->getBootloaderVersion()))
        updateConnected();
    return connected;
}

std::optional<std::uint64_t> Display::getBootloaderFWVersion() const
{
    auto *dfu = getDfuBootloader();
    if (dfu == nullptr || !dfu->isConnected())
        return std::nullopt;
    return static_cast<std::uint64_t>(dfu->getBootloaderVersion());
}

bool Display::flashFirmware(std::span<const std::uint8_t> firmware, std::span<const std::uint8_t> initPacket,
                            utility::ProgressNotifier &notifier)
{
    auto *dfu = getDfuBootloader();
    const bool result = dfu != nullptr && dfu->flashFirmware(firmware, initPacket, notifier);
    if (!result && dfu != nullptr)
        dfu->abort();
    notifier.updateFinished(result);
    return result;
}

} // namespace gantrel::quorra::display
