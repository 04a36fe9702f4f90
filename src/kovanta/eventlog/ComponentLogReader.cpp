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
    const std::span<const std::uint8_t> data = frame.subspan(2, ChunkSize);
    // Read before the lock: the dispatcher threads delivering the next chunks wait for it.
    const auto now = std::chrono::steady_clock::now();
    bool wake = false;
    {
        std::lock_guard lock(m_mutex);
        if (!m_listening)
            return; // after the read: never counts
        m_lastFrame = std::max(m_lastFrame, now);
        ++m_store.frames;
        if (!m_storing)
            return;
        // The answer's first frame starts the reader's look for the link falling quiet, and as
        // many frames as asked for end a repair transfer: both wake the reader, no other does
        // (a wake-up per chunk would make it contend for the lock with the next delivery).
        ++m_store.transferFrames;
        wake = m_store.transferFrames == 1 || m_store.transferFrames == m_store.transferExpected;
        // Only the transfer under way, and only an index it asked for; beyond the block never counts.
        if (index < m_store.chunks.size() && m_store.wanted[index])
            wake = takeChunk(index, data) || wake;
    }
    if (wake)
        m_arrived.notify_all();
}

bool ComponentLogReader::takeChunk(std::size_t index, std::span<const std::uint8_t> data)
{
    Store &store = m_store;
    Pending &pending = m_pending;
    // The first copy of an index in a transfer answers one request: this read's, or an
    // earlier read's that may be late (a link that doubles frames brings more copies than
    // requests; they answer nothing).
    if (!store.thisTransfer[index]) {
        if (pending.askedBefore[index] > 0 && pending.origin[index] != pending.block) {
            // Perhaps the late answer to a read of another block. (A late copy from a read
            // of this block holds the same bytes and does no harm.)
            --pending.askedBefore[index];
            store.possibleStray = true;
            store.transferDoubt = true;
        } else if (pending.answeredNow[index] < 0xFF) {
            ++pending.answeredNow[index];
        }
    }
    auto &chunk = store.chunks[index];
    if (store.received[index] && !std::equal(data.begin(), data.end(), chunk.begin())) {
        // Two contents for one place: neither is trusted, the chunk is asked for again.
        store.differing = true;
        store.transferDoubt = true;
        store.received[index] = 0;
        --store.receivedCount;
    } else {
        std::copy(data.begin(), data.end(), chunk.begin());
        if (!store.received[index]) {
            store.received[index] = 1;
            ++store.receivedCount;
        }
    }
    if (store.thisTransfer[index])
        return false;
    store.thisTransfer[index] = 1;
    return ++store.transferCount == store.transferExpected;
}

std::shared_ptr<connectivity::CANif> ComponentLogReader::connectedInterface(std::uint16_t blockIndex) const
{
    auto canIf = m_module->getCANIf();
    if (!canIf || !canIf->isConnected()) {
        KovantaModule::debugError(toString(m_module->getDeviceRole()) + QStringLiteral(": Not connected while trying to read log block ")
                                  + QString::number(blockIndex));
        throw LogTransferError("Not connected to CAN interface");
    }
    return canIf;
}

