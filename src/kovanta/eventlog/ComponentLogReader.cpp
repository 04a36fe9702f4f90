#include "kovanta/eventlog/ComponentLogReader.h"

#include "connectivity/CANMessage.h"
#include "connectivity/CANif.h"
#include "kovanta/KovantaModule.h"
#include "kovanta/eventlog/LogTransferError.h"
#include "utility/InterruptedError.h"
#include "utility/ThisThread.h"

#include <algorithm>
#include <map>
#include <utility>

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

ComponentLogReader::~ComponentLogReader()
{
    if (m_lateIf)
        m_lateIf->removeMessageListener(m_listener.get(), {});
}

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
        for (std::int64_t i = 0;
             i < info.numberOfBlocks && i < LogBlockInfo::EmptyEntry && wanted.size() < BlockInfoEntries; ++i) {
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
        const bool inBlock = index < m_store.chunks.size();
        const std::uint64_t h = inBlock ? digest(index, data) : 0;
        const bool suspect = inBlock && matchesOtherBlock(index, h);
        if (inBlock && !suspect)
            noteUnknown(index, h);
        if (!m_storing) {
            if (inBlock)
                takeLateChunk(index, data, suspect);
            return;
        }
        // The answer's first frame starts the reader's look for the link falling quiet, and as
        // many frames as asked for end a repair transfer: both wake the reader, no other does
        // (a wake-up per chunk would make it contend for the lock with the next delivery).
        // Another block's copy does not count as one of the frames asked for.
        ++m_store.transferFrames;
        if (!suspect)
            ++m_store.countedFrames;
        wake = m_store.transferFrames == 1 || (!suspect && m_store.countedFrames == m_store.transferExpected);
        // Only the transfer under way, and only an index it asked for; beyond the block never counts.
        if (inBlock && m_store.wanted[index]) {
            wake = takeChunk(index, data, suspect) || wake;
        } else if (suspect) {
            m_store.knownStray = true;
            m_store.transferDoubt = true;
        }
    }
    if (wake)
        m_arrived.notify_all();
}

std::uint64_t ComponentLogReader::digest(std::size_t index, std::span<const std::uint8_t> data) const
{
    // FNV-1a over the chunk's bytes inside the block (the last chunk's excess is never used).
    const std::size_t at = index * ChunkSize;
    const std::size_t n = at < m_store.blockSize ? std::min(ChunkSize, m_store.blockSize - at) : 0;
    std::uint64_t h = 0xcbf29ce484222325ULL;
    for (std::size_t k = 0; k < n; ++k)
        h = (h ^ data[k]) * 0x100000001b3ULL;
    return h;
}

bool ComponentLogReader::matchesOtherBlock(std::size_t index, std::uint64_t h) const
{
    const Store &store = m_store;
    if (index + 1 >= store.othersAt.size())
        return false;
    const auto first = store.others.begin() + store.othersAt[index];
    const auto last = store.others.begin() + store.othersAt[index + 1];
    return std::find(first, last, h) != last;
}

void ComponentLogReader::remember(std::uint16_t blockIndex, const QByteArray &bytes, std::size_t total)
{
    std::vector<std::uint64_t> digests(total);
    const auto *data = reinterpret_cast<const std::uint8_t *>(bytes.constData());
    std::lock_guard lock(m_mutex);
    for (std::size_t i = 0; i < total; ++i) {
        const std::size_t at = i * ChunkSize;
        const std::size_t n = std::min(ChunkSize, static_cast<std::size_t>(bytes.size()) - at);
        std::array<std::uint8_t, ChunkSize> chunk{};
        std::copy_n(data + at, n, chunk.begin());
        digests[i] = digest(i, chunk);
    }
    m_known[blockIndex] = std::move(digests);
}

void ComponentLogReader::noteUnknown(std::size_t index, std::uint64_t h)
{
    Store &store = m_store;
    if (index >= store.firstUnknown.size())
        return;
    if (store.firstUnknown[index] == 0) {
        store.firstUnknown[index] = h | 1; // 0 marks "none yet"
    } else if (store.firstUnknown[index] != (h | 1) && !store.unexplained[index]) {
        store.unexplained[index] = 1;
        ++store.unexplainedCount;
    }
}

