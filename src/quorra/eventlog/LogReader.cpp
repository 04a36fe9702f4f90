#include "quorra/eventlog/LogReader.h"

#include "connectivity/CANif.h"
#include "quorra/FirmwareType.h"
#include "quorra/ModuleType.h"
#include "quorra/QuorraModule.h"
#include "quorra/VersionUtil.h"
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
    return QString::fromStdString(connectivity::CANif::byteArray2Hex(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t *>(bytes.constData()),
                                      static_cast<std::size_t>(bytes.size()))));
}

std::span<const std::uint8_t> bytesOf(const QByteArray &bytes)
{
    return {reinterpret_cast<const std::uint8_t *>(bytes.constData()), static_cast<std::size_t>(bytes.size())};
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
    : m_can(std::move(can)), m_timings(timings), m_chunkBuffer(65536), m_listener(std::make_unique<Listener>(*this))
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
    return m_inProgress.load() && !m_cancelled.load() && m_can && m_can->isConnected() &&
           !utility::ThisThread::isInterrupted();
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
        std::optional<QList<Log>> records;
        for (int attempt = 0; attempt < m_timings.sectorAttempts && !records && running(); ++attempt)
            records = fetchSector(sector);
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
    sendCanMessage(QorCANMessage(m_commandRequestId, {static_cast<std::uint8_t>(EventLogCmdReq::GET_INFO), 0, 0, 0, 0, 0, 0, 0}));
    const QByteArray payload = takeResponse(EventLogCmdResp::INFO, m_timings.infoTimeout).value_or(QByteArray());
    if (payload.size() < 5 || static_cast<std::uint8_t>(payload[0]) != static_cast<std::uint8_t>(EventLogCmdResp::INFO)) {
        QuorraModule::debugError(QStringLiteral("Error: bad response to INFO ") + hexText(payload));
        return std::nullopt;
    }
    std::array<std::int64_t, 3> v{};
    utility::MyStruct::unpack("<BHH", bytesOf(payload), v);
    return std::pair{static_cast<std::uint16_t>(v[1]), static_cast<std::uint16_t>(v[2])};
}

std::optional<QList<Log>> LogReader::fetchSector(std::uint16_t sector)
{
    clearChunks();
    clearResponses();
    std::array<std::uint8_t, 3> request{};
    const std::array<std::int64_t, 2> fields{static_cast<std::int64_t>(EventLogCmdReq::GET_SECTOR), sector};
    utility::MyStruct::pack("<BH", fields, request);
    sendCanMessage(QorCANMessage(m_commandRequestId, request));

    const QByteArray start = takeResponse(EventLogCmdResp::SECTOR_START, m_timings.sectorStartTimeout).value_or(QByteArray());
    if (start.size() < 5) {
        QuorraModule::debugError(QStringLiteral("Error: response is too short"));
        return std::nullopt;
    }
    std::array<std::int64_t, 3> v{};
    utility::MyStruct::unpack("<BHH", bytesOf(start), v);
    const bool isStart = v[0] == static_cast<std::int64_t>(EventLogCmdResp::SECTOR_START);
    if (isStart && v[1] == NoSector)
        return QList<Log>();
    if (!isStart || v[1] != sector) {
        QuorraModule::debugError(QStringLiteral("Error: bad response to SECTOR_START ") + hexText(start));
        return std::nullopt;
    }
    const auto length = static_cast<std::size_t>(v[2]);
    if (length == 0)
        return QList<Log>();
    const std::size_t n = (length + ChunkSize - 1) / ChunkSize;

    const QByteArray end = takeResponse(EventLogCmdResp::SECTOR_END, m_timings.sectorEndTimeout).value_or(QByteArray());
    if (end.size() < 5 || static_cast<std::uint8_t>(end[0]) != static_cast<std::uint8_t>(EventLogCmdResp::SECTOR_END)) {
        QuorraModule::debugError(QStringLiteral("Error: bad response ") + hexText(end));
        return std::nullopt;
    }

    // Only the indices 0 to n - 1 belong to this sector; stray or late chunks of other
    // indices neither count nor get assembled.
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
    if (!missingChunks(n).empty()) {
        QuorraModule::debugError(QStringLiteral("Error: too many errors"));
        return std::nullopt;
    }

    std::vector<std::uint8_t> image(length, 0);
    {
        std::lock_guard lock(m_chunkMutex);
        for (std::size_t i = 0; i < n; ++i) {
            const Chunk &chunk = m_chunkBuffer[i];
            const std::size_t count = std::min<std::size_t>(chunk.length, length - ChunkSize * i);
            std::copy_n(chunk.data.begin(), count, image.begin() + static_cast<std::ptrdiff_t>(ChunkSize * i));
        }
    }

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
        std::array<std::uint8_t, 7> request{};
        const std::array<std::int64_t, 4> fields{static_cast<std::int64_t>(EventLogCmdReq::GET_CHUNKS), c0, c1, c2};
        utility::MyStruct::pack("<BHHH", fields, request);
        sendCanMessage(QorCANMessage(m_commandRequestId, request));
        if (!m_cancelled.load())
            wait->awaitResult(m_timings.chunkTimeout);
    }
}

