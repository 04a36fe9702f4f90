#pragma once
// The bike's range extender as the tool sees it: a Quorra module with the battery's shape. It
// decodes its six broadcast frames and publishes them (only its clock is kept), reads its
// serial number when it comes up in application mode, and restarts on request (no lead-in
// frame, no keep-alive).
//
// Threads: frames arrive on the interface's dispatcher threads; the read runs on a background
// task of the module; restart runs on its caller's thread.
#include "quorra/QuorraModule.h"
#include "quorra/rangeextender/RangeExtenderProperty.h"

#include <atomic>
#include <cstdint>
#include <optional>

namespace gantrel::quorra::rangeextender {

class RangeExtender : public QuorraModule
{
public:
    explicit RangeExtender(Key key);

    // The range extender's clock (ms since the epoch); nothing before the first frame.
    std::optional<std::int64_t> getDateTime() const;

    // Reads SERIAL_NUMBER and LOCK in one batch and keeps the serial number; blocks.
    void readProductionData();
    void readProductionDataAsync();
    // In bootloader mode restarts the bootloader; otherwise executes Go2BL or Restart.
    void restart(bool toBootloader);

protected:
    void handleParameters(::gantrel::quorra::parameters::Parameters &parameters) override;
    void handleQorCANMessage(const QorCANMessage &message) override;
    void handleStateChange(ModuleState oldState, ModuleState newState) override;
    void readEssentialParameters() override;

private:
    static constexpr std::int64_t kNoTime = INT64_MIN;
    std::atomic<std::int64_t> m_dateTime{kNoTime};
};

} // namespace gantrel::quorra::rangeextender
