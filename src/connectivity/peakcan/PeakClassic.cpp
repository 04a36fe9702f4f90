#include "connectivity/peakcan/PeakClassic.h"

#include <QString>

#include <algorithm>
#include <cstring>

namespace gantrel::connectivity::peakcan {

PeakClassic::PeakClassic(std::shared_ptr<PCANLibrary> library, PCANLibrary::Handle channel)
    : Peak(std::move(library), channel, CanConfig::CLASSIC)
{
    initialize(CanConfig::CLASSIC);
}

PeakClassic::~PeakClassic()
{
    disconnect();
}

utility::RepeatableCountDownLatch<bool>& PeakClassic::wakeLatch() const
{
    static utility::RepeatableCountDownLatch<bool> latch;
    return latch;
}

bool PeakClassic::initialize(CanConfig config)
{
    if (!supportsConfig(config))
        return false;
    if (m_connected || m_open)
        disconnect();
    return opened(m_library->initialize(m_channel, PCANLibrary::kBaud250K), config);
}

CANMsg PeakClassic::toRecord(const CANMessage& message)
{
    CANMsg record;
    const auto id = static_cast<std::uint32_t>(message.getId());
    record.ID = id;
    // Identifiers above 11 bits go out as extended frames.
    record.MSGTYPE = (message.isExtended() || id > 0x7FF) ? PCANLibrary::kMessageExtended : PCANLibrary::kMessageStandard;
    const auto data = message.getData();
    record.LEN = static_cast<std::uint8_t>(data.size());
    std::memcpy(record.DATA, data.data(), std::min<std::size_t>(data.size(), sizeof record.DATA));
    return record;
}

bool PeakClassic::writeImpl(const CANMessage& message)
{
    if (!m_connected || message.getLength() > 8)
        return false;
    {
        std::lock_guard lock(m_queueMutex);
        m_queue.push_back(toRecord(message));
    }
    wakeLatch().release();
    return true;
}

void PeakClassic::serviceChannel()
{
    for (;;) {
        CANMsg record;
        {
            std::lock_guard lock(m_queueMutex);
            if (m_queue.empty())
                break;
            record = m_queue.front();
            m_queue.pop_front();
        }
        const auto status = m_library->write(m_channel, record);
        if (status == PCANLibrary::kOk)
            dispatchOutgoing(CANMessage(static_cast<std::int32_t>(record.ID),
                                        std::span<const std::uint8_t>(record.DATA, std::min<int>(record.LEN, 8))));
        else
            debugError(QString("PCAN channel 0x%1: write failed, status 0x%2").arg(m_channel, 0, 16).arg(status, 0, 16));
    }
    for (;;) {
        CANMsg record;
        CANTimestamp timestamp;
        if (m_library->read(m_channel, record, timestamp) != PCANLibrary::kOk)
            break; // receive queue empty, or a bus status the next round looks at again
        if (auto message = fromRecord(record))
            dispatch(*message);
    }
}

std::optional<CANMessage> PeakClassic::fromRecord(const CANMsg& record)
{
    if (record.MSGTYPE & (PCANLibrary::kMessageStatus | PCANLibrary::kMessageErrorFrame | PCANLibrary::kMessageRtr))
        return std::nullopt;
    const std::uint32_t mask = (record.MSGTYPE & PCANLibrary::kMessageExtended) ? 0x1FFFFFFF : 0x7FF;
    return CANMessage(static_cast<std::int32_t>(record.ID & mask),
                      std::span<const std::uint8_t>(record.DATA, std::min<int>(record.LEN, 8)));
}

} // namespace gantrel::connectivity::peakcan