void ComponentLogReader::readBlockChunks(std::uint16_t blockIndex, std::size_t totalChunks,
                                         const std::vector<std::uint16_t> *missing)
{
    const bool wholeBlock = missing == nullptr || missing->empty();
    const std::size_t expected = wholeBlock ? totalChunks : std::min(missing->size(), MaxChunksPerRequest);
    const auto canIf = connectedInterface(blockIndex);
    {
        std::lock_guard lock(m_mutex);
        std::fill(m_store.thisTransfer.begin(), m_store.thisTransfer.end(), 0);
        m_store.transferCount = 0;
        m_store.transferExpected = expected;
        m_store.transferFrames = 0;
        m_store.transferDoubt = false;
        const auto ask = [&](std::size_t i) {
            m_store.wanted[i] = 1;
            if (m_pending.askedNow[i] < 0xFF)
                ++m_pending.askedNow[i];
        };
        std::fill(m_store.wanted.begin(), m_store.wanted.end(), 0);
        if (expected == totalChunks) {
            for (std::size_t i = 0; i < totalChunks; ++i)
                ask(i);
        } else {
            for (std::size_t k = 0; k < expected; ++k)
                ask((*missing)[k]);
        }
        m_storing = true;
    }
    struct Cleanup
    {
        ComponentLogReader &reader;
        ~Cleanup()
        {
            std::lock_guard lock(reader.m_mutex);
            reader.m_storing = false;
        }
    } cleanup{*this};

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

    // The module marks no end of its answer. A whole-block answer is over only when the link
    // falls quiet after it: an unasked copy can come ahead of an index's own one, which then
    // comes after every index already has a copy and must still meet it here. A repair ends
    // as soon as its asked indexes came or as many frames as it asked for: a module answering
    // other chunks than asked does not hold it for its whole wait.
    const bool askedWholeBlock = expected == totalChunks;
    const auto sentAt = std::chrono::steady_clock::now();
    const auto deadline = sentAt + chunkWait(expected, m_timings);
    const std::stop_token token = utility::ThisThread::stopToken();
    std::unique_lock lock(m_mutex);
    while (expected > 0 && canIf->isConnected()) {
        const auto now = std::chrono::steady_clock::now();
        const bool answered = m_store.transferFrames > 0;
        const auto quietAt = std::max(m_lastFrame, sentAt) + m_timings.answerQuietTime;
        if (answered && now >= quietAt)
            break;
        if (!askedWholeBlock && (m_store.transferCount >= expected || m_store.transferFrames >= expected))
            break;
        if (now >= deadline) {
            if (askedWholeBlock && answered) {
                // The link did not fall quiet: what is still coming is not known.
                m_store.possibleStray = true;
                m_store.transferDoubt = true;
            }
            break;
        }
        const auto until = answered ? std::min(quietAt, deadline) : deadline;
        const auto slice = std::min<std::chrono::steady_clock::duration>(m_timings.chunkPoll, until - now);
        m_arrived.wait_for(lock, token, slice, [&, frames = m_store.transferFrames, count = m_store.transferCount] {
            return m_store.transferFrames != frames || m_store.transferCount != count;
        });
        if (token.stop_requested())
            throw utility::InterruptedError("event-log transfer stopped");
    }
    lock.unlock();
    // The interface's dispatcher threads can hand a chunk over after later ones: everything the
    // module sent before the last chunk seen reaches the store before the transfer closes, so an
    // unasked copy of an index meets the asked one whichever of them arrives first.
    awaitEarlierFrames(*canIf, expected);
    bool irregular = false;
    {
        std::lock_guard check(m_mutex);
        irregular = m_store.transferDoubt || m_store.transferFrames > expected;
    }
    if (irregular) {
        // Copies that answer nothing came: the module may still be sending the asked ones, which
        // must meet them here, not in a later transfer.
        drainStrays();
        awaitEarlierFrames(*canIf, expected);
    }
}

void ComponentLogReader::awaitEarlierFrames(connectivity::CANif &canIf, std::size_t expected)
{
    const std::stop_token token = utility::ThisThread::stopToken();
    const auto limit = std::chrono::steady_clock::now() + chunkWait(expected, m_timings);
    while (!canIf.waitForEarlierFrames(m_timings.chunkPoll)) {
        if (token.stop_requested())
            throw utility::InterruptedError("event-log transfer stopped");
        if (std::chrono::steady_clock::now() >= limit) {
            std::lock_guard doubt(m_mutex);
            m_store.possibleStray = true; // what is still on its way is not known
            m_store.transferDoubt = true;
            return;
        }
    }
}

void ComponentLogReader::beginRead(std::uint16_t blockIndex, std::size_t total)
{
    std::lock_guard lock(m_mutex);
    // What the last read asked for and did not get may still come: it counts against the
    // reads of other blocks that follow, until a copy of that index arrives in one of them.
    Pending &p = m_pending;
    for (std::size_t i = 0; i < p.askedNow.size(); ++i) {
        if (p.askedNow[i] > p.answeredNow[i]) {
            if (p.askedBefore[i] == 0)
                p.origin[i] = p.block;
            else if (p.origin[i] != p.block)
                p.origin[i] = MixedOrigin;
            p.askedBefore[i] = static_cast<std::uint8_t>(std::min(0xFF, p.askedBefore[i] + p.askedNow[i] - p.answeredNow[i]));
        }
        p.askedNow[i] = 0;
        p.answeredNow[i] = 0;
    }
    if (p.askedNow.size() < total) {
        p.askedNow.resize(total, 0);
        p.answeredNow.resize(total, 0);
        p.askedBefore.resize(total, 0);
        p.origin.resize(total, MixedOrigin);
    }
    p.block = blockIndex;
    m_store.chunks.assign(total, {});
    m_store.received.assign(total, 0);
    m_store.wanted.assign(total, 0);
    m_store.thisTransfer.assign(total, 0);
    m_store.receivedCount = 0;
    m_store.transferCount = 0;
    m_store.transferFrames = 0;
    m_store.frames = 0;
    m_store.differing = false;
    m_store.possibleStray = false;
    m_store.transferDoubt = false;
}

