#include "quorra/eventlog/LogReader.h"

#include "connectivity/CANif.h"
#include "quorra/FirmwareType.h"
#include "quorra/ModuleType.h"
#include "quorra/QuorraModule.h"
#include "quorra/VersionUtil.h"
#include "quorra/eventlog/LogVersion.h"
#include "utility/InterruptedError.h"
#include "utility/MyStruct.h"
#include "utility/ThisThread.h"

#include <algorithm>
#include <stop_token>

namespace gantrel::quorra::eventlog {

namespace {

// Responses kept for the next waits at most; older ones are dropped first.
constexpr std::size_t MaxQueuedResponses = 16;

QString hexText(const QByteArray &bytes)
{
    return QString::fromStdString(connectivity::CANif::byteArray2Hex(std::span<const std::uint8_t>(
        reinterpret_cast<const std::uint8_t *>(bytes.constData()), static_cast<std::size_t>(bytes.size()))));
}

std::span<const std::uint8_t> bytesOf(const QByteArray &bytes)
{
    return {reinterpret_cast<const std::uint8_t *>(bytes.constData()), static_cast<std::size_t>(bytes.size())};
}

// Callers check the length first.
std::uint16_t u16At(std::span<const std::uint8_t> bytes, std::size_t at)
{
    return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

std::int64_t steadyNowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

} // namespace

const std::int64_t LogReader::FIRST_SUPPORTED_FW_VERSION = static_cast<std::int64_t>(
    VersionUtil::constructVersion(ModuleType::GLIMRA_HUB, FirmwareType::APP, QStringLiteral("2.4-RC3")));

class LogReader::Listener final : public connectivity::CANMessageListener
{
public:
    explicit Listener(LogReader &reader) : m_reader(reader) {}

