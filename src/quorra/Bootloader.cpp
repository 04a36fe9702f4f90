#include "quorra/Bootloader.h"

#include "connectivity/CANif.h"
#include "quorra/QuorraError.h"
#include "quorra/QuorraModule.h"
#include "utility/ProgressNotifier.h"

#include <QString>

#include <algorithm>
#include <exception>

namespace gantrel::quorra {

using connectivity::CANif;
using connectivity::CANMessage;

namespace {

using Req = Bootloader::BL_CmdReq;
using Resp = Bootloader::BL_CmdResp;

constexpr std::array<Bootloader::CmdRow, 11> kCommands{{
    {Req::NA, "NA", std::nullopt, false},
    {Req::BL_CMD_BLOCK_ADDR, "BL_CMD_BLOCK_ADDR", Resp::BL_RESP_BLOCK_ADDR_ACK, false},
    {Req::BL_CMD_BLOCK_FINISH, "BL_CMD_BLOCK_FINISH", Resp::BL_RESP_CHUNK_REPEAT, false},
    {Req::BL_CMD_WRITE_EN, "BL_CMD_WRITE_EN", Resp::BL_RESP_WRITE_ENA_ACK, true},
    {Req::BL_CMD_BOOT_FW, "BL_CMD_BOOT_FW", Resp::BL_RESP_BOOT_FW_ACK, false},
    {Req::BL_CMD_CMD_CANCEL, "BL_CMD_CMD_CANCEL", Resp::BL_RESP_CMD_CANCEL_ACK, false},
    {Req::BL_CMD_IDENTIFY, "BL_CMD_IDENTIFY", std::nullopt, false},
    {Req::BL_CMD_FW_VERSION, "BL_CMD_FW_VERSION", Resp::BL_RESP_FW_VERSION, false},
    {Req::BL_CMD_HW_INFO, "BL_CMD_HW_INFO", std::nullopt, false},
    {Req::BL_CMD_PROD_DATA, "BL_CMD_PROD_DATA", std::nullopt, false},
    {Req::BL_CMD_WRITE_BOOTLOADER, "BL_CMD_WRITE_BOOTLOADER", Resp::BL_RESP_WRITE_BOOTLOADER, false},
}};

constexpr std::array<std::string_view, 21> kResponseNames{
    "NA",
    "BL_RESP_BLOCK_ADDR_ACK",
    "BL_RESP_CHUNK_REPEAT",
    "BL_RESP_WRITE_ENA_ACK",
    "BL_RESP_BOOT_FW_ACK",
    "BL_RESP_CMD_CANCEL_ACK",
    "BL_RESP_FW_VERSION",
    "BL_RESP_HW_INFO",
    "BL_RESP_PROD_DATA_PCB_SER1",
    "BL_RESP_PROD_DATA_PCB_SER2",
    "BL_RESP_PROD_DATA_PCB_SER3",
    "BL_RESP_PROD_DATA_PCB_SER4",
    "BL_RESP_PROD_EMS_EXTRA",
    "BL_RESP_PROD_SER1",
    "BL_RESP_PROD_SER2",
    "BL_RESP_PROD_SER3",
    "BL_RESP_PROD_SER4",
    "BL_RESP_PROD_DATE",
    "BL_RESP_PROD_HW_INFO",
    "BL_RESP_NO_PROD_DATA",
    "BL_RESP_WRITE_BOOTLOADER",
};

constexpr std::array<std::string_view, 5> kBlockResultNames{"SUCCESS", "ADDRESS_OUT_OF_RANGE", "WRITE_NOT_ENABLED",
                                                            "FLASH_ERROR", "NA"};
constexpr std::array<std::string_view, 8> kBootResultNames{"SUCCESS",
                                                           "BOOTLOADER_IS_STARTING",
                                                           "APP_IS_ERASED",
                                                           "BAD_APP_SIZE",
                                                           "BAD_SIGNATURE",
                                                           "INVALID_APP_WRONG_FW_TYPE",
                                                           "BAD_SIGNATURE_AFTER_WRITING_BL_SECTION",
                                                           "NA"};

constexpr std::uint16_t u16At(std::span<const std::uint8_t> b, std::size_t at)
{
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

constexpr std::uint32_t u32At(std::span<const std::uint8_t> b, std::size_t at)
{
    return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8)
           | (static_cast<std::uint32_t>(b[at + 2]) << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

std::array<std::uint8_t, 4> le32(std::uint64_t value)
{
    const auto v = static_cast<std::uint32_t>(value);
    return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16),
            static_cast<std::uint8_t>(v >> 24)};
}

QString text(std::string_view s)
{
    return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size()));
}

