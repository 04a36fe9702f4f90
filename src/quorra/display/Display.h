#pragma once
// The bike's display, the hub that carries the handlebar remote: a Quorra module that decodes
// its status and error-flag frames and publishes them, keeps the serial number, remote type and
// control layout last read from it (read again on every entry into application mode, where
// three early GLIMRA_HUB boards also get their stored hardware version set to 8), restarts
// through its own commands in application mode and by aborting the DFU transfer in bootloader
// mode, and is flashed over its serial DFU bootloader, which also tells the bootloader state
// (the display's bootloader sends no heart-beat).
//
// Also the display's two remote tables: the remote type attached (ControlType) and the control
// layout set in the display (ControlMapping), with their ids, texts and text parsers.
//
// Threads: frames arrive on the interface's dispatcher threads; the status record and the two
// remote fields are replaced as a whole under a short lock, so any thread reads either the old
// or the new value. Reads, restart, bootloader queries and flashing block their caller (worker
// threads only, never the UI thread).
#include "quorra/QuorraModule.h"

#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>

namespace gantrel::utility {
class ProgressNotifier;
}

namespace gantrel::quorra::display {

class DisplayStatus;

class Display : public QuorraModule
{
public:
    // The handlebar remote types, in declaration order.
    enum class ControlType { NA, RING, ROAD, RING_DIGITAL, MODE, ROAD_NEW };
    // The control layouts, in declaration order.
    enum class ControlMapping { NA, URBAN, FERROW };

    // Ids, texts and parsers of the remote types: NA -1 "N/A", RING 0 "Orrin Control", ROAD 1
    // "Stavel Control V1", RING_DIGITAL 2 "Orrin Control(D)", MODE 3 "Pivra Control", ROAD_NEW 4
    // "Stavel Control V2".
    class ControlTypes
    {
    public:
        ControlTypes() = delete;
        static constexpr std::array<ControlType, 6> Values{ControlType::NA,   ControlType::RING,
                                                           ControlType::ROAD, ControlType::RING_DIGITAL,
                                                           ControlType::MODE, ControlType::ROAD_NEW};
        static constexpr std::int32_t id(ControlType type) { return static_cast<std::int32_t>(type) - 1; }
        // The code of the status frame and of the CONTROL_TYPE parameter: 0 to 4, anything else NA.
        static constexpr ControlType fromCode(std::int32_t code)
        {
            return code >= 0 && code <= 4 ? static_cast<ControlType>(code + 1) : ControlType::NA;
        }
        // From a text, case and spaces aside: the row texts, the configuration file's values
        // ("orrin_control", "stavel_control", "stavel_control_new", "pivra_control") and the
        // key words "road", "ring" and "mode" all read back; no text or no match gives NA.
        static ControlType of(const std::optional<QString> &text);
        static QString toString(ControlType type);
    };

    // Ids, texts and parsers of the control layouts: NA -1 "N/A", URBAN 0 "Urban", FERROW 1
    // "Mountainbike".
    class ControlMappings
    {
    public:
        ControlMappings() = delete;
        static constexpr std::array<ControlMapping, 3> Values{ControlMapping::NA, ControlMapping::URBAN,
                                                              ControlMapping::FERROW};
        static constexpr std::int32_t id(ControlMapping mapping) { return static_cast<std::int32_t>(mapping) - 1; }
        // The row with that id; NA for any other id.
        static constexpr ControlMapping of(std::int32_t id)
        {
            return id >= 0 && id <= 1 ? static_cast<ControlMapping>(id + 1) : ControlMapping::NA;
        }
        // FERROW for a text holding "mountainbike", else URBAN for "urban" (case and the blanks
        // around it aside; inner spaces count), else NA.
        static ControlMapping of(const std::optional<QString> &text);
        static QString toString(ControlMapping mapping);
    };

    // The three GLIMRA_HUB boards (first PCB serial group) whose stored hardware version is set
    // to this value on connection while their heart-beat reports less.
    static constexpr int FixedHardwareVersion = 8;
    static constexpr std::array<std::int32_t, 3> BoardsWithFixedHardwareVersion{7336, 7569, 7574};

    explicit Display(Key key);

    // --- records ----------------------------------------------------------------------------
    // The last status frame; nullptr until the first.
    std::shared_ptr<const DisplayStatus> getDisplayStatus() const;
    // Last read from the display; none until read after the latest entry into application mode.
    std::optional<ControlType> getControlType() const;
    std::optional<ControlMapping> getControlMapping() const;

    // --- operations -------------------------------------------------------------------------
    // Reads the serial number, the control type and (from firmware 2.0-RC1 on) the control
    // mapping in one batch, first fixing the stored hardware version of the boards above; blocks.
    void readProductionData();
    // In application mode executes Go2BL (true) or Restart (false); otherwise, when the DFU
    // bootloader is reachable, sends it the abort request; otherwise nothing. Waits for nothing.
    void restart(bool toBootloader);
    // Whether the DFU bootloader is reachable; when it is and its version is not yet the
    // module's, the connection state is brought up to date at once.
    bool isBootloaderConnected();
    // The DFU bootloader's version while it is reachable; none otherwise.
    std::optional<std::uint64_t> getBootloaderFWVersion() const override;
    // Transfers the firmware image and its init packet through the DFU bootloader; on failure
    // the transfer is aborted. The notifier is told the end in both cases.
    bool flashFirmware(std::span<const std::uint8_t> firmware, std::span<const std::uint8_t> initPacket,
                       utility::ProgressNotifier &notifier);
    using QuorraModule::flashFirmware;

protected:
    void handleParameters(::gantrel::quorra::parameters::Parameters &parameters) override;
    void handleQorCANMessage(const QorCANMessage &message) override;
    void handleStateChange(ModuleState oldState, ModuleState newState) override;
    void readEssentialParameters() override;

private:
    mutable std::mutex m_recordMutex; // the three fields below
    std::shared_ptr<const DisplayStatus> m_displayStatus;
    std::optional<ControlType> m_controlType;
    std::optional<ControlMapping> m_controlMapping;
};

inline QString toString(Display::ControlType type)
{
    return Display::ControlTypes::toString(type);
}
inline QString toString(Display::ControlMapping mapping)
{
    return Display::ControlMappings::toString(mapping);
}

} // namespace gantrel::quorra::display