    void receiveCANMessage(const connectivity::CANMessage &frame) override
    {
        const QorCANMessage message(frame);
        if (!message.valid())
            return;
        if (message.canId() == m_reader.m_commandResponseId)
            m_reader.handleResponse(message.payload());
        else if (message.canId() == m_reader.m_dataReceiveID)
            m_reader.handleChunk(message.payload());
    }

private:
    LogReader &m_reader;
};

LogReader::LogReader(std::shared_ptr<connectivity::CANif> can) : LogReader(std::move(can), Timings{}) {}

LogReader::LogReader(std::shared_ptr<connectivity::CANif> can, Timings timings)
    : m_can(std::move(can))
    , m_timings(timings)
    , m_chunkBuffer(MaxChunks)
    , m_askedNow(MaxChunks, 0)
    , m_answeredNow(MaxChunks, 0)
    , m_askedBefore(MaxChunks, 0)
    , m_earlySize(MaxChunks, 0)
    , m_listener(std::make_unique<Listener>(*this))
{
}

LogReader::~LogReader()
{
    if (m_registered.exchange(false) && m_can)
        m_can->removeMessageListener(m_listener.get());
}

std::vector<std::uint16_t> LogReader::sectorList(std::uint16_t oldest, std::uint16_t newest)
{
    // Truncating remainder: c is negative when newest - oldest + 8 is.
    const int o = oldest;
    const int n = newest;
    const int c = (n - o + 8) % 8;
    std::vector<std::uint16_t> list;
    for (int i = 0; i <= c; ++i) {
        const int s = (n - i + 8) % 8;
        list.push_back(static_cast<std::uint16_t>(s));
        if (s == o)
            break;
    }
    return list;
}

bool LogReader::running() const
{
    return m_inProgress.load() && !m_cancelled.load() && m_can && m_can->isConnected()
           && !utility::ThisThread::isInterrupted();
}

bool LogReader::read(utility::ProgressNotifier *notifier, const Consumer &consumer)
{
    m_notifier = notifier;
    m_inProgress.store(!m_cancelled.load());
    if (m_can) {
        m_can->addMessageListener(m_listener.get(),
                                  {QorCANMessage::idOf(m_commandResponseId), QorCANMessage::idOf(m_dataReceiveID)});
        m_registered.store(true);
    }
    try {
        return runSteps(consumer);
    } catch (const std::exception &e) {
        QuorraModule::debugError(QStringLiteral("Error: ") + QString::fromUtf8(e.what()));
    } catch (...) {
        QuorraModule::debugError(QStringLiteral("Error: null"));
    }
    return exit(false);
}

bool LogReader::runSteps(const Consumer &consumer)
{
    std::optional<std::pair<std::uint16_t, std::uint16_t>> info;
    for (int attempt = 0; attempt < m_timings.infoAttempts && !info && running(); ++attempt)
        info = fetchInfo();
    if (!info) {
        QuorraModule::debugError(QStringLiteral("Error: could not fetch logs memory info"));
        return exit(false);
    }
    const auto [oldest, newest] = *info;
    if (oldest == NoSector && newest == NoSector) {
        QuorraModule::debugInfo(QStringLiteral("Logs memory is empty"));
        return exit(true);
    }

    const std::vector<std::uint16_t> sectors = sectorList(oldest, newest);
    std::size_t done = 0;
    for (const std::uint16_t sector : sectors) {
        if (!running())
            break;
        const std::optional<QList<Log>> records = readSector(sector);
        if (!records) {
            QuorraModule::debugError(QStringLiteral("Error: could not fetch memory logs, too many errors"));
            return exit(false);
        }
        {
            std::lock_guard lock(m_logsMutex);
            m_logs.append(*records);
        }
        ++done;
        if (m_notifier)
            m_notifier->updateProgress(static_cast<double>(done) / static_cast<double>(sectors.size()));
        if (consumer)
            consumer(*records);
    }
    // A run that stopped with sectors still unread (disconnected, cancelled) has failed; what
    // was read stays in getLogs().
    return exit(done == sectors.size());
}

std::optional<std::pair<std::uint16_t, std::uint16_t>> LogReader::fetchInfo()
{
    clearResponses();
    sendCanMessage(
        QorCANMessage(m_commandRequestId, {static_cast<std::uint8_t>(EventLogCmdReq::GET_INFO), 0, 0, 0, 0, 0, 0, 0}));
    const QByteArray payload = takeResponse(EventLogCmdResp::INFO, m_timings.infoTimeout).value_or(QByteArray());
    if (payload.size() < 5 || static_cast<std::uint8_t>(payload[0]) != static_cast<std::uint8_t>(EventLogCmdResp::INFO)) {
        QuorraModule::debugError(QStringLiteral("Error: bad response to INFO ") + hexText(payload));
        return std::nullopt;
    }
    std::array<std::int64_t, 3> v{};
    utility::MyStruct::unpack("<BHH", bytesOf(payload), v);
    return std::pair{static_cast<std::uint16_t>(v[1]), static_cast<std::uint16_t>(v[2])};
}

std::optional<QList<Log>> LogReader::readSector(std::uint16_t sector)
{
    // A read that may hold a stray chunk counts only when the next one gives the same bytes;
    // a read free of doubt counts at once. Failed attempts and disagreeing reads count against
    // the attempts; the first doubtful read does not.
    std::optional<std::vector<std::uint8_t>> doubtful;
    int failures = 0;
    while (failures < m_timings.sectorAttempts && running()) {
        std::optional<SectorRead> read = fetchSector(sector);
        if (!read) {
            ++failures;
            continue;
        }
        if (!read->needsConfirmation || (doubtful && *doubtful == read->image))
            return decodeRecords(read->image);
        if (doubtful) {
            ++failures;
            QuorraModule::debugError(QStringLiteral("Error: two reads of sector %1 differ").arg(sector));
        }
        doubtful = std::move(read->image);
    }
    return std::nullopt;
}

std::optional<LogReader::SectorRead> LogReader::fetchSector(std::uint16_t sector)
{
    if (m_drainFirst)
        drainStrays();
    // Until the attempt proves regular, whatever it leaves in flight is drained before the next.
    m_drainFirst = true;
    m_attemptAsked = false;
    beginAttempt(sector);
    struct EndAttempt
    {
        LogReader &reader;
        ~EndAttempt() { reader.endAttempt(); }
    } endOnEveryWayOut{*this};

    clearResponses();
    std::array<std::uint8_t, 3> request{};
    const std::array<std::int64_t, 2> fields{static_cast<std::int64_t>(EventLogCmdReq::GET_SECTOR), sector};
    utility::MyStruct::pack("<BH", fields, request);
    m_requestedSector = sector;
    if (sendCanMessage(QorCANMessage(m_commandRequestId, request))) {
        std::lock_guard lock(m_responseMutex);
        ++m_sectorRequestsSent;
    }

    const QByteArray start =
        takeResponse(EventLogCmdResp::SECTOR_START, m_timings.sectorStartTimeout).value_or(QByteArray());
    if (start.size() < 5) {
        QuorraModule::debugError(QStringLiteral("Error: response is too short"));
        return std::nullopt;
    }
    std::array<std::int64_t, 3> v{};
    utility::MyStruct::unpack("<BHH", bytesOf(start), v);
    const bool isStart = v[0] == static_cast<std::int64_t>(EventLogCmdResp::SECTOR_START);
    if (isStart && v[1] == NoSector) {
        m_drainFirst = !onlyAnswerWasStart();
        return SectorRead{};
    }
    if (!isStart || v[1] != sector) {
        QuorraModule::debugError(QStringLiteral("Error: bad response to SECTOR_START ") + hexText(start));
        return std::nullopt;
    }
    // The listener opened the store with the first SECTOR_START of this sector it saw; its
    // length rules the chunks taken. Another length here means the sector changed under way.
    std::size_t length = 0;
    {
        std::lock_guard lock(m_chunkMutex);
        length = m_windowOpen ? m_windowLength : static_cast<std::size_t>(v[2]);
        if (!m_windowOpen || m_windowLength != static_cast<std::size_t>(v[2]))
            m_strayCopy = true;
    }
    if (length == 0) {
        m_drainFirst = !onlyAnswerWasStart();
        return SectorRead{};
    }
    const std::size_t n = (length + ChunkSize - 1) / ChunkSize;

    const QByteArray end = takeResponse(EventLogCmdResp::SECTOR_END, m_timings.sectorEndTimeout).value_or(QByteArray());
    if (end.size() < 5 || static_cast<std::uint8_t>(end[0]) != static_cast<std::uint8_t>(EventLogCmdResp::SECTOR_END)) {
        QuorraModule::debugError(QStringLiteral("Error: bad response ") + hexText(end));
        return std::nullopt;
    }

    // A chunk the display sent before SECTOR_END can still be on its way on another dispatcher
    // thread: it is not missing.
    m_can->waitForEarlierFrames(m_timings.chunkTimeout);
    int passes = 0;
    for (std::vector<std::uint16_t> missing = missingChunks(n); !missing.empty(); missing = missingChunks(n)) {
        if (passes >= m_timings.maxCompletionPasses || !running())
            break;
        ++passes;
        fetchMissingChunks(missing);
    }
    {
        std::lock_guard lock(m_waitsMutex);
        m_missingChunksLocks.clear();
    }

    SectorRead read;
    bool complete = true;
    bool strayCopy = false;
    bool possibleStray = false;
    bool regular = false;
    {
        std::lock_guard lock(m_chunkMutex);
        // Closed first, so nothing changes the chunks while they are copied.
        m_windowSector = NoSector;
        m_windowOpen = false;
        for (std::size_t i = 0; i < n && complete; ++i)
            complete = m_chunkPresent.test(i);
        if (complete) {
            read.image.resize(length);
            for (std::size_t i = 0; i < n; ++i) {
                const std::size_t count = std::min(ChunkSize, length - ChunkSize * i);
                std::copy_n(m_chunkBuffer[i].data.begin(), count,
                            read.image.begin() + static_cast<std::ptrdiff_t>(ChunkSize * i));
            }
        }
        strayCopy = m_strayCopy;
        possibleStray = m_possibleStray;
        // Exactly the burst and its two responses, nothing asked again: nothing is left in flight.
        regular = !m_attemptAsked && m_chunkFrames == n && m_responseFrames == 2;
    }
    if (!complete) {
        QuorraModule::debugError(QStringLiteral("Error: too many errors"));
        return std::nullopt;
    }
    m_drainFirst = !regular;
    read.needsConfirmation = strayCopy || possibleStray || (m_attemptAsked && !everyRecordChecks(read.image));
    return read;
}

bool LogReader::onlyAnswerWasStart() const
{
    std::lock_guard lock(m_chunkMutex);
    return m_chunkFrames == 0 && m_responseFrames == 1;
}

QList<Log> LogReader::decodeRecords(const std::vector<std::uint8_t> &image)
{
    const std::size_t length = image.size();
    QList<Log> records;
    for (std::size_t offset = HeaderSize; offset < length; offset += Log::RecordSize) {
        std::array<std::uint8_t, Log::RecordSize> record{};
        std::copy_n(image.begin() + static_cast<std::ptrdiff_t>(offset), std::min(Log::RecordSize, length - offset),
                    record.begin());
        try {
            records.prepend(Log(record));
        } catch (const std::exception &e) {
            QuorraModule::debugError(QStringLiteral("Error: could not parse log entry") + QString::fromUtf8(e.what()));
        }
    }
    return records;
}

bool LogReader::everyRecordChecks(const std::vector<std::uint8_t> &image)
{
    const std::size_t length = image.size();
    for (std::size_t offset = HeaderSize; offset < length; offset += Log::RecordSize) {
        std::array<std::uint8_t, Log::RecordSize> record{};
        std::copy_n(image.begin() + static_cast<std::ptrdiff_t>(offset), std::min(Log::RecordSize, length - offset),
                    record.begin());
        const auto hmi = static_cast<std::int64_t>(record[10] | record[11] << 8 | record[12] << 16
                                                   | static_cast<std::uint32_t>(record[13]) << 24);
        if (!LogVersions::hasCheckValue(LogVersions::getLogVersion(hmi)) || !Log::checkValueMatches(record))
            return false;
    }
    return true;
}

void LogReader::fetchMissingChunks(const std::vector<std::uint16_t> &missing)
{
    for (std::size_t i = 0; i < missing.size(); i += 3) {
        if (!running())
            return;
        const std::uint16_t c0 = missing[i];
        const std::uint16_t c1 = i + 1 < missing.size() ? missing[i + 1] : NoChunk;
        const std::uint16_t c2 = i + 2 < missing.size() ? missing[i + 2] : NoChunk;
        const std::uint16_t last = c2 != NoChunk ? c2 : (c1 != NoChunk ? c1 : c0);
        auto wait = std::make_shared<utility::OneTimeCountDownLatch<bool>>();
        {
            std::lock_guard lock(m_waitsMutex);
            m_missingChunksLocks[last] = wait;
        }
        {
            // Answers to this request may still come during later attempts.
            std::lock_guard lock(m_chunkMutex);
            for (const std::uint16_t c : {c0, c1, c2})
                if (c < MaxChunks && m_askedNow[c] < 0xFF)
                    ++m_askedNow[c];
        }
        m_attemptAsked = true;
        std::array<std::uint8_t, 7> request{};
        const std::array<std::int64_t, 4> fields{static_cast<std::int64_t>(EventLogCmdReq::GET_CHUNKS), c0, c1, c2};
        utility::MyStruct::pack("<BHHH", fields, request);
        sendCanMessage(QorCANMessage(m_commandRequestId, request));
        if (!m_cancelled.load())
            wait->awaitResult(m_timings.chunkTimeout);
    }
}

void LogReader::drainStrays()
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point limit = Clock::now() + m_timings.strayDrainLimit;
    const std::stop_token token = utility::ThisThread::stopToken();
    std::stop_callback wake(token, [this] {
        {
            std::lock_guard lock(m_responseMutex);
        }
        m_responseCv.notify_all();
    });
    std::unique_lock lock(m_responseMutex);
    while (!m_cancelled.load() && !token.stop_requested()) {
        const Clock::time_point quietFrom =
            Clock::time_point(std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(m_lastFrameNs.load())))
            + m_timings.strayQuietTime;
        const Clock::time_point now = Clock::now();
        if (now >= quietFrom || now >= limit)
            return;
        m_responseCv.wait_until(lock, std::min(quietFrom, limit));
    }
}