void debugError(const QString &line)
{
    QuorraModule::debugError(QStringLiteral("Quorra Bootloader: ") + line);
}

std::int64_t wallMillis()
{
    return CANMessage::currentTimeMillis();
}

} // namespace

std::span<const Bootloader::CmdRow> Bootloader::commandTable()
{
    return kCommands;
}

std::string_view Bootloader::nameOf(BL_CmdResp response)
{
    return kResponseNames[static_cast<std::size_t>(response)];
}

std::string_view Bootloader::nameOf(BLK_ADDR_RES_CODE code)
{
    return kBlockResultNames[static_cast<std::size_t>(code)];
}

std::string_view Bootloader::nameOf(BOOT_FW_RES_CODE code)
{
    return kBootResultNames[static_cast<std::size_t>(code)];
}

Bootloader::BLK_ADDR_RES_CODE Bootloader::blkAddrResCodeOf(std::span<const std::uint8_t> answer)
{
    if (answer.size() < 4)
        return BLK_ADDR_RES_CODE::NA;
    const std::uint16_t value = u16At(answer, 2);
    return value < static_cast<std::uint16_t>(BLK_ADDR_RES_CODE::NA) ? static_cast<BLK_ADDR_RES_CODE>(value)
                                                                     : BLK_ADDR_RES_CODE::NA;
}

Bootloader::BOOT_FW_RES_CODE Bootloader::bootFwResCodeOf(std::span<const std::uint8_t> answer)
{
    if (answer.size() < 4)
        return BOOT_FW_RES_CODE::NA;
    const std::uint16_t value = u16At(answer, 2);
    return value < static_cast<std::uint16_t>(BOOT_FW_RES_CODE::NA) ? static_cast<BOOT_FW_RES_CODE>(value)
                                                                    : BOOT_FW_RES_CODE::NA;
}

std::optional<Bootloader::Ids> Bootloader::idsOf(DeviceRole role)
{
    switch (role) {
    case DeviceRole::MOTOR:
        return Ids{CANID::BL_MotorCmdReq, CANID::BL_MotorCmdReq_auth, CANID::BL_MotorCmdResp, CANID::BL_MotorData};
    case DeviceRole::TS:
        return Ids{CANID::BL_TSCmdReq, CANID::BL_TSCmdReq_auth, CANID::BL_TSCmdResp, CANID::BL_TSData};
    case DeviceRole::BATTERY:
        return Ids{CANID::BL_BattCmdReq, CANID::BL_BattCmdReq_auth, CANID::BL_BattCmdResp, CANID::BL_BattData};
    case DeviceRole::RANGE_EXTENDER:
        return Ids{CANID::BL_RangeExtCmdReq, CANID::BL_RangeExtCmdReq_auth, CANID::BL_RangeExtCmdResp,
                   CANID::BL_RangeExtData};
    default:
        return std::nullopt;
    }
}

Bootloader::Bootloader() = default;

Bootloader::Bootloader(Ids ids) : Bootloader(ids.cmdReq, ids.cmdReqAuth, ids.cmdResp, ids.data) {}

Bootloader::Bootloader(CANID cmdReqId, CANID cmdReqAuthId, CANID cmdRespId, CANID dataId)
    : m_cmdReqId(cmdReqId), m_cmdReqAuthId(cmdReqAuthId), m_cmdRespId(cmdRespId), m_dataId(dataId)
{
}