void ComponentLogReader::question(std::uint16_t blockIndex)
{
    if (std::find(m_questioned.begin(), m_questioned.end(), blockIndex) == m_questioned.end())
        m_questioned.push_back(blockIndex);
}

std::vector<std::uint16_t> ComponentLogReader::takeQuestionedBlocks()
{
    std::lock_guard lock(m_mutex);
    return std::exchange(m_questioned, {});
}

void ComponentLogReader::startListeningForLateCopies()
{
    if (m_lateIf)
        return;
    auto canIf = m_module->getCANIf();
    if (!canIf || !canIf->isConnected())
        return;
    {
        std::lock_guard lock(m_mutex);
        if (!m_lastAccepted || m_store.chunks.empty())
            return;
        m_lateBlock = *m_lastAccepted;
        // The store still holds that block's read; copies now only meet it.
        for (std::size_t i = 0; i < m_store.chunks.size(); ++i)
            m_store.firstUnknown[i] = digest(i, m_store.chunks[i]) | 1;
        std::fill(m_store.unexplained.begin(), m_store.unexplained.end(), 0);
        m_store.unexplainedCount = 0;
        m_listening = true;
        m_lastFrame = std::chrono::steady_clock::now();
    }
    canIf->addMessageListener(m_listener.get(), {m_dataId});
    m_lateIf = std::move(canIf);
}

void ComponentLogReader::stopListeningForLateCopies()
{
    if (!m_lateIf)
        return;
    struct Cleanup
    {
        ComponentLogReader &reader;
        ~Cleanup()
        {
            reader.m_lateIf->removeMessageListener(reader.m_listener.get(), {});
            reader.m_lateIf.reset();
            std::lock_guard lock(reader.m_mutex);
            reader.m_listening = false;
        }
    } cleanup{*this};
    drainStrays();
    std::lock_guard lock(m_mutex);
    if (m_store.unexplainedCount > 0 || m_store.receivedCount < m_store.chunks.size())
        question(m_lateBlock);
}

void ComponentLogReader::takeLateChunk(std::size_t index, std::span<const std::uint8_t> data, bool suspect)
{
    Store &store = m_store;
    if (suspect) {
        store.knownStray = true;
        return; // another block's copy: the held one stays
    }
    if (!store.received[index] || std::equal(data.begin(), data.end(), store.chunks[index].begin()))
        return;
    // A copy with other bytes after the transfer closed: the held one may be the stray.
    store.differing = true;
    store.received[index] = 0;
    --store.receivedCount;
    if (store.suspect[index]) {
        store.suspect[index] = 0;
        --store.suspectCount;
    }
}

bool ComponentLogReader::takeChunk(std::size_t index, std::span<const std::uint8_t> data, bool suspect)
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
        store.thisTransfer[index] = 1;
    }
    if (suspect) {
        store.knownStray = true;
        store.transferDoubt = true;
    }
    auto &chunk = store.chunks[index];
    const auto keep = [&] {
        std::copy(data.begin(), data.end(), chunk.begin());
        if (store.suspect[index] != static_cast<std::uint8_t>(suspect)) {
            store.suspect[index] = suspect ? 1 : 0;
            suspect ? ++store.suspectCount : --store.suspectCount;
        }
        store.fromWhole[index] = store.wholeTransfer ? 1 : 0;
    };
    if (!store.received[index]) {
        keep();
        store.received[index] = 1;
        ++store.receivedCount;
    } else if (std::equal(data.begin(), data.end(), chunk.begin())) {
        if (store.wholeTransfer)
            store.fromWhole[index] = 1;
    } else if (store.suspect[index] && !suspect) {
        keep(); // the own copy beside another block's
    } else if (!store.suspect[index] && suspect) {
        // another block's copy beside the own one: kept out
    } else {
        // Two contents for one place that nothing tells apart: neither is trusted, the chunk
        // is asked for again.
        store.differing = true;
        store.transferDoubt = true;
        store.received[index] = 0;
        --store.receivedCount;
        if (store.suspect[index]) {
            store.suspect[index] = 0;
            --store.suspectCount;
        }
    }
    if (suspect || store.cleanThisTransfer[index])
        return false;
    store.cleanThisTransfer[index] = 1;
    return ++store.transferCount == store.transferExpected;
}