bool LogReader::sendCanMessage(const QorCANMessage &message)
{
    // Written on the reading thread; the answer's wait was armed before (clearResponses), so
    // an answer that comes before the wait begins is kept.
    if (!m_can || !m_can->isConnected())
        return false;
    for (const connectivity::CANMessage &frame : message.getCANMessagesToSend()) {
        if (!m_can->isConnected() || !m_inProgress.load() || !m_can->writeImpl(frame))
            return false;
    }
    return true;
}

void LogReader::clearResponses()
{
    std::lock_guard lock(m_responseMutex);
    m_responses.clear();
}

bool LogReader::isStaleStart(const Response &response) const
{
    // The display answers sector requests in order, one SECTOR_START each: one numbered below
    // the request under way answers an earlier request, and unless it names the sector asked
    // for ("no such sector" included) it says nothing about this one.
    return response.startNumber != 0 && response.startNumber < m_sectorRequestsSent
           && (response.payload.size() < 3 || u16At(bytesOf(response.payload), 1) != m_requestedSector);
}

std::optional<QByteArray> LogReader::takeResponse(EventLogCmdResp expected, std::chrono::milliseconds timeout)
{
    const auto code = static_cast<char>(expected);
    const auto matching = [&] {
        if (expected == EventLogCmdResp::SECTOR_START)
            std::erase_if(m_responses, [&](const Response &r) { return isStaleStart(r); });
        return std::find_if(m_responses.begin(), m_responses.end(),
                            [&](const Response &r) { return !r.payload.isEmpty() && r.payload[0] == code; });
    };
    const std::stop_token token = utility::ThisThread::stopToken();
    std::stop_callback wake(token, [this] {
        {
            std::lock_guard lock(m_responseMutex);
        }
        m_responseCv.notify_all();
    });
    std::unique_lock lock(m_responseMutex);
    // Frames may be delivered out of order (SECTOR_END before its SECTOR_START): wait for an
    // answer of the expected kind and leave the others queued for the next wait.
    m_responseCv.wait_for(
        lock, timeout, [&] { return matching() != m_responses.end() || m_cancelled.load() || token.stop_requested(); });
    if (m_responses.empty() || m_cancelled.load() || token.stop_requested())
        return std::nullopt;
    auto it = matching();
    if (it == m_responses.end())
        it = m_responses.begin(); // nothing of that kind came: the first answer tells what did
    QByteArray payload = std::move(it->payload);
    m_responses.erase(it);
    return payload;
}