Bootloader::~Bootloader()
{
    // Leave the interface before this listener goes away.
    setCAN(nullptr);
}

// --- binding and receiving ------------------------------------------------------------------

void Bootloader::setCAN(std::shared_ptr<CANif> canIf)
{
    std::shared_ptr<CANif> old;
    {
        std::lock_guard lock(m_ifMutex);
        if (canIf == m_canIf)
            return;
        old = std::exchange(m_canIf, canIf);
    }
    if (old)
        old->removeMessageListener(this, {});
    if (canIf && m_cmdRespId)
        canIf->addMessageListener(this, {QorCANMessage::idOf(*m_cmdRespId)});
}

std::shared_ptr<CANif> Bootloader::getCAN() const
{
    std::lock_guard lock(m_ifMutex);
    return m_canIf;
}

std::shared_ptr<CANif> Bootloader::connectedInterface() const
{
    auto canIf = getCAN();
    if (canIf && canIf->isConnected())
        return canIf;
    return nullptr;
}

void Bootloader::receiveCANMessage(const CANMessage &message)
{
    if (!m_cmdRespId)
        return;
    const QorCANMessage qor(message);
    if (!qor.valid() || qor.canId() != *m_cmdRespId)
        return;
    // An answer too short to carry its code cannot be matched; it is dropped.
    if (qor.payload().size() < 2)
        return;
    const std::uint32_t code = u16At(qor.payload(), 0);
    std::vector<std::shared_ptr<Latch>> waiters;
    {
        std::lock_guard lock(m_waitersMutex);
        const auto it = m_responseWaiters.find(code);
        if (it == m_responseWaiters.end() || it->second.empty())
            return;
        waiters.swap(it->second); // every waiter of the code is released and leaves the list
    }
    for (const auto &latch : waiters)
        latch->release(qor);
}

void Bootloader::dropWaiter(std::uint32_t code, const std::shared_ptr<Latch> &latch)
{
    std::lock_guard lock(m_waitersMutex);
    auto &list = m_responseWaiters[code];
    list.erase(std::remove(list.begin(), list.end(), latch), list.end());
}

// --- commands -------------------------------------------------------------------------------

bool Bootloader::sendCanMessage(const QorCANMessage &message)
{
    const auto canIf = connectedInterface();
    if (!canIf)
        return false;
    QorCANMessage::Frames frames;
    try {
        frames = message.getCANMessagesToSend();
    } catch (const std::exception &e) {
        debugError(QStringLiteral("Cannot build ") + QorCANMessage::toString(message.canId()) + QStringLiteral(": ")
                   + QString::fromUtf8(e.what()));
        return false;
    }
    bool any = false;
    for (const CANMessage &frame : frames) {
        if (!canIf->isConnected())
            break;
        any = canIf->writeImpl(frame) || any;
    }
    return any;
}

Bootloader::Exchange Bootloader::exchange(BL_CmdReq command, std::chrono::milliseconds timeout,
                                          std::span<const std::uint8_t> argument)
{
    Exchange result;
    if (!m_cmdReqId || !m_cmdReqAuthId || !connectedInterface())
        return result;

    std::array<std::uint8_t, 6> payload{};
    payload[0] = static_cast<std::uint8_t>(command);
    if (argument.size() == 4)
        std::copy(argument.begin(), argument.end(), payload.begin() + 2);

    const CmdRow &cmd = row(command);
    std::shared_ptr<Latch> latch;
    std::uint32_t code = 0;
    if (cmd.expectedResponse) {
        // Armed before the command leaves, so that an early answer is kept.
        code = static_cast<std::uint32_t>(*cmd.expectedResponse);
        latch = std::make_shared<Latch>();
        std::lock_guard lock(m_waitersMutex);
        m_responseWaiters[code].push_back(latch);
    }

    result.sent = sendCanMessage(QorCANMessage(cmd.secure ? *m_cmdReqAuthId : *m_cmdReqId, payload));
    if (!latch)
        return result;
    if (!result.sent) {
        dropWaiter(code, latch);
        return result;
    }
    if (const auto answer = latch->awaitResult(timeout)) {
        const auto p = answer->payload();
        result.answer.assign(p.begin(), p.end());
    } else {
        // A late answer must not release the next command of the same code.
        dropWaiter(code, latch);
    }
    return result;
}

