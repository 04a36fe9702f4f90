#include "support/quorra/SimulatedEventLog.h"

#include "connectivity/CANif.h"
#include "utility/ThisThread.h"

namespace gantrel::test::quorra {

namespace {

constexpr std::int32_t RequestId = 0x465;
constexpr std::int32_t ResponseId = 0x455;
constexpr std::int32_t DataId = 0x475;
constexpr int ChunkSize = 6;

void putU16(QByteArray &b, std::uint16_t v)
{
    b.append(static_cast<char>(v & 0xFF));
    b.append(static_cast<char>(v >> 8));
}

std::uint16_t u16(const QByteArray &b, int at)
{
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(b[at]) | static_cast<std::uint8_t>(b[at + 1]) << 8);
}

QByteArray response(std::uint8_t code, std::uint16_t a, std::uint16_t b)
{
    QByteArray p(1, static_cast<char>(code));
    putU16(p, a);
    putU16(p, b);
    p.append(QByteArray(3, '\0'));
    return p;
}

int chunkCount(const QByteArray &image) { return (static_cast<int>(image.size()) + ChunkSize - 1) / ChunkSize; }

} // namespace

SimulatedEventLog::SimulatedEventLog(std::shared_ptr<connectivity::CANif> end, Options options)
    : m_end(std::move(end)), m_options(std::move(options))
{
    for (const auto &[sector, faults] : m_options.faults)
        m_wrongAnswersLeft[sector] = faults.wrongSectorAnswers;
}

SimulatedEventLog::~SimulatedEventLog() { stop(); }

void SimulatedEventLog::start()
{
    if (m_listening.exchange(true))
        return;
    m_sender = utility::WorkerThread("SimEventLog", [this](std::stop_token token) { run(token); });
    m_end->addMessageListener(this, {RequestId});
}

void SimulatedEventLog::stop()
{
    if (!m_listening.exchange(false))
        return;
    m_end->removeMessageListener(this);
    m_sender.requestStop();
    m_cv.notify_all();
    m_sender.join();
}

void SimulatedEventLog::receiveCANMessage(const connectivity::CANMessage &message)
{
    if (message.getId() != RequestId || message.getLength() == 0)
        return;
    {
        std::lock_guard lock(m_mutex);
        m_requests.push_back(message.dataBytes());
    }
    m_cv.notify_all();
}

int SimulatedEventLog::requestCount(std::uint8_t code) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_counts.find(code);
    return it == m_counts.end() ? 0 : it->second;
}

std::vector<std::uint16_t> SimulatedEventLog::chunksAskedFor() const
{
    std::lock_guard lock(m_mutex);
    return m_askedFor;
}

void SimulatedEventLog::run(std::stop_token token)
{
    while (!token.stop_requested()) {
        QByteArray request;
        {
            std::unique_lock lock(m_mutex);
            m_cv.wait(lock, token, [this] { return !m_requests.empty(); });
            if (token.stop_requested())
                return;
            request = m_requests.front();
            m_requests.pop_front();
            ++m_counts[static_cast<std::uint8_t>(request[0])];
        }
        if (!m_options.silent)
            answer(request);
    }
}

void SimulatedEventLog::answer(const QByteArray &request)
{
    switch (static_cast<std::uint8_t>(request[0])) {
    case 1:
        send(ResponseId, response(1, m_options.oldest, m_options.newest));
        break;
    case 2:
        if (request.size() >= 3)
            sendSector(u16(request, 1));
        break;
    case 3: {
        // Answers for the sector last asked for.
        std::vector<std::uint16_t> asked;
        for (int at = 1; at + 1 < request.size(); at += 2)
            if (u16(request, at) != 0xFFFF)
                asked.push_back(u16(request, at));
        {
            std::lock_guard lock(m_mutex);
            m_askedFor.insert(m_askedFor.end(), asked.begin(), asked.end());
        }
        for (std::uint16_t index : asked)
            sendChunk(m_options.sectors[m_currentSector], index);
        break;
    }
    default:
        break;
    }
}

void SimulatedEventLog::sendSector(std::uint16_t sector)
{
    if (sector >= 8 || m_options.sectors[sector].isNull()) {
        send(ResponseId, response(4, 0xFFFF, 0));
        return;
    }
    if (m_wrongAnswersLeft[sector] > 0) {
        --m_wrongAnswersLeft[sector];
        send(ResponseId, response(4, static_cast<std::uint16_t>((sector + 1) % 8), 100));
        return;
    }
    m_currentSector = sector;
    const QByteArray &image = m_options.sectors[sector];
    const SectorFaults faults = m_options.faults.count(sector) ? m_options.faults.at(sector) : SectorFaults{};
    if (faults.endFirst)
        send(ResponseId, response(5, sector, 0));
    send(ResponseId, response(4, sector, static_cast<std::uint16_t>(image.size())));
    const int n = chunkCount(image);
    for (int i = 0; i < n; ++i) {
        const auto index = static_cast<std::uint16_t>(i);
        if (faults.dropFromBurst.count(index) || faults.neverSend.count(index) || faults.late.count(index))
            continue;
        sendChunk(image, index);
        if (faults.repeat)
            sendChunk(image, index);
    }
    for (std::uint16_t index : faults.stray) {
        QByteArray p;
        putU16(p, index);
        p.append(QByteArray(ChunkSize, '\x5A'));
        send(DataId, p);
    }
    if (!faults.endFirst)
        send(ResponseId, response(5, sector, 0));
    if (!faults.late.empty()) {
        utility::ThisThread::sleepFor(m_options.lateDelay);
        for (std::uint16_t index : faults.late)
            sendChunk(image, index);
    }
    if (m_options.afterSector)
        m_options.afterSector(sector);
}

void SimulatedEventLog::sendChunk(const QByteArray &image, std::uint16_t index)
{
    const SectorFaults *faults = m_options.faults.count(m_currentSector) ? &m_options.faults.at(m_currentSector) : nullptr;
    if (faults && faults->neverSend.count(index))
        return;
    if (index >= chunkCount(image))
        return;
    QByteArray p;
    putU16(p, index);
    p.append(image.mid(index * ChunkSize, ChunkSize));
    send(DataId, p);
}

void SimulatedEventLog::send(std::int32_t id, const QByteArray &payload)
{
    m_end->writeImpl(connectivity::CANMessage(id, payload));
}

} // namespace gantrel::test::quorra