void LogReader::noteFrame()
{
    m_lastFrameNs.store(steadyNowNs());
}

void LogReader::handleResponse(std::span<const std::uint8_t> payload)
{
    noteFrame();
    {
        // The first SECTOR_START of the sector asked for opens the chunk store; the store is
        // open before the reader can take that answer.
        std::lock_guard lock(m_chunkMutex);
        ++m_responseFrames;
        if (payload.size() >= 5 && payload[0] == static_cast<std::uint8_t>(EventLogCmdResp::SECTOR_START)
            && m_windowSector != NoSector && u16At(payload, 1) == m_windowSector) {
            const std::size_t length = u16At(payload, 3);
            if (!m_windowOpen) {
                m_windowOpen = true;
                m_windowLength = length;
                m_windowChunks = (length + ChunkSize - 1) / ChunkSize;
                for (std::size_t i = 0; i < m_earlyEnd; ++i) {
                    if (m_chunkPresent.test(i)
                        && (i >= m_windowChunks || m_earlySize[i] < std::min(ChunkSize, length - ChunkSize * i)))
                        m_chunkPresent.reset(i);
                }
                m_earlyEnd = 0;
            } else if (length != m_windowLength) {
                m_strayCopy = true;
            }
        }
    }
    {
        std::lock_guard lock(m_responseMutex);
        if (m_responses.size() >= MaxQueuedResponses)
            m_responses.pop_front();
        const bool isStart = !payload.empty() && payload[0] == static_cast<std::uint8_t>(EventLogCmdResp::SECTOR_START);
        m_responses.push_back(
            Response{QByteArray(reinterpret_cast<const char *>(payload.data()), static_cast<qsizetype>(payload.size())),
                     isStart ? ++m_startsSeen : 0});
    }
    m_responseCv.notify_all();
}