Bootloader::Bytes Bootloader::sendCommand(BL_CmdReq command, std::int64_t timeoutMs,
                                          std::span<const std::uint8_t> argument)
{
    return exchange(command, std::chrono::milliseconds(std::max<std::int64_t>(timeoutMs, 0)), argument).answer;
}

bool Bootloader::cancelPreviousFlash()
{
    const std::int64_t start = wallMillis();
    for (;;) {
        const Exchange ex = exchange(BL_CmdReq::BL_CMD_CMD_CANCEL, m_timings.cancelWait, {});
        if (!ex.answer.empty())
            return true;
        if (!ex.sent || wallMillis() - start > m_timings.cancelTotal.count()) {
            debugError(
                QStringLiteral("Cancel previous flash ACK message timed out (%1 ms)").arg(m_timings.cancelTotal.count()));
            return false;
        }
    }
}

void Bootloader::enableWrite()
{
    const std::int64_t start = wallMillis();
    for (;;) {
        const Exchange ex = exchange(BL_CmdReq::BL_CMD_WRITE_EN, m_timings.writeEnableWait, {});
        if (!ex.answer.empty() || !ex.sent || wallMillis() - start > m_timings.writeEnableTotal.count())
            return;
    }
}

std::vector<Bootloader::Block> Bootloader::prepareFW(std::span<const std::uint8_t> image)
{
    std::vector<Block> blocks;
    blocks.reserve((image.size() + BlockBytes - 1) / BlockBytes);
    std::size_t pos = 0;
    while (pos < image.size()) {
        const std::size_t blockEnd = std::min(image.size(), pos + BlockBytes);
        Block block;
        block.reserve((blockEnd - pos + FrameBytes - 1) / FrameBytes);
        for (std::uint8_t chunk = 0; pos < blockEnd; ++chunk) {
            Frame frame;
            frame.fill(NoChunk);
            frame[0] = chunk;
            const std::size_t n = std::min(FrameBytes, blockEnd - pos);
            std::copy_n(image.begin() + static_cast<std::ptrdiff_t>(pos), n, frame.begin() + 1);
            pos += n;
            block.push_back(frame);
        }
        blocks.push_back(std::move(block));
    }
    return blocks;
}

bool Bootloader::startBlock(std::uint64_t address)
{
    const auto argument = le32(address);
    for (int command = 1;; ++command) {
        const Exchange ex = exchange(BL_CmdReq::BL_CMD_BLOCK_ADDR, m_timings.blockAddrWait, argument);
        if (ex.answer.empty()) {
            debugError(QStringLiteral("Block address ACK message timed out(%1 ms)").arg(m_timings.blockAddrWait.count()));
            return false;
        }
        const BLK_ADDR_RES_CODE result = blkAddrResCodeOf(ex.answer);
        if (result == BLK_ADDR_RES_CODE::SUCCESS)
            return true;
        if (result == BLK_ADDR_RES_CODE::WRITE_NOT_ENABLED && command < m_timings.blockAddrCommands) {
            enableWrite();
            continue;
        }
        debugError(QStringLiteral("Bad block address ACK message: ") + text(nameOf(result)));
        return false;
    }
}

Bootloader::MissingChunks Bootloader::fetchMissingChunks(std::size_t frameCount)
{
    MissingChunks out;
    const Exchange ex = exchange(BL_CmdReq::BL_CMD_BLOCK_FINISH, m_timings.blockFinishWait, le32(frameCount));
    if (!ex.sent) {
        out.kind = MissingChunks::Kind::Unsent;
        return out;
    }
    if (ex.answer.size() < 6)
        return out; // NoAnswer
    if (ex.answer[2] == NoChunk) {
        out.kind = MissingChunks::Kind::Complete;
        return out;
    }
    out.kind = MissingChunks::Kind::Resend;
    std::copy_n(ex.answer.begin() + 2, 4, out.chunks.begin());
    return out;
}

