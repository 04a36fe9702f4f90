#include "quorra/rangeextender/RangeExtender.h"

#include "quorra/rangeextender/parameters/RangeExtenderParam.h"
#include "quorra/rangeextender/parameters/RangeExtenderParameter.h"

namespace gantrel::quorra::rangeextender {

namespace {

using parameters::RangeExtenderParam;
using parameters::RangeExtenderParameter;
using qp = ::gantrel::quorra::parameters::Parameters;
using ::gantrel::quorra::parameters::Value;

} // namespace

RangeExtender::RangeExtender(Key key)
    : QuorraModule(key, DeviceRole::RANGE_EXTENDER, RangeExtenderProperty::CONNECTIVITY(),
                   RangeExtenderProperty::HEART_BEAT(), RangeExtenderProperty::DATETIME())
{
}

std::optional<std::int64_t> RangeExtender::getDateTime() const
{
    const std::int64_t t = m_dateTime.load();
    return t == kNoTime ? std::nullopt : std::optional<std::int64_t>(t);
}

void RangeExtender::handleQorCANMessage(const QorCANMessage &message)
{
    const auto payload = message.payload();
    const auto publish = [&](auto decoded, auto &key) {
        if (!decoded) {
            debugWarning(QStringLiteral("Range extender: dropped a short frame ")
                         + QorCANMessage::toString(message.canId()));
            return;
        }
        dispatchProperty(key, *decoded);
    };
    switch (message.canId()) {
    case CANID::RangeExtDateTime: {
        if (payload.size() < 4) {
            debugWarning(QStringLiteral("Range extender: dropped a short frame RangeExtDateTime"));
            break;
        }
        const std::uint32_t seconds = static_cast<std::uint32_t>(payload[0])
                                      | (static_cast<std::uint32_t>(payload[1]) << 8)
                                      | (static_cast<std::uint32_t>(payload[2]) << 16)
                                      | (static_cast<std::uint32_t>(payload[3]) << 24);
        const std::int64_t ms = static_cast<std::int64_t>(seconds) * 1000;
        m_dateTime = ms;
        dispatchProperty(RangeExtenderProperty::DATETIME(), ms);
        break;
    }
    case CANID::RangeExtStatus:
        publish(RangeExtenderStatus::decode(payload, getType()), RangeExtenderProperty::STATUS());
        break;
    case CANID::RangeExtChargeHealth:
        publish(RangeExtenderChargeHealth::decode(payload), RangeExtenderProperty::CHARGE_HEALTH());
        break;
    case CANID::RangeExtTemps:
        publish(RangeExtenderTemps::decode(payload), RangeExtenderProperty::TEMPERATURES());
        break;
    case CANID::RangeExtOutCurrents:
        publish(RangeExtenderOutCurrents::decode(payload), RangeExtenderProperty::OUT_CURRENTS());
        break;
    case CANID::RangeExtVoltages:
        publish(RangeExtenderVoltages::decode(payload), RangeExtenderProperty::VOLTAGES());
        break;
    default:
        break;
    }
}

void RangeExtender::handleParameters(qp &) {}

void RangeExtender::handleStateChange(ModuleState, ModuleState) {}

void RangeExtender::readEssentialParameters()
{
    // Already on a background task of the module: read here.
    readProductionData();
}

void RangeExtender::readProductionData()
{
    ::gantrel::quorra::parameters::Reader reader;
    reader.add({&RangeExtenderParameter::SERIAL_NUMBER, &RangeExtenderParameter::LOCK});
    qp set(std::move(reader));
    if (!readParameters(set))
        return;
    // The read value, or none when a piece of it did not give one.
    const Value serial = qp::getReadValue(set, &RangeExtenderParameter::SERIAL_NUMBER);
    const auto *text = std::get_if<QString>(&serial);
    setSerialNumber(text ? std::optional<QString>(*text) : std::nullopt);
}

void RangeExtender::readProductionDataAsync()
{
    runTask([this] { readProductionData(); });
}

void RangeExtender::restart(bool toBootloader)
{
    if (isBootloaderMode()) {
        restartBootloader();
        return;
    }
    executeParameter(toBootloader ? RangeExtenderParam::Go2BL : RangeExtenderParam::Restart, {0});
}

} // namespace gantrel::quorra::rangeextender
