#pragma once
// The bike's battery as the tool sees it: a Quorra module that decodes the battery's six
// broadcast frames into records, keeps the latest of each and publishes it under its key;
// reads the serial number and lock flag on every entry into application mode; holds the
// prepared deep-sleep write that the Quorra system's timer sends to keep the battery awake;
// restarts the battery (after a one-byte lead-in frame); and smooths the state of health.
//
// Threads: frames arrive on the interface's dispatcher threads, possibly two at a time; each
// record is replaced as a whole under a short lock, so readers on any thread see either the old
// or the new record. Reads block their caller (never the UI thread).
#include "quorra/QuorraModule.h"
#include "quorra/battery/BatteryCellType.h"
#include "quorra/battery/BatteryChargeHealth.h"
#include "quorra/battery/BatteryOutCurrents.h"
#include "quorra/battery/BatteryProperty.h"
#include "quorra/battery/BatteryStatus.h"
#include "quorra/battery/BatteryTemps.h"
#include "quorra/battery/BatteryVoltages.h"
#include "quorra/parameters/Parameters.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>

namespace gantrel::quorra::battery {

class Battery : public QuorraModule
{
public:
    // The production year and month a page derives from the serial-number text.
    struct BatteryProductionDate
    {
        std::int32_t year = 0;
        std::int32_t month = 0;
        friend bool operator==(const BatteryProductionDate &, const BatteryProductionDate &) = default;
    };

    // The lead-in frame sent before a restart command (no entry in the CAN-id table).
    static constexpr std::int32_t RestartLeadInId = 0x516;
    static constexpr std::uint8_t RestartLeadInData = 0x55;
    // The raw deep-sleep timeout the keep-alive writes.
    static constexpr std::int32_t DeepSleepTimeoutValue = 5;

    explicit Battery(Key key);

    // --- records ----------------------------------------------------------------------------
    BatteryVoltages getBatteryVoltages() const;
    BatteryOutCurrents getBatteryOutCurrents() const;
    BatteryChargeHealth getBatteryChargeHealth() const;
    BatteryStatus getBatteryStatus() const;
    BatteryTemps getBatteryTemps() const;
    // The battery's clock (ms since the epoch); the computer's time at construction until the
    // first date-time frame.
    std::int64_t getBatteryDateTime() const { return m_batteryDateTime.load(); }

    std::optional<BatteryCellType> getBatteryCellType() const;
    void setBatteryCellType(BatteryCellType type);
    std::optional<BatteryProductionDate> getBatteryProductionDate() const;
    void setBatteryProductionDate(const BatteryProductionDate &date);

    // --- operations -------------------------------------------------------------------------
    // The prepared write set: DEEP_SLEEP_TIMEOUT = 5 (authenticated). Never changes.
    const ::gantrel::quorra::parameters::Parameters &getDeepSleepParameters() const { return m_sleepTimeout; }
    // Writes the prepared set while APP_CONNECTED; false (nothing sent) otherwise or when a
    // frame could not be sent.
    bool resetSleepTimeout();
    // Reads SERIAL_NUMBER and LOCK in one batch and keeps the serial number; blocks.
    void readProductionData();
    // The same on a background task of the module; returns at once.
    void readProductionDataAsync();
    // In bootloader mode restarts the bootloader; otherwise sends the lead-in frame (when an
    // interface is bound) and then Go2BL or Restart. Waits for nothing.
    void restart(bool toBootloader);

    // The state of health to show for one received (82 to 99 are raised, others pass through).
    static std::int32_t getSOHSmoothValue(std::int32_t soh);

protected:
    void handleParameters(::gantrel::quorra::parameters::Parameters &parameters) override;
    void handleQorCANMessage(const QorCANMessage &message) override;
    void handleStateChange(ModuleState oldState, ModuleState newState) override;
    void readEssentialParameters() override;

private:
    const ::gantrel::quorra::parameters::Parameters m_sleepTimeout;

    mutable std::mutex m_recordMutex; // the records and the two page-set fields below
    BatteryVoltages m_batteryVoltages;
    BatteryOutCurrents m_batteryOutCurrents;
    BatteryChargeHealth m_batteryChargeHealth;
    BatteryStatus m_batteryStatus;
    BatteryTemps m_batteryTemps;
    std::optional<BatteryCellType> m_batteryCellType;
    std::optional<BatteryProductionDate> m_batteryProductionDate;
    std::atomic<std::int64_t> m_batteryDateTime;
};

} // namespace gantrel::quorra::battery