bool Bootloader::writeFrames(CANif &canIf, const Block &block, std::span<const std::uint8_t> chunks)
{
    const std::int32_t id = QorCANMessage::idOf(*m_dataId);
    const auto writeOne = [&](const Frame &frame) {
        canIf.writeImpl(CANMessage(id, frame, CANMessage::currentTimeMillis()));
    };
    if (chunks.empty()) {
        for (const Frame &frame : block)
            writeOne(frame);
    } else {
        for (const std::uint8_t chunk : chunks) {
            // Numbers that name no frame of this block are skipped.
            if (chunk < NoChunk && chunk < block.size())
                writeOne(block[chunk]);
        }
    }
    return canIf.isConnected();
}

bool Bootloader::sendBlock(std::int32_t blockNumber, std::uint64_t address, const Block &block)
{
    int errors = 0;
    int resends = 0;
    bool done = false;
    bool lost = false;
    const QString number = QString::number(blockNumber);
    while (!done && !lost && errors < m_timings.blockErrors && resends < m_timings.blockResendRequests) {
        if (!startBlock(address)) {
            ++errors;
            lost = !connectedInterface();
            continue;
        }
        // One snapshot of the interface for the frames of this block.
        const auto canIf = connectedInterface();
        if (!canIf || !writeFrames(*canIf, block, {})) {
            lost = true;
            break;
        }
        while (!done && resends < m_timings.blockResendRequests && errors < m_timings.blockErrors) {
            const MissingChunks missing = fetchMissingChunks(block.size());
            switch (missing.kind) {
            case MissingChunks::Kind::Unsent:
                lost = true;
                break;
            case MissingChunks::Kind::NoAnswer:
                debugError(
                    QStringLiteral("Block: #") + number
                    + QStringLiteral(" finish ACK message timed out (%1 ms)").arg(m_timings.blockFinishWait.count()));
                ++errors;
                continue;
            case MissingChunks::Kind::Complete:
                done = true;
                continue;
            case MissingChunks::Kind::Resend: {
                ++resends;
                QuorraModule::debugWarning(
                    QStringLiteral("Block: #") + number + QStringLiteral(" :: resending chunks:  [")
                    + QString::number(missing.chunks[0]) + QStringLiteral(", ") + QString::number(missing.chunks[1])
                    + QStringLiteral(", ") + QString::number(missing.chunks[2]) + QStringLiteral(", ")
                    + QString::number(missing.chunks[3]) + QStringLiteral("]"));
                const auto again = connectedInterface();
                if (!again || !writeFrames(*again, block, missing.chunks))
                    lost = true;
                break;
            }
            }
            if (lost)
                break;
        }
    }
    if (lost)
        debugError(QStringLiteral("Interface lost at block: #") + number);
    if (resends >= m_timings.blockResendRequests)
        debugError(QStringLiteral("Reached maximum errors(%1) at block: #").arg(m_timings.blockResendRequests) + number);
    if (errors >= m_timings.blockErrors)
        debugError(QStringLiteral("Reached maximum errors(%1) at block: #").arg(m_timings.blockErrors) + number);
    return done;
}

bool Bootloader::bootApp(bool check)
{
    if (!check) {
        const Exchange ex = exchange(BL_CmdReq::BL_CMD_BOOT_FW, m_timings.bootWait, le32(1));
        if (ex.answer.empty())
            debugError(QStringLiteral("Boot Firmware Timeout %1 ms").arg(m_timings.bootWait.count()));
        else if (const auto result = bootFwResCodeOf(ex.answer); result != BOOT_FW_RES_CODE::SUCCESS)
            debugError(QStringLiteral("Boot Firmware failed: ") + text(nameOf(result)));
        return true;
    }
    for (int attempt = 0; attempt < m_timings.bootCheckTries; ++attempt) {
        const Exchange ex = exchange(BL_CmdReq::BL_CMD_BOOT_FW, m_timings.bootCheckWait, le32(0));
        if (!ex.sent)
            return false;
        if (ex.answer.empty()) {
            debugError(QStringLiteral("Boot Firmware Timeout(%1) ms").arg(m_timings.bootCheckWait.count()));
            continue;
        }
        const BOOT_FW_RES_CODE result = bootFwResCodeOf(ex.answer);
        if (result == BOOT_FW_RES_CODE::SUCCESS)
            return true;
        debugError(QStringLiteral("Boot Firmware failed: ") + text(nameOf(result)));
    }
    return false;
}

