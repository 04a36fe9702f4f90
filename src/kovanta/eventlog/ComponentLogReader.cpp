#include "kovanta/eventlog/ComponentLogReader.h"

#include "connectivity/CANMessage.h"
#include "connectivity/CANif.h"
#include "kovanta/KovantaModule.h"
#include "kovanta/eventlog/LogTransferError.h"
#include "utility/InterruptedError.h"
#include "utility/ThisThread.h"

#include <algorithm>
#include <map>

namespace gantrel::kovanta::eventlog {

class ComponentLogReader::Listener : public connectivity::CANMessageListener
{
public:
    explicit Listener(ComponentLogReader &reader) : m_reader(reader) {}
    void receiveCANMessage(const connectivity::CANMessage &message) override
    {
        if (message.getId() == m_reader.m_dataId && message.getData().size() == FrameSize)
            m_reader.storeChunk(message.getData());
    }

private:
    ComponentLogReader &m_reader;
};

namespace {

std::span<const std::uint8_t> bytesOf(const QByteArray &bytes)
{
    return {reinterpret_cast<const std::uint8_t *>(bytes.constData()), static_cast<std::size_t>(bytes.size())};
}

void putU16(QByteArray &out, qsizetype at, std::uint16_t value)
{
    out[at] = static_cast<char>(value & 0xFF);
    out[at + 1] = static_cast<char>(value >> 8);
}

} // namespace

ComponentLogReader::ComponentLogReader(std::shared_ptr<KovantaModule> module, Operations operations,
                                       std::int32_t eventLogDataId)
    : ComponentLogReader(std::move(module), operations, eventLogDataId, Timings())
{
}

ComponentLogReader::ComponentLogReader(std::shared_ptr<KovantaModule> module, Operations operations,
                                       std::int32_t eventLogDataId, Timings timings)
    : m_module(std::move(module))
    , m_operations(operations)
    , m_dataId(eventLogDataId)
    , m_timings(timings)
    , m_listener(std::make_unique<Listener>(*this))
{
}

ComponentLogReader::~ComponentLogReader() = default;

void ComponentLogReader::pause(std::chrono::milliseconds duration)
{
    if (!utility::ThisThread::sleepFor(duration))
        throw utility::InterruptedError("event-log transfer stopped");
}

std::chrono::milliseconds ComponentLogReader::chunkWait(std::size_t expected, const Timings &timings)
{
    return std::max(timings.chunkWaitMinimum, timings.chunkWaitPerChunk * static_cast<std::int64_t>(expected));
}

QByteArray ComponentLogReader::blockInfoRequest(const std::vector<std::uint16_t> &blockIndexes)
{
    QByteArray out(static_cast<qsizetype>(BlockInfoEntries * 8), '\xFF');
    for (std::size_t k = 0; k < blockIndexes.size() && k < BlockInfoEntries; ++k)
        putU16(out, static_cast<qsizetype>(8 * k), blockIndexes[k]);
    return out;
}

QByteArray ComponentLogReader::chunkRequest(std::uint16_t blockIndex, const std::vector<std::uint16_t> &chunkIndexes)
{
    QByteArray out(static_cast<qsizetype>(2 + 2 * MaxChunksPerRequest), '\xFF');
    putU16(out, 0, blockIndex);
    for (std::size_t k = 0; k < chunkIndexes.size() && k < MaxChunksPerRequest; ++k)
        putU16(out, static_cast<qsizetype>(2 + 2 * k), chunkIndexes[k]);
    return out;
}

std::optional<LogInfo> ComponentLogReader::fetchInfo()
{
    for (int attempt = 0; attempt < m_timings.infoTries; ++attempt) {
        utility::ThisThread::throwIfInterrupted();
        if (!m_module->isAppConnected())
            return std::nullopt;
        const auto answer = m_module->executeParameter(*m_operations.info, QByteArray(), true,
                                                       m_timings.infoTimeout.count());
        if (answer && std::holds_alternative<QByteArray>(*answer)) {
            if (auto info = LogInfo::decode(bytesOf(std::get<QByteArray>(*answer))))
                return info;
        }
    }
    return std::nullopt;
}

std::vector<LogBlockInfo> ComponentLogReader::fetchBlocksInfo(const LogInfo &info)
{
    std::map<std::int64_t, LogBlockInfo> found;
    int requests = 0;
    while (static_cast<std::int64_t>(found.size()) < info.numberOfBlocks && requests < m_timings.blockInfoRequests) {
        pause(m_timings.pause);
        std::vector<std::uint16_t> wanted;
        for (std::int64_t i = 0; i < info.numberOfBlocks && i < LogBlockInfo::EmptyEntry
                                 && wanted.size() < BlockInfoEntries;
             ++i) {
            if (!found.contains(i))
                wanted.push_back(static_cast<std::uint16_t>(i));
        }
        if (wanted.empty())
            break;
        ++requests;
        const auto answer = m_module->executeParameter(*m_operations.blockInfo, blockInfoRequest(wanted), true,
                                                       m_timings.blockInfoTimeout.count());
        if (!answer || !std::holds_alternative<QByteArray>(*answer))
            continue;
        const auto bytes = bytesOf(std::get<QByteArray>(*answer));
        if (bytes.size() < 8)
            continue;
        for (std::size_t k = 0; k < BlockInfoEntries && 8 * k < bytes.size(); ++k) {
            const LogBlockInfo entry = LogBlockInfo::decode(bytes.subspan(8 * k), info.blockSize);
            if (entry.blockIndex != LogBlockInfo::EmptyEntry)
                found.insert_or_assign(entry.blockIndex, entry);
        }
    }
    std::vector<LogBlockInfo> out;
    out.reserve(found.size());
    for (const auto &[index, entry] : found)
        out.push_back(entry);
    std::stable_sort(out.begin(), out.end(),
                     [](const LogBlockInfo &a, const LogBlockInfo &b) { return a.counter > b.counter; });
    return out;
}

void ComponentLogReader::storeChunk(std::span<const std::uint8_t> frame)
{
    const std::size_t index = frame[0] | frame[1] << 8;
    {
        std::lock_guard lock(m_mutex);
        if (!m_storing || index >= m_store.chunks.size())
            return; // after the transfer, or beyond the block: never counts
        std::copy_n(frame.begin() + 2, ChunkSize, m_store.chunks[index].begin());
        if (!m_store.received[index]) {
            m_store.received[index] = 1;
            ++m_store.receivedCount;
        }
        if (!m_store.thisTransfer[index]) {
            m_store.thisTransfer[index] = 1;
            ++m_store.transferCount;
        }
    }
    m_arrived.notify_all();
}

void ComponentLogReader::readBlockChunks(std::uint16_t blockIndex, std::size_t totalChunks,
                                         const std::vector<std::uint16_t> *missing)
{
    const bool wholeBlock = missing == nullptr || missing->empty();
    const std::size_t expected = wholeBlock ? totalChunks : std::min(missing->size(), MaxChunksPerRequest);
    const auto canIf = m_module->getCANIf();
    if (!canIf || !canIf->isConnected()) {
        KovantaModule::debugError(toString(m_module->getDeviceRole()) + QStringLiteral(": Not connected while trying to read log block ")
                                  + QString::number(blockIndex));
        throw LogTransferError("Not connected to CAN interface");
    }
    {
        std::lock_guard lock(m_mutex);
        std::fill(m_store.thisTransfer.begin(), m_store.thisTransfer.end(), 0);
        m_store.transferCount = 0;
        m_storing = true;
    }
    canIf->addMessageListener(m_listener.get(), {m_dataId});
    struct Cleanup
    {
        ComponentLogReader &reader;
        connectivity::CANif &canIf;
        ~Cleanup()
        {
            canIf.removeMessageListener(reader.m_listener.get(), {});
            std::lock_guard lock(reader.m_mutex);
            reader.m_storing = false;
        }
    } cleanup{*this, *canIf};

    if (expected == totalChunks) {
        m_module->executeParameter(*m_operations.block, std::int32_t(blockIndex), false, 0);
    } else {
        KovantaModule::debugWarning(QStringLiteral("Requesting %1 missing chunks for block %2 (total chunks: %3, requested: %4)")
                                        .arg(expected)
                                        .arg(blockIndex)
                                        .arg(totalChunks)
                                        .arg(missing->size()));
        const std::vector<std::uint16_t> asked(missing->begin(), missing->begin() + static_cast<std::ptrdiff_t>(expected));
        m_module->executeParameter(*m_operations.chunks, chunkRequest(blockIndex, asked), false, 0);
    }

    const auto deadline = std::chrono::steady_clock::now() + chunkWait(expected, m_timings);
    const std::stop_token token = utility::ThisThread::stopToken();
    std::unique_lock lock(m_mutex);
    while (m_store.transferCount < expected && canIf->isConnected()) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline)
            break;
        const auto slice = std::min<std::chrono::steady_clock::duration>(m_timings.chunkPoll, deadline - now);
        m_arrived.wait_for(lock, token, slice, [&] { return m_store.transferCount >= expected; });
        if (token.stop_requested())
            throw utility::InterruptedError("event-log transfer stopped");
    }
}

