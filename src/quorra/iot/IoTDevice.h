#pragma once
// The bike's IoT module as the tool sees it: a Quorra module that keeps its serial number (read
// on every entry into application mode, or when a page asks) and its state of charge, read
// afresh with every heart-beat while it runs its application.
//
// Threads: heart-beats arrive on the interface's dispatcher threads; every read runs on a
// background task of its own, so several state-of-charge reads may be in flight at once; the
// kept values are replaced as a whole and may be read from any thread.
#include "quorra/QuorraModule.h"
#include "quorra/iot/IoTProperty.h"

#include <atomic>
#include <cstdint>
#include <optional>

namespace gantrel::quorra::iot {

class IoTDevice : public QuorraModule
{
public:
    explicit IoTDevice(Key key);

    // The state of charge last read (as read); nothing before the first completed read.
    std::optional<std::int32_t> getSoc() const;

    // Starts a read of the serial number on a background task and returns at once.
    void readEssentialParameters() override;
    // The base's handling, then, while APP_CONNECTED, a background read of the state of charge.
    void handleHeartBeat(const HeartBeat &heartBeat) override;

protected:
    void handleParameters(::gantrel::quorra::parameters::Parameters &parameters) override;
    void handleQorCANMessage(const QorCANMessage &message) override;
    void handleStateChange(ModuleState oldState, ModuleState newState) override;

private:
    static constexpr std::int64_t kNoSoc = -1;
    std::atomic<std::int64_t> m_soc{kNoSoc};
};

} // namespace gantrel::quorra::iot
