#include "quorra/iot/IoTDevice.h"

#include "quorra/iot/parameters/IoTParameter.h"

#include <memory>

namespace gantrel::quorra::iot {

namespace {

using parameters::IoTParameter;
using qp = ::gantrel::quorra::parameters::Parameters;
using ::gantrel::quorra::parameters::Value;

std::shared_ptr<qp> readSetOf(const ::gantrel::quorra::parameters::ReadableParameter &parameter)
{
    ::gantrel::quorra::parameters::Reader reader;
    reader.add(parameter);
    return std::make_shared<qp>(std::move(reader));
}

} // namespace

IoTDevice::IoTDevice(Key key)
    : QuorraModule(key, DeviceRole::IOT, IoTProperty::CONNECTIVITY(), IoTProperty::HEART_BEAT())
{
}

std::optional<std::int32_t> IoTDevice::getSoc() const
{
    const std::int64_t v = m_soc.load();
    return v == kNoSoc ? std::nullopt : std::optional<std::int32_t>(static_cast<std::int32_t>(v));
}

void IoTDevice::handleHeartBeat(const HeartBeat &heartBeat)
{
    QuorraModule::handleHeartBeat(heartBeat);
    // Reads are not serialised: a new one starts even while an earlier one still waits.
    if (isAppConnected())
        readParametersAsync(readSetOf(IoTParameter::SOC));
}

void IoTDevice::readEssentialParameters()
{
    readParametersAsync(readSetOf(IoTParameter::SERIAL_NUMBER));
}

void IoTDevice::handleParameters(qp &set)
{
    const Value serial = qp::getReadValue(set, &IoTParameter::SERIAL_NUMBER);
    if (const auto *text = std::get_if<QString>(&serial))
        setSerialNumber(*text);
    const Value soc = qp::getReadValue(set, &IoTParameter::SOC);
    if (const auto *n = std::get_if<std::int32_t>(&soc))
        m_soc = *n;
    dispatchProperty(IoTProperty::PARAMETERS(), set);
}

void IoTDevice::handleQorCANMessage(const QorCANMessage &) {}
void IoTDevice::handleStateChange(ModuleState, ModuleState) {}

} // namespace gantrel::quorra::iot