std::shared_ptr<connectivity::CANif> ComponentLogReader::connectedInterface(std::uint16_t blockIndex) const
{
    auto canIf = m_module->getCANIf();
    if (!canIf || !canIf->isConnected()) {
        KovantaModule::debugError(toString(m_module->getDeviceRole())
                                  + QStringLiteral(": Not connected while trying to read log block ")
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
        std::fill(m_store.cleanThisTransfer.begin(), m_store.cleanThisTransfer.end(), 0);
        m_store.transferCount = 0;
        m_store.countedFrames = 0;
        m_store.wholeTransfer = expected == totalChunks;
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
        KovantaModule::debugWarning(
            QStringLiteral("Requesting %1 missing chunks for block %2 (total chunks: %3, requested: %4)")
                .arg(expected)
                .arg(blockIndex)
                .arg(totalChunks)
                .arg(missing->size()));
        const std::vector<std::uint16_t> asked(missing->begin(),
                                               missing->begin() + static_cast<std::ptrdiff_t>(expected));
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
        if (!askedWholeBlock && (m_store.transferCount >= expected || m_store.countedFrames >= expected))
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

void ComponentLogReader::beginRead(std::uint16_t blockIndex, std::size_t blockSize, std::size_t total)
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
            p.askedBefore[i] =
                static_cast<std::uint8_t>(std::min(0xFF, p.askedBefore[i] + p.askedNow[i] - p.answeredNow[i]));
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
    m_store.cleanThisTransfer.assign(total, 0);
    m_store.suspect.assign(total, 0);
    m_store.fromWhole.assign(total, 0);
    m_store.reasked.assign(total, 0);
    m_store.blockSize = blockSize;
    // The other blocks' chunk digests, index by index, looked up for every copy that comes.
    m_store.others.clear();
    m_store.othersAt.assign(total + 1, 0);
    for (std::size_t i = 0; i < total; ++i) {
        m_store.othersAt[i] = static_cast<std::uint32_t>(m_store.others.size());
        for (const auto &[other, digests] : m_known) {
            if (other != blockIndex && i < digests.size()
                && std::find(m_store.others.begin() + m_store.othersAt[i], m_store.others.end(), digests[i])
                       == m_store.others.end())
                m_store.others.push_back(digests[i]);
        }
    }
    m_store.othersAt[total] = static_cast<std::uint32_t>(m_store.others.size());
    m_store.receivedCount = 0;
    m_store.suspectCount = 0;
    m_store.countedFrames = 0;
    m_store.knownStray = false;
    m_store.transferCount = 0;
    m_store.transferFrames = 0;
    m_store.frames = 0;
    m_store.differing = false;
    m_store.possibleStray = false;
    m_store.transferDoubt = false;
}

ComponentLogReader::Read ComponentLogReader::readOnce(std::uint16_t blockIndex, std::size_t blockSize, std::size_t total)
{
    beginRead(blockIndex, blockSize, total);
    readBlockChunks(blockIndex, total, nullptr);
    Read read;
    std::vector<std::uint16_t> asked;
    int fruitless = 0;
    bool drained = false;
    std::size_t missingBefore = 0;
    bool repairedMissing = false;
    for (;;) {
        std::size_t missingNow = 0;
        bool regularSoFar = false;
        {
            std::lock_guard lock(m_mutex);
            asked.clear();
            for (std::size_t i = 0; i < total; ++i) {
                if (!m_store.received[i])
                    asked.push_back(static_cast<std::uint16_t>(i));
            }
            missingNow = asked.size();
            // With nothing missing, an index held only by another block's copy is asked for
            // once more: the own copy may come then.
            if (asked.empty()) {
                for (std::size_t i = 0; i < total; ++i) {
                    if (m_store.received[i] && m_store.suspect[i] && !m_store.reasked[i])
                        asked.push_back(static_cast<std::uint16_t>(i));
                }
                for (std::size_t k = 0; k < asked.size() && k < MaxChunksPerRequest; ++k)
                    m_store.reasked[asked[k]] = 1;
            }
            regularSoFar = read.repairs == 0 && !m_store.differing && !m_store.possibleStray && !m_store.knownStray
                           && m_store.frames == total;
        }
        if (repairedMissing) {
            fruitless = missingNow < missingBefore ? 0 : fruitless + 1;
            repairedMissing = false;
        }
        if (asked.empty()) {
            // Late copies of what this read holds meet it before it is judged.
            if (drained || regularSoFar)
                break;
            drainStrays();
            drained = true;
            continue;
        }
        drained = false;
        if (read.repairs >= m_timings.repairAttempts || fruitless >= m_timings.fruitlessRepairs
            || !m_module->isAppConnected()) {
            // Given up: what is still on its way goes nowhere before the block is tried again.
            drainStrays();
            break;
        }
        pause(m_timings.pause);
        if (missingNow > 0) {
            missingBefore = missingNow;
            repairedMissing = true;
        }
        readBlockChunks(blockIndex, total, &asked);
        ++read.repairs;
    }
    std::lock_guard lock(m_mutex);
    read.complete = m_store.receivedCount >= total;
    read.doubtful = read.repairs > 0 || m_store.differing || m_store.possibleStray || m_store.knownStray
                    || m_store.suspectCount > 0;
    read.regular = !read.doubtful && m_store.frames == total;
    if (read.complete) {
        read.bytes = QByteArray(static_cast<qsizetype>(blockSize), '\xFF');
        read.weak.assign(total, 0);
        for (std::size_t i = 0; i < total; ++i) {
            const std::size_t at = i * ChunkSize;
            const std::size_t n = std::min(ChunkSize, blockSize - at);
            std::copy_n(m_store.chunks[i].begin(), n, reinterpret_cast<std::uint8_t *>(read.bytes.data()) + at);
            read.weak[i] = m_store.suspect[i] && !m_store.fromWhole[i];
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
    const std::size_t blockSize =
        static_cast<std::size_t>(std::clamp<std::int64_t>(block.blockSize, 0, LogInfo::MaxBlockSize));
    const std::size_t total = (blockSize + ChunkSize - 1) / ChunkSize;
    const auto index = static_cast<std::uint16_t>(block.blockIndex);

    stopListeningForLateCopies();
    // Listening for the whole block, between its transfers too, so that late copies are seen.
    const auto canIf = connectedInterface(index);
    {
        std::lock_guard lock(m_mutex);
        m_listening = true;
        m_lastFrame = std::chrono::steady_clock::now();
        // Over all reads of this block: copies of bytes no known block holds.
        m_store.firstUnknown.assign(total, 0);
        m_store.unexplained.assign(total, 0);
        m_store.unexplainedCount = 0;
        m_store.chunks.clear(); // no frame counts before the first read sizes the store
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

    // Doubtful reads so far; one counts once another gives the same bytes, unless both hold an
    // index only through a suspect copy from repairs (the same stray would make them agree).
    std::vector<Read> doubtful;
    const auto agrees = [](const Read &a, const Read &b) {
        if (a.bytes != b.bytes)
            return false;
        for (std::size_t i = 0; i < a.weak.size() && i < b.weak.size(); ++i) {
            if (a.weak[i] && b.weak[i])
                return false;
        }
        return true;
    };
    for (int r = 0; r < std::max(1, m_timings.blockReads); ++r) {
        Read read = readOnce(index, blockSize, total);
        if (!read.complete) {
            throw LogTransferError("Failed to retrieve all chunks for block " + std::to_string(block.blockIndex)
                                   + " after " + std::to_string(read.repairs) + " attempts");
        }
        const bool confirmed = !read.doubtful || std::any_of(doubtful.begin(), doubtful.end(), [&](const Read &d) {
            return agrees(d, read);
        });
        if (confirmed) {
            remember(index, read.bytes, total);
            std::lock_guard lock(m_mutex);
            // Copies of bytes no block this reader knows came beside this block's own: one may be
            // the late own copy of the block read before, which then may hold a stray.
            if (m_store.unexplainedCount > 0 && m_lastAccepted && *m_lastAccepted != index)
                question(*m_lastAccepted);
            m_lastAccepted = index;
            return read.bytes;
        }
        if (!doubtful.empty()) {
            KovantaModule::debugError(toString(m_module->getDeviceRole())
                                      + QStringLiteral(": Two reads of log block %1 differ").arg(block.blockIndex));
        }
        doubtful.push_back(std::move(read));
        // Read again, the whole block: a late copy is used up by the first read it lands in.
        pause(m_timings.pause);
    }
    throw LogTransferError("Reads of block " + std::to_string(block.blockIndex) + " did not agree in "
                           + std::to_string(std::max(1, m_timings.blockReads)) + " reads");
}

} // namespace gantrel::kovanta::eventlog
