#pragma once
// A simulated Kovanta CAN bootloader of one role on its own bus end: answers the bootloader
// commands on the role's answer message, takes the data frames of each announced block into a
// flash of its own (erased = 0xFF) and lists missing chunks at the block's finish, so tests
// compare what was written byte for byte. WriteEnable arrives authenticated and is checked
// against the test keys (the torque sensor's against the fixed challenge).
//
// Its flash, as a real one's, ends somewhere: a block announced outside it is answered
// ADDRESS_ERROR, and a copy or test with nothing written since the last cancel is answered
// ERASED (an empty image is nothing it can start).
//
// Faults on demand: silence, no start address, chunks lost the first time a block is sent,
// block starts answered NO_WRITE until write is enabled (or always), a fixed finish answer,
// finish answers too short to read, a test or boot result of one's own.
//
// A component that follows it (SimulatedKovantaComponent::followBootloader) hears of every boot
// command it accepted, so that it can switch from its bootloader to its application.
#include "connectivity/CANMessageListener.h"
#include "kovanta/Bootloader.h"
#include "kovanta/ChallengeStore.h"
#include "kovanta/DeviceRole.h"
#include "kovanta/KovantaModule.h"

#include <QByteArray>

#include <array>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

namespace gantrel::connectivity {
class CANif;
}

namespace gantrel::test::kovanta {

class SimulatedKovantaBootloader : public connectivity::CANMessageListener
{
public:
    using Req = gantrel::kovanta::Bootloader::BL_CmdReq;

    struct Command
    {
        Req command;
        std::uint32_t argument;
        bool authenticated;
    };

    SimulatedKovantaBootloader(std::shared_ptr<connectivity::CANif> end, gantrel::kovanta::DeviceRole role);
    ~SimulatedKovantaBootloader() override;

    void receiveCANMessage(const connectivity::CANMessage &message) override;

    // --- fault knobs ----------------------------------------------------------------------
    void setSilent(bool silent);
    // A reported address also moves the flash to start there; without one the flash stays
    // where it was (0x00416000 at first).
    void setStartAddress(std::optional<std::uint32_t> address);
    // The flash's size from its start (a model, default kFlashSize); none: no end.
    void setFlashSize(std::optional<std::uint32_t> size);
    static constexpr std::uint32_t kFlashSize = 512 * 1024;
    // The first time block `block` (by order of announcement) is sent, these chunks are lost.
    void loseChunksOnce(int block, std::set<int> chunks);
    void setRequireWriteEnable(bool required);
    void setRefuseBlockStartsAlways(bool refuse);
    void setFixedFinishAnswer(std::optional<std::array<std::uint8_t, 4>> answer);
    void setTestResult(std::uint32_t result);
    void setBootResult(std::uint32_t result);
    // Block finishes are answered with 5 bytes only (one byte short of a full answer).
    void setShortFinishAnswers(bool shortAnswers);

    // Called on the bootloader's dispatcher thread after each boot command (BootFw 1) that it
    // accepted, outside its lock. Clearing it (empty) returns once no call is running any more,
    // so what the handler refers to may go; not to be cleared from inside the handler.
    void setBootHandler(std::function<void()> handler);

    // --- what it saw ----------------------------------------------------------------------
    QByteArray flashFrom(std::uint32_t base, std::size_t length) const;
    std::vector<Command> commands() const;
    int count(Req command) const;
    bool booted() const;
    // Blocks taken completely (every chunk present at the finish).
    int completeBlocks() const;

private:
    void answer(Req command, std::uint32_t value);
    void answerBytes(Req command, const std::array<std::uint8_t, 4> &data);

    const std::shared_ptr<connectivity::CANif> m_end;
    const gantrel::kovanta::KovantaModule::BootloaderMessages m_messages;
    // The torque sensor's bootloader checks its authenticated requests against the fixed
    // challenge alone, whatever its application publishes: a store that never hears a challenge.
    const bool m_fixedChallenge;
    const gantrel::kovanta::ChallengeStore m_noChallenges;
    mutable std::mutex m_mutex;
    bool m_silent = false;
    std::optional<std::uint32_t> m_startAddress = 0x00416000;
    std::uint32_t m_flashBase = 0x00416000;
    std::optional<std::uint32_t> m_flashSize = kFlashSize;
    // A block was taken completely since the last cancel.
    bool m_written = false;
    bool m_requireWriteEnable = true;
    bool m_refuseAlways = false;
    bool m_writeEnabled = false;
    std::optional<std::array<std::uint8_t, 4>> m_fixedFinish;
    std::uint32_t m_testResult = 0;
    std::uint32_t m_bootResult = 0;
    bool m_shortFinish = false;
    std::function<void()> m_bootHandler;
    int m_handlerCalls = 0; // boot handler calls running outside the lock
    std::condition_variable m_handlerDone;
    int m_completeBlocks = 0;
    std::map<int, std::set<int>> m_loseOnce;
    int m_announced = -1;
    std::uint32_t m_blockAddress = 0;
    // The chunks of the block being written (made once; nothing allocated per data frame).
    std::array<std::array<std::uint8_t, 63>, 17> m_blockChunks{};
    std::array<bool, 17> m_haveChunk{};
    // Completed blocks by their address.
    std::map<std::uint32_t, QByteArray> m_flash;
    std::vector<Command> m_commands;
    bool m_booted = false;
};

} // namespace gantrel::test::kovanta