void LogReader::handleChunk(std::span<const std::uint8_t> payload)
{
    if (payload.size() < 2)
        return;
    noteFrame();
    const std::uint16_t index = u16At(payload, 0);
    const std::span<const std::uint8_t> data = payload.subspan(2);
    {
        std::lock_guard lock(m_chunkMutex);
        ++m_chunkFrames;
        // Whatever its fate, a copy of this index arrived: before it was asked for again (the
        // burst's own copy, then), or as a possible answer.
        if (index < MaxChunks) {
            if (m_askedNow[index] == 0)
                m_seenBeforeAsk.set(index);
            else if (m_answeredNow[index] < 0xFF)
                ++m_answeredNow[index];
        }
        if (!takeChunk(index, data))
            return;
    }
    std::shared_ptr<utility::OneTimeCountDownLatch<bool>> wait;
    {
        std::lock_guard lock(m_waitsMutex);
        const auto it = m_missingChunksLocks.find(index);
        if (it == m_missingChunksLocks.end())
            return;
        wait = std::move(it->second);
        m_missingChunksLocks.erase(it);
    }
    wait->release(true);
}

bool LogReader::takeChunk(std::uint16_t index, std::span<const std::uint8_t> data)
{
    // Only the request under way, one of its sector's indices, and all the bytes of that place
    // (the last chunk may carry padding beyond the sector's end). A chunk that comes after the
    // request and before its SECTOR_START (a dispatcher thread can hand that over after the
    // whole burst) is kept with its size; the SECTOR_START then drops what lies beyond the
    // sector or is too short for its place.
    std::size_t needed = 0;
    if (m_windowOpen) {
        if (index >= m_windowChunks)
            return false;
        needed = std::min(ChunkSize, m_windowLength - ChunkSize * index);
        if (data.size() < needed)
            return false;
    } else {
        if (m_windowSector == NoSector || index >= MaxChunks || data.empty())
            return false;
        needed = std::min(ChunkSize, data.size());
        if (m_chunkPresent.test(index))
            needed = std::min<std::size_t>(needed, m_earlySize[index]);
        m_earlySize[index] = static_cast<std::uint8_t>(needed);
        m_earlyEnd = std::max<std::size_t>(m_earlyEnd, index + 1u);
    }
    if (m_askedBefore[index] > 0) {
        --m_askedBefore[index];
        m_possibleStray = true;
    }
    Chunk &chunk = m_chunkBuffer[index];
    if (m_chunkPresent.test(index)
        && !std::equal(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(needed), chunk.data.begin()))
        m_strayCopy = true;
    std::copy_n(data.begin(), needed, chunk.data.begin());
    m_chunkPresent.set(index);
    return true;
}