void LogReader::sendCanMessage(const QorCANMessage &message)
{
    // Written on the reading thread; the answer's wait was armed before (clearResponses), so
    // an answer that comes before the wait begins is kept.
    if (!m_can || !m_can->isConnected())
        return;
    for (const connectivity::CANMessage &frame : message.getCANMessagesToSend()) {
        if (!m_can->isConnected() || !m_inProgress.load())
            return;
        m_can->writeImpl(frame);
    }
}

void LogReader::clearResponses()
{
    std::lock_guard lock(m_responseMutex);
    m_responses.clear();
}

std::optional<QByteArray> LogReader::takeResponse(EventLogCmdResp expected, std::chrono::milliseconds timeout)
{
    const auto code = static_cast<char>(expected);
    const auto matching = [&] {
        return std::find_if(m_responses.begin(), m_responses.end(),
                            [&](const QByteArray &r) { return !r.isEmpty() && r[0] == code; });
    };
    const std::stop_token token = utility::ThisThread::stopToken();
    std::stop_callback wake(token, [this] {
        { std::lock_guard lock(m_responseMutex); }
        m_responseCv.notify_all();
    });
    std::unique_lock lock(m_responseMutex);
    // Frames may be delivered out of order (SECTOR_END before its SECTOR_START): wait for an
    // answer of the expected kind and leave the others queued for the next wait.
    m_responseCv.wait_for(lock, timeout, [&] {
        return matching() != m_responses.end() || m_cancelled.load() || token.stop_requested();
    });
    if (m_responses.empty() || m_cancelled.load() || token.stop_requested())
        return std::nullopt;
    auto it = matching();
    if (it == m_responses.end())
        it = m_responses.begin(); // nothing of that kind came: the first answer tells what did
    QByteArray payload = std::move(*it);
    m_responses.erase(it);
    return payload;
}

void LogReader::handleResponse(std::span<const std::uint8_t> payload)
{
    {
        std::lock_guard lock(m_responseMutex);
        if (m_responses.size() >= MaxQueuedResponses)
            m_responses.pop_front();
        m_responses.emplace_back(reinterpret_cast<const char *>(payload.data()), static_cast<qsizetype>(payload.size()));
    }
    m_responseCv.notify_all();
}

void LogReader::handleChunk(std::span<const std::uint8_t> payload)
{
    if (payload.size() < 2)
        return;
    const auto index = static_cast<std::uint16_t>(payload[0] | payload[1] << 8);
    const std::span<const std::uint8_t> data = payload.subspan(2);
    {
        std::lock_guard lock(m_chunkMutex);
        Chunk &chunk = m_chunkBuffer[index];
        chunk.length = static_cast<std::uint8_t>(std::min(data.size(), chunk.data.size()));
        std::copy_n(data.begin(), chunk.length, chunk.data.begin());
        m_chunkPresent.set(index);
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

void LogReader::clearChunks()
{
    std::lock_guard lock(m_chunkMutex);
    m_chunkPresent.reset();
}

std::vector<std::uint16_t> LogReader::missingChunks(std::size_t n) const
{
    std::vector<std::uint16_t> missing;
    std::lock_guard lock(m_chunkMutex);
    for (std::size_t i = 0; i < n; ++i)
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