bool Bootloader::writeBootloader()
{
    for (int attempt = 0; attempt < m_timings.commitTries; ++attempt) {
        const Exchange ex = exchange(BL_CmdReq::BL_CMD_WRITE_BOOTLOADER, m_timings.commitWait, {});
        if (!ex.sent)
            return false;
        if (ex.answer.empty()) {
            debugError(QStringLiteral("Boot Firmware Timeout (%1 ms)").arg(m_timings.commitWait.count()));
            continue;
        }
        const BOOT_FW_RES_CODE result = bootFwResCodeOf(ex.answer);
        if (result == BOOT_FW_RES_CODE::SUCCESS)
            return true;
        debugError(QStringLiteral("Boot Firmware failed: ") + text(nameOf(result)));
    }
    return false;
}

// --- operations -----------------------------------------------------------------------------

bool Bootloader::flashFirmware(std::span<const std::uint8_t> image, ModuleType type, utility::ProgressNotifier *notifier,
                               bool bootloaderImage, const Confirmation &confirmation)
{
    if (!connectedInterface() || !m_dataId || !m_cmdReqId || !m_cmdReqAuthId)
        return false;
    // An empty image would end in the boot check of whatever the module holds; nothing is sent.
    if (image.empty()) {
        debugError(QStringLiteral("Empty firmware image, nothing flashed"));
        return false;
    }
    if (!cancelPreviousFlash()) {
        bootApp(false);
        return false;
    }
    enableWrite();
    const std::vector<Block> blocks = prepareFW(image);
    const std::uint64_t base = bootloaderImage ? ModuleTypes::getBlFlashAddress(type)
                                               : ModuleTypes::getAppFlashAddress(type);
    const auto n = static_cast<double>(blocks.size());
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        if (!sendBlock(static_cast<std::int32_t>(i), base + BlockBytes * i, blocks[i])) {
            debugError(QStringLiteral("Sending block #") + QString::number(i) + QStringLiteral(" failed"));
            bootApp(false);
            return false;
        }
        // The share of blocks sent so far: the last block reports 1.0, never more.
        if (notifier)
            notifier->updateProgress(static_cast<double>(i + 1) / n);
    }
    if (bootloaderImage) {
        bool yes = true;
        if (confirmation) {
            try {
                yes = confirmation();
            } catch (...) {
                yes = false;
            }
        }
        if (!yes || !writeBootloader())
            return false;
    }
    if (!bootApp(true))
        return false;
    bootApp(false);
    return true;
}

std::optional<std::uint64_t> Bootloader::getBootloaderFwVersion()
{
    for (int attempt = 0; attempt < m_timings.versionTries; ++attempt) {
        const Exchange ex = exchange(BL_CmdReq::BL_CMD_FW_VERSION, m_timings.versionWait, {});
        if (!ex.sent)
            return std::nullopt;
        if (ex.answer.size() >= 6)
            return u32At(ex.answer, 2);
    }
    return std::nullopt;
}

void Bootloader::restart()
{
    exchange(BL_CmdReq::BL_CMD_BOOT_FW, m_timings.restartWait, le32(1));
}

bool Bootloader::testBootloader()
{
    const Exchange ex = exchange(BL_CmdReq::BL_CMD_BOOT_FW, m_timings.probeWait, le32(0));
    return ex.answer.size() >= 6 && u32At(ex.answer, 2) == 0;
}

} // namespace gantrel::quorra
