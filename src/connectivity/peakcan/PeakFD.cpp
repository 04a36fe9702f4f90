#include "connectivity/peakcan/PeakFD.h"

#include <QString>

#include <algorithm>
#include <cstring>

namespace gantrel::connectivity::peakcan {

PeakFD::PeakFD(std::shared_ptr<PCANLibrary> library, PCANLibrary::Handle channel)
    : Peak(std::move(library), channel, CanConfig::FD)
{
    initialize(CanConfig::FD);
}

PeakFD::~PeakFD()
{
    disconnect();
}

utility::RepeatableCountDownLatch<bool>& PeakFD::wakeLatch() const
{
    static utility::RepeatableCountDownLatch<bool> latch;
    return latch;
}

bool PeakFD::initialize(CanConfig config)
{
    if (!supportsConfig(config))
        return false;
    if (m_connected || m_open)
        disconnect();
    const std::string_view timing = config == CanConfig::FD ? kBitTimingFd : kBitTimingClassic;
    return opened(m_library->initializeFD(m_channel, std::string(timing)), config);
}

CANMsgFD PeakFD::toRecord(const CANMessage& message)
{
    CANMsgFD record;
    const auto id = static_cast<std::uint32_t>(message.getId());
    const auto data = message.getData();
    record.ID = id;
    record.MSGTYPE = data.size() > 8 ? (PCANLibrary::kMessageFd | PCANLibrary::kMessageBrs)
                                     : PCANLibrary::kMessageStandard;
    if (message.isExtended() || id > 0x7FF)
        record.MSGTYPE |= PCANLibrary::kMessageExtended;
    record.DLC = CANMsgFD::lengthToDLC(static_cast<int>(data.size()));
    std::memcpy(record.DATA, data.data(), std::min<std::size_t>(data.size(), sizeof record.DATA));
    return record;
}

bool PeakFD::writeImpl(const CANMessage& message)
{
    if (!m_connected || message.getLength() > 64)
        return false;
    {
        std::lock_guard lock(m_queueMutex);
        m_queue.push_back(toRecord(message));
    }
    wakeLatch().release();
    return true;
}

void PeakFD::serviceChannel()
{
    for (;;) {
        CANMsgFD record;
        {
            std::lock_guard lock(m_queueMutex);
            if (m_queue.empty())
                break;
            record = m_queue.front();
            m_queue.pop_front();
        }
        const auto status = m_library->writeFD(m_channel, record);
        if (status == PCANLibrary::kOk)
            dispatchOutgoing(CANMessage(static_cast<std::int32_t>(record.ID & 0x1FFFFFFF),
                                        std::span<const std::uint8_t>(record.DATA, CANMsgFD::dlcToLength(record.DLC))));
        else
            debugError(QString("PCAN channel 0x%1: write failed, status 0x%2").arg(m_channel, 0, 16).arg(status, 0, 16));
    }
    for (;;) {
        CANMsgFD record;
        std::uint64_t timestamp = 0;
        if (m_library->readFD(m_channel, record, timestamp) != PCANLibrary::kOk)
            break;
        if (auto message = fromRecord(record))
            dispatch(*message);
    }
}

std::optional<CANMessage> PeakFD::fromRecord(const CANMsgFD& record)
{
    if (record.MSGTYPE & (PCANLibrary::kMessageStatus | PCANLibrary::kMessageErrorFrame | PCANLibrary::kMessageRtr))
        return std::nullopt;
    const std::uint32_t mask = (record.MSGTYPE & PCANLibrary::kMessageExtended) ? 0x1FFFFFFF : 0x7FF;
    return CANMessage(static_cast<std::int32_t>(record.ID & mask),
                      std::span<const std::uint8_t>(record.DATA, CANMsgFD::dlcToLength(record.DLC)));
}

} // namespace gantrel::connectivity::peakcan