QByteArray ComponentLogReader::readBlockBytes(const LogBlockInfo &block)
{
    const std::size_t blockSize = static_cast<std::size_t>(std::clamp<std::int64_t>(block.blockSize, 0, LogInfo::MaxBlockSize));
    const std::size_t total = (blockSize + ChunkSize - 1) / ChunkSize;
    const auto index = static_cast<std::uint16_t>(block.blockIndex);
    {
        std::lock_guard lock(m_mutex);
        m_store.chunks.assign(total, {});
        m_store.received.assign(total, 0);
        m_store.thisTransfer.assign(total, 0);
        m_store.receivedCount = 0;
        m_store.transferCount = 0;
    }
    readBlockChunks(index, total, nullptr);
    int repairs = 0;
    std::vector<std::uint16_t> missing;
    for (;;) {
        {
            std::lock_guard lock(m_mutex);
            if (m_store.receivedCount >= total)
                break;
            missing.clear();
            for (std::size_t i = 0; i < total; ++i) {
                if (!m_store.received[i])
                    missing.push_back(static_cast<std::uint16_t>(i));
            }
        }
        if (repairs >= m_timings.repairAttempts || !m_module->isAppConnected())
            break;
        pause(m_timings.pause);
        readBlockChunks(index, total, &missing);
        ++repairs;
    }
    std::lock_guard lock(m_mutex);
    if (m_store.receivedCount < total) {
        throw LogTransferError("Failed to retrieve all chunks for block " + std::to_string(block.blockIndex) + " after "
                               + std::to_string(repairs) + " attempts");
    }
    QByteArray out(static_cast<qsizetype>(blockSize), '\xFF');
    for (std::size_t i = 0; i < total; ++i) {
        const std::size_t at = i * ChunkSize;
        const std::size_t n = std::min(ChunkSize, blockSize - at);
        std::copy_n(m_store.chunks[i].begin(), n, reinterpret_cast<std::uint8_t *>(out.data()) + at);
    }
    return out;
}

} // namespace gantrel::kovanta::eventlog