void LogReader::beginAttempt(std::uint16_t sector)
{
    std::lock_guard lock(m_chunkMutex);
    // Copies of an index the last attempt asked for that may still come: one per request
    // naming it, plus the burst's own copy unless that came before the first request, less the
    // copies that came since. They count against later attempts until a chunk of that index
    // arrives there.
    for (std::size_t i = 0; i < MaxChunks; ++i) {
        if (m_askedNow[i] > 0) {
            const int pending = m_askedNow[i] + (m_seenBeforeAsk.test(i) ? 0 : 1) - m_answeredNow[i];
            if (pending > 0)
                m_askedBefore[i] = static_cast<std::uint8_t>(std::min(0xFF, m_askedBefore[i] + pending));
        }
        m_askedNow[i] = 0;
        m_answeredNow[i] = 0;
    }
    m_seenBeforeAsk.reset();
    m_windowSector = sector;
    m_windowOpen = false;
    m_windowLength = 0;
    m_windowChunks = 0;
    m_strayCopy = false;
    m_possibleStray = false;
    m_chunkFrames = 0;
    m_responseFrames = 0;
    m_earlyEnd = 0;
    m_chunkPresent.reset();
}

void LogReader::endAttempt()
{
    std::lock_guard lock(m_chunkMutex);
    m_windowSector = NoSector;
    m_windowOpen = false;
    m_earlyEnd = 0;
}

std::vector<std::uint16_t> LogReader::missingChunks(std::size_t n) const
{
    std::vector<std::uint16_t> missing;
    std::lock_guard lock(m_chunkMutex);
    for (std::size_t i = 0; i < n && i < MaxChunks; ++i)
        if (!m_chunkPresent.test(i))
            missing.push_back(static_cast<std::uint16_t>(i));
    return missing;
}

QList<Log> LogReader::getLogs() const
{
    std::lock_guard lock(m_logsMutex);
    return m_logs;
}

void LogReader::cancel()
{
    m_cancelled.store(true);
    m_inProgress.store(false);
    {
        std::lock_guard lock(m_responseMutex);
    }
    m_responseCv.notify_all();
    std::map<std::uint16_t, std::shared_ptr<utility::OneTimeCountDownLatch<bool>>> waits;
    {
        std::lock_guard lock(m_waitsMutex);
        waits.swap(m_missingChunksLocks);
    }
    for (auto &[index, wait] : waits)
        wait->release(false);
}

bool LogReader::exit(bool success)
{
    m_inProgress.store(false);
    m_finished.store(true);
    if (m_registered.exchange(false) && m_can)
        m_can->removeMessageListener(m_listener.get());
    if (m_notifier) {
        if (success)
            m_notifier->updateProgress(1.0);
        m_notifier->updateFinished(success);
    }
    return success;
}

} // namespace gantrel::quorra::eventlog
