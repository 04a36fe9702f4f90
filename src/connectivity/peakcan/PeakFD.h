#pragma once

#include "connectivity/peakcan/Peak.h"

#include <deque>
#include <mutex>
#include <optional>
#include <string_view>

namespace gantrel::connectivity::peakcan {

// A PCAN-Basic channel opened for CAN FD with the bit timing of its bus configuration.
class PeakFD final : public Peak
{
public:
    static constexpr std::string_view kBitTimingClassic =
        "f_clock_mhz=80,nom_brp=20,nom_tseg1=12,nom_tseg2=3,nom_sjw=3,data_brp=2,data_tseg1=15,data_tseg2=4,"
        "data_sjw=4";
    static constexpr std::string_view kBitTimingFd =
        "f_clock_mhz=80,nom_brp=2,nom_tseg1=67,nom_tseg2=12,nom_sjw=6,data_brp=2,data_tseg1=16,data_tseg2=3,"
        "data_sjw=3";

    PeakFD(std::shared_ptr<PCANLibrary> library, PCANLibrary::Handle channel);
    ~PeakFD() override;

    bool initialize(CanConfig config) override;
    bool writeImpl(const CANMessage& message) override;
    bool supportsConfig(CanConfig config) const override
    {
        return config == CanConfig::CLASSIC || config == CanConfig::FD;
    }

    // The record queued for a frame: type 0 up to 8 bytes, FD with bit-rate switch above.
    static CANMsgFD toRecord(const CANMessage& message);
    // The message of a received record; nullopt for status, error and remote frames.
    static std::optional<CANMessage> fromRecord(const CANMsgFD& record);

private:
    void serviceChannel() override;
    utility::RepeatableCountDownLatch<bool>& wakeLatch() const override;

    std::mutex m_queueMutex;
    std::deque<CANMsgFD> m_queue;
};

} // namespace gantrel::connectivity::peakcan
