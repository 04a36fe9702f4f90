#include "support/quorra/SimulatedBootloader.h"

#include "connectivity/CANif.h"
#include "quorra/QorCANMessage.h"

#include <algorithm>

namespace gantrel::test::quorra {

using gantrel::quorra::Bootloader;
using gantrel::quorra::QorCANMessage;
using connectivity::CANMessage;
using Resp = Bootloader::BL_CmdResp;

namespace {

std::uint32_t u32At(std::span<const std::uint8_t> b, std::size_t at)
{
    return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8)
           | (static_cast<std::uint32_t>(b[at + 2]) << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

std::uint8_t lo(std::uint32_t v, int byte)
{
    return static_cast<std::uint8_t>(v >> (8 * byte));
}

} // namespace

SimulatedBootloader::SimulatedBootloader(std::shared_ptr<connectivity::CANif> end)
    : SimulatedBootloader(std::move(end), Options{})
{
}

SimulatedBootloader::SimulatedBootloader(std::shared_ptr<connectivity::CANif> end, Options options)
    : m_end(std::move(end)), m_options(options), m_ids(*Bootloader::idsOf(options.role))
{
    m_end->addMessageListener(this, {QorCANMessage::idOf(m_ids.cmdReq), QorCANMessage::idOf(m_ids.cmdReqAuth),
                                     QorCANMessage::idOf(m_ids.data)});
}

SimulatedBootloader::~SimulatedBootloader()
{
    m_end->removeMessageListener(this, {});
}

void SimulatedBootloader::receiveCANMessage(const CANMessage &message)
{
    const std::int32_t id = message.getId();
    if (id == QorCANMessage::idOf(m_ids.data)) {
        handleData(message.getData());
        return;
    }
    const QorCANMessage qor(message);
    if (!qor.valid())
        return; // an authenticated command that does not verify is not taken
    const auto payload = qor.payload();
    handleCommand(payload, id == QorCANMessage::idOf(m_ids.cmdReqAuth));
    const bool bootCommand = payload.size() >= 6
                             && (payload[0] | (payload[1] << 8)) == static_cast<int>(Req::BL_CMD_BOOT_FW)
                             && u32At(payload, 2) == 1;
    if (bootCommand && booted()) {
        std::lock_guard handlerLock(m_handlerMutex);
        if (m_bootHandler)
            m_bootHandler();
    }
}

void SimulatedBootloader::setBootHandler(std::function<void()> handler)
{
    std::lock_guard handlerLock(m_handlerMutex);
    m_bootHandler = std::move(handler);
}

void SimulatedBootloader::answer(std::initializer_list<std::uint8_t> payload)
{
    answer(std::span<const std::uint8_t>(payload.begin(), payload.size()));
}

// Called with m_mutex held.
void SimulatedBootloader::answer(std::span<const std::uint8_t> payload)
{
    if (m_silent || (m_silentAfter >= 0 && m_complete >= m_silentAfter))
        return;
    m_end->writeImpl(CANMessage(QorCANMessage::idOf(m_ids.cmdResp), payload));
}

void SimulatedBootloader::handleCommand(std::span<const std::uint8_t> payload, bool authenticated)
{
    if (payload.size() < 2)
        return;
    const auto code = static_cast<std::uint16_t>(payload[0] | (payload[1] << 8));
    const std::uint32_t argument = payload.size() >= 6 ? u32At(payload, 2) : 0;
    if (code > static_cast<std::uint16_t>(Req::BL_CMD_WRITE_BOOTLOADER))
        return;
    const auto command = static_cast<Req>(code);
    std::lock_guard lock(m_mutex);
    m_commands.push_back({command, argument, authenticated});
    const auto resp = [](Resp r) { return static_cast<std::uint8_t>(r); };
    switch (command) {
    case Req::BL_CMD_CMD_CANCEL:
        m_blockAddress.reset();
        m_have.reset();
        answer({resp(Resp::BL_RESP_CMD_CANCEL_ACK), 0, 0, 0, 0, 0, 0, 0});
        break;
    case Req::BL_CMD_WRITE_EN:
        if (!authenticated)
            return;
        m_writeEnabled = true;
        answer({resp(Resp::BL_RESP_WRITE_ENA_ACK), 0, 0, 0, 0, 0, 0, 0});
        break;
    case Req::BL_CMD_BLOCK_ADDR: {
        std::uint8_t result = 0; // SUCCESS
        if (!m_writeEnabled || m_refuseStarts > 0) {
            result = 2; // WRITE_NOT_ENABLED
            if (m_refuseStarts > 0)
                --m_refuseStarts;
        } else {
            m_blockAddress = argument;
            m_have.reset();
        }
        answer({resp(Resp::BL_RESP_BLOCK_ADDR_ACK), 0, result, 0, 0, 0, 0, 0});
        break;
    }
    case Req::BL_CMD_BLOCK_FINISH: {
        std::array<std::uint8_t, 4> missing{0xFF, 0xFF, 0xFF, 0xFF};
        std::size_t found = 0;
        for (std::uint32_t c = 0; c < argument && c < 0xFF && found < missing.size(); ++c) {
            if (!m_have.test(c))
                missing[found++] = static_cast<std::uint8_t>(c);
        }
        if (m_fixedRepeat)
            missing = *m_fixedRepeat;
        else if (found == 0 && m_blockAddress) {
            std::vector<std::uint8_t> bytes;
            bytes.reserve(argument * 7);
            for (std::uint32_t c = 0; c < argument; ++c) {
                const auto &chunk = m_chunks[c];
                bytes.insert(bytes.end(), chunk.begin(), chunk.end());
            }
            bytes.resize(std::min<std::size_t>(bytes.size(), Bootloader::BlockBytes));
            m_flash[*m_blockAddress] = std::move(bytes);
            m_blockAddress.reset();
            m_have.reset();
            const bool lastAnswered = !(m_silentAfter >= 0 && m_complete >= m_silentAfter);
            ++m_complete;
            if (!lastAnswered || m_silent) // the completing block is still answered
                return;
            if (m_shortBlockEnd)
                m_end->writeImpl(CANMessage(QorCANMessage::idOf(m_ids.cmdResp),
                                            {resp(Resp::BL_RESP_CHUNK_REPEAT), 0, 0xFF, 0xFF, 0xFF}));
            else
                m_end->writeImpl(CANMessage(QorCANMessage::idOf(m_ids.cmdResp),
                                            {resp(Resp::BL_RESP_CHUNK_REPEAT), 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0}));
            return;
        }
        if (m_shortBlockEnd)
            answer({resp(Resp::BL_RESP_CHUNK_REPEAT), 0, missing[0], missing[1], missing[2]});
        else
            answer({resp(Resp::BL_RESP_CHUNK_REPEAT), 0, missing[0], missing[1], missing[2], missing[3], 0, 0});
        break;
    }
    case Req::BL_CMD_BOOT_FW:
        if (argument == 1) {
            m_booted = true;
            answer({resp(Resp::BL_RESP_BOOT_FW_ACK), 0, 0, 0, 0, 0, 0, 0});
        } else if (m_unansweredBootChecks != 0) {
            if (m_unansweredBootChecks > 0)
                --m_unansweredBootChecks;
        } else {
            answer({resp(Resp::BL_RESP_BOOT_FW_ACK), 0, lo(m_bootCheckResult, 0), lo(m_bootCheckResult, 1), 0, 0, 0, 0});
        }
        break;
    case Req::BL_CMD_WRITE_BOOTLOADER:
        answer({resp(Resp::BL_RESP_WRITE_BOOTLOADER), 0, lo(m_commitResult, 0), lo(m_commitResult, 1), 0, 0, 0, 0});
        break;
    case Req::BL_CMD_FW_VERSION: {
        const std::uint32_t v = m_options.version;
        answer({resp(Resp::BL_RESP_FW_VERSION), 0, lo(v, 0), lo(v, 1), lo(v, 2), lo(v, 3), 0, 0});
        break;
    }
    default:
        break; // identify and the production-data commands get no answer here
    }
}

void SimulatedBootloader::handleData(std::span<const std::uint8_t> frame)
{
    if (frame.size() != 8)
        return;
    std::lock_guard lock(m_mutex);
    ++m_dataFrames;
    if (!m_blockAddress)
        return;
    const std::uint8_t chunk = frame[0];
    if (auto it = m_lose.find(m_complete); it != m_lose.end() && it->second.erase(chunk) > 0)
        return; // lost on the way, once
    std::copy_n(frame.begin() + 1, 7, m_chunks[chunk].begin());
    m_have.set(chunk);
}

// --- knobs and record -----------------------------------------------------------------------

void SimulatedBootloader::setSilent(bool silent)
{
    std::lock_guard lock(m_mutex);
    m_silent = silent;
}

void SimulatedBootloader::setSilentAfterBlocks(int blocks)
{
    std::lock_guard lock(m_mutex);
    m_silentAfter = blocks;
}

void SimulatedBootloader::loseChunksOnce(int block, std::set<std::uint8_t> chunks)
{
    std::lock_guard lock(m_mutex);
    m_lose[block] = std::move(chunks);
}

void SimulatedBootloader::refuseBlockStarts(int n)
{
    std::lock_guard lock(m_mutex);
    m_refuseStarts = n;
}

void SimulatedBootloader::setBootCheckResult(std::uint16_t result)
{
    std::lock_guard lock(m_mutex);
    m_bootCheckResult = result;
}

void SimulatedBootloader::leaveBootChecksUnanswered(int n)
{
    std::lock_guard lock(m_mutex);
    m_unansweredBootChecks = n;
}

void SimulatedBootloader::setCommitResult(std::uint16_t result)
{
    std::lock_guard lock(m_mutex);
    m_commitResult = result;
}

void SimulatedBootloader::setFixedChunkRepeat(std::optional<std::array<std::uint8_t, 4>> chunks)
{
    std::lock_guard lock(m_mutex);
    m_fixedRepeat = chunks;
}

void SimulatedBootloader::setShortBlockEndAnswers(bool shortAnswers)
{
    std::lock_guard lock(m_mutex);
    m_shortBlockEnd = shortAnswers;
}

QByteArray SimulatedBootloader::flashFrom(std::uint64_t base) const
{
    std::lock_guard lock(m_mutex);
    QByteArray out;
    for (std::uint64_t address = base;; address += Bootloader::BlockBytes) {
        const auto it = m_flash.find(address);
        if (it == m_flash.end())
            break;
        out.append(reinterpret_cast<const char *>(it->second.data()), static_cast<qsizetype>(it->second.size()));
        if (it->second.size() < Bootloader::BlockBytes)
            break;
    }
    return out;
}

std::vector<SimulatedBootloader::Command> SimulatedBootloader::commands() const
{
    std::lock_guard lock(m_mutex);
    return m_commands;
}

int SimulatedBootloader::count(Req command) const
{
    std::lock_guard lock(m_mutex);
    return static_cast<int>(
        std::count_if(m_commands.begin(), m_commands.end(), [&](const Command &c) { return c.command == command; }));
}

int SimulatedBootloader::dataFrames() const
{
    std::lock_guard lock(m_mutex);
    return m_dataFrames;
}

int SimulatedBootloader::completeBlocks() const
{
    std::lock_guard lock(m_mutex);
    return m_complete;
}

bool SimulatedBootloader::writeEnabled() const
{
    std::lock_guard lock(m_mutex);
    return m_writeEnabled;
}

bool SimulatedBootloader::booted() const
{
    std::lock_guard lock(m_mutex);
    return m_booted;
}

} // namespace gantrel::test::quorra