ComponentLogReader::Read ComponentLogReader::readOnce(std::uint16_t blockIndex, std::size_t blockSize, std::size_t total)
{
    beginRead(blockIndex, total);
    readBlockChunks(blockIndex, total, nullptr);
    Read read;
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
        if (read.repairs >= m_timings.repairAttempts || !m_module->isAppConnected())
            break;
        pause(m_timings.pause);
        readBlockChunks(blockIndex, total, &missing);
        ++read.repairs;
    }
    std::lock_guard lock(m_mutex);
    read.complete = m_store.receivedCount >= total;
    read.doubtful = read.repairs > 0 || m_store.differing || m_store.possibleStray;
    read.regular = !read.doubtful && m_store.frames == total;
    if (read.complete) {
        read.bytes = QByteArray(static_cast<qsizetype>(blockSize), '\xFF');
        for (std::size_t i = 0; i < total; ++i) {
            const std::size_t at = i * ChunkSize;
            const std::size_t n = std::min(ChunkSize, blockSize - at);
            std::copy_n(m_store.chunks[i].begin(), n, reinterpret_cast<std::uint8_t *>(read.bytes.data()) + at);
        }
    }
    return read;
}

void ComponentLogReader::drainStrays()
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point limit = Clock::now() + m_timings.strayDrainLimit;
    const std::stop_token token = utility::ThisThread::stopToken();
    std::unique_lock lock(m_mutex);
    for (;;) {
        const Clock::time_point quietFrom = m_lastFrame + m_timings.strayQuietTime;
        const Clock::time_point now = Clock::now();
        if (now >= quietFrom || now >= limit)
            return;
        m_arrived.wait_until(lock, token, std::min(quietFrom, limit), [] { return false; });
        if (token.stop_requested())
            throw utility::InterruptedError("event-log transfer stopped");
    }
}

QByteArray ComponentLogReader::readBlockBytes(const LogBlockInfo &block)
{
    const std::size_t blockSize = static_cast<std::size_t>(std::clamp<std::int64_t>(block.blockSize, 0, LogInfo::MaxBlockSize));
    const std::size_t total = (blockSize + ChunkSize - 1) / ChunkSize;
    const auto index = static_cast<std::uint16_t>(block.blockIndex);

    // Listening for the whole block, between its transfers too, so that late copies are seen.
    const auto canIf = connectedInterface(index);
    {
        std::lock_guard lock(m_mutex);
        m_listening = true;
        m_lastFrame = std::chrono::steady_clock::now();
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
            reader.m_listening = false;
        }
    } cleanup{*this, *canIf};

    std::optional<QByteArray> doubtful;
    for (int r = 0; r < std::max(1, m_timings.blockReads); ++r) {
        Read read = readOnce(index, blockSize, total);
        if (!read.regular)
            drainStrays();
        if (!read.complete) {
            throw LogTransferError("Failed to retrieve all chunks for block " + std::to_string(block.blockIndex) + " after "
                                   + std::to_string(read.repairs) + " attempts");
        }
        if (!read.doubtful || (doubtful && *doubtful == read.bytes))
            return read.bytes;
        if (doubtful) {
            KovantaModule::debugError(toString(m_module->getDeviceRole())
                                      + QStringLiteral(": Two reads of log block %1 differ").arg(block.blockIndex));
        }
        doubtful = std::move(read.bytes);
        // Read again, the whole block: a late copy is used up by the first read it lands in.
        pause(m_timings.pause);
    }
    throw LogTransferError("Reads of block " + std::to_string(block.blockIndex) + " did not agree in "
                           + std::to_string(std::max(1, m_timings.blockReads)) + " reads");
}

} // namespace gantrel::kovanta::eventlog
