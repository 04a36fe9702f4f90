#include "support/quorra/SimulatedEventLog.h"

#include "connectivity/CANif.h"
#include "quorra/DeviceRole.h"
#include "quorra/QorCANMessage.h"
#include "quorra/QuorraModule.h"
#include "quorra/display/parameters/DisplayParam.h"
#include "utility/ThisThread.h"

#include <algorithm>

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

int chunkCount(const QByteArray &image)
{
    return (static_cast<int>(image.size()) + ChunkSize - 1) / ChunkSize;
}

} // namespace

SimulatedEventLog::SimulatedEventLog(std::shared_ptr<connectivity::CANif> end, Options options)
    : m_end(std::move(end)), m_options(std::move(options)), m_random(m_options.chaos ? m_options.chaos->seed : 0)
{
    for (const auto &[sector, faults] : m_options.faults) {
        m_wrongAnswersLeft[sector] = faults.wrongSectorAnswers;
        m_lateAnswersLeft[sector] = faults.lateAnswers;
    }
}

SimulatedEventLog::~SimulatedEventLog()
{
    stop();
}

void SimulatedEventLog::start()
{
    if (m_listening.exchange(true))
        return;
    m_sender = utility::WorkerThread("SimEventLog", [this](std::stop_token token) { run(token); });
    const auto wiring = gantrel::quorra::QuorraModule::wiringOf(gantrel::quorra::DeviceRole::DISPLAY);
    using gantrel::quorra::QorCANMessage;
    m_end->addMessageListener(this, {RequestId, QorCANMessage::idOf(wiring.req), QorCANMessage::idOf(wiring.reqAuth)});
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

bool SimulatedEventLog::isEraseRequest(const connectivity::CANMessage &message)
{
    const gantrel::quorra::QorCANMessage qor(message);
    if (!qor.valid())
        return false;
    // An authenticated request carries its four bytes before the block's check value.
    const auto payload = qor.payload();
    if (payload.size() < 2)
        return false;
    const std::uint32_t id = payload[0] + 256u * (payload[1] & 0x7Fu);
    return id == static_cast<std::uint32_t>(gantrel::quorra::display::parameters::DisplayParam::EventLogErase.getId());
}

void SimulatedEventLog::receiveCANMessage(const connectivity::CANMessage &message)
{
    QByteArray request;
    if (message.getId() == RequestId) {
        if (message.getLength() == 0)
            return;
        request = message.dataBytes();
    } else if (isEraseRequest(message)) {
        request = QByteArray(); // the erase, in its place among the requests
    } else {
        return;
    }
    {
        std::lock_guard lock(m_mutex);
        m_requests.push_back(std::move(request));
    }
    m_cv.notify_all();
}

void SimulatedEventLog::erase()
{
    // Sender thread: the memory and its transfer state are its own.
    m_options.oldest = 0xFFFF;
    m_options.newest = 0xFFFF;
    m_options.sectors = {};
    m_currentImage.clear();
    m_transfers.clear();
}

int SimulatedEventLog::requestCount(std::uint8_t code) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_counts.find(code);
    return it == m_counts.end() ? 0 : it->second;
}

int SimulatedEventLog::eraseCount() const
{
    std::lock_guard lock(m_mutex);
    return m_erases;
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
            if (!request.isEmpty())
                ++m_counts[static_cast<std::uint8_t>(request[0])];
        }
        if (request.isEmpty()) {
            erase();
            std::lock_guard lock(m_mutex);
            ++m_erases;
        } else if (!m_options.silent) {
            answer(request);
        }
    }
}

bool SimulatedEventLog::chance(double probability)
{
    return m_options.chaos && std::uniform_real_distribution<double>(0.0, 1.0)(m_random) < probability;
}

void SimulatedEventLog::answer(const QByteArray &request)
{
    if (m_options.chaos && chance(m_options.chaos->lateAnswer)) {
        const auto most = std::max<std::int64_t>(1, m_options.chaos->maxLate.count());
        utility::ThisThread::sleepFor(
            std::chrono::milliseconds(std::uniform_int_distribution<std::int64_t>(1, most)(m_random)));
    }
    switch (static_cast<std::uint8_t>(request[0])) {
    case 1:
        sendAnswer({Frame{ResponseId, response(1, m_options.oldest, m_options.newest)}});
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
        const auto faults = m_options.faults.find(m_currentSector);
        std::vector<Frame> frames;
        for (std::uint16_t index : asked) {
            std::optional<Frame> frame = chunkFrame(m_currentImage, index);
            if (!frame)
                continue;
            if (faults != m_options.faults.end()) {
                const auto &heldAnswers = faults->second.heldAnswers;
                const auto held = std::find_if(heldAnswers.begin(), heldAnswers.end(),
                                               [&](const SectorFaults::HeldAnswer &h) { return h.index == index; });
                if (held != heldAnswers.end() && m_heldUsed.insert({m_currentSector, index}).second) {
                    m_held.push_back(Held{*frame, held->releaseAfter, false});
                    continue;
                }
            }
            if (m_options.chaos && chance(m_options.chaos->holdAnswer)) {
                m_held.push_back(Held{*frame, 0xFFFF, true});
                continue;
            }
            frames.push_back(*frame);
        }
        sendAnswer(std::move(frames));
        break;
    }
    default:
        break;
    }
}

void SimulatedEventLog::sendSector(std::uint16_t sector)
{
    if (m_lateAnswersLeft[sector] > 0) {
        --m_lateAnswersLeft[sector];
        utility::ThisThread::sleepFor(m_options.faults.at(sector).answerDelay);
    }
    if (sector >= 8 || m_options.sectors[sector].isNull()) {
        sendAnswer({Frame{ResponseId, response(4, 0xFFFF, 0)}});
        return;
    }
    if (m_wrongAnswersLeft[sector] > 0) {
        --m_wrongAnswersLeft[sector];
        sendAnswer({Frame{ResponseId, response(4, static_cast<std::uint16_t>((sector + 1) % 8), 100)}});
        return;
    }
    m_currentSector = sector;
    const SectorFaults faults = m_options.faults.count(sector) ? m_options.faults.at(sector) : SectorFaults{};
    const std::size_t transfer = m_transfers[sector]++;
    m_currentImage = transfer == 0 || faults.rereads.empty()
                         ? m_options.sectors[sector]
                         : faults.rereads[std::min(transfer, faults.rereads.size()) - 1];
    const QByteArray &image = m_currentImage;
    const auto chaos = m_options.chaos.value_or(Chaos{});

    // Answers held back for this burst by the faults table, at their place.
    const auto releaseAt = [this](std::vector<Frame> &into, std::uint16_t place) {
        for (auto it = m_held.begin(); it != m_held.end();) {
            if (!it->random && it->releaseAfter == place) {
                into.push_back(it->frame);
                it = m_held.erase(it);
            } else {
                ++it;
            }
        }
    };
    std::vector<Frame> before;
    std::vector<Frame> burst;
    std::vector<Frame> afterEnd;
    releaseAt(before, SectorFaults::BeforeStart);
    releaseAt(burst, SectorFaults::AfterStart);
    const int n = chunkCount(image);
    for (int i = 0; i < n; ++i) {
        const auto index = static_cast<std::uint16_t>(i);
        const bool leftOut = faults.dropFromBurst.count(index) || faults.neverSend.count(index)
                             || faults.late.count(index);
        if (!leftOut && !chance(chaos.dropChunk)) {
            if (std::optional<Frame> frame = chunkFrame(image, index)) {
                if (chance(chaos.chunkAfterEnd)) {
                    afterEnd.push_back(*frame);
                } else {
                    burst.push_back(*frame);
                    if (faults.repeat || chance(chaos.repeatChunk))
                        burst.push_back(*frame);
                }
            }
        }
        releaseAt(burst, index);
    }
    // Held answers whose place this burst does not have go out at its end.
    for (auto it = m_held.begin(); it != m_held.end();) {
        if (!it->random) {
            burst.push_back(it->frame);
            it = m_held.erase(it);
        } else {
            ++it;
        }
    }
    for (std::uint16_t index : faults.stray) {
        QByteArray p;
        putU16(p, index);
        p.append(QByteArray(ChunkSize, '\x5A'));
        burst.push_back(Frame{DataId, p});
    }
    for (std::size_t i = 0; i + 1 < burst.size(); ++i)
        if (chance(chaos.swapChunks))
            std::swap(burst[i], burst[i + 1]);

    const bool endFirst = faults.endFirst || chance(chaos.endFirst);
    std::vector<Frame> frames = before;
    if (endFirst)
        frames.push_back(Frame{ResponseId, response(5, sector, 0)});
    frames.push_back(Frame{ResponseId, response(4, sector, static_cast<std::uint16_t>(image.size()))});
    frames.insert(frames.end(), burst.begin(), burst.end());
    if (!endFirst)
        frames.push_back(Frame{ResponseId, response(5, sector, 0)});
    frames.insert(frames.end(), afterEnd.begin(), afterEnd.end());
    sendAnswer(std::move(frames));

    if (!faults.late.empty()) {
        utility::ThisThread::sleepFor(m_options.lateDelay);
        for (std::uint16_t index : faults.late)
            if (std::optional<Frame> frame = chunkFrame(image, index))
                send(frame->id, frame->payload);
    }
    if (m_options.afterSector)
        m_options.afterSector(sector);
}

std::optional<SimulatedEventLog::Frame> SimulatedEventLog::chunkFrame(const QByteArray &image, std::uint16_t index) const
{
    const auto faults = m_options.faults.find(m_currentSector);
    if (faults != m_options.faults.end() && faults->second.neverSend.count(index))
        return std::nullopt;
    if (index >= chunkCount(image))
        return std::nullopt;
    QByteArray p;
    putU16(p, index);
    p.append(image.mid(index * ChunkSize, ChunkSize));
    return Frame{DataId, p};
}

void SimulatedEventLog::sendAnswer(std::vector<Frame> frames)
{
    // Chunks held back at random go out anywhere among this answer's frames.
    for (auto it = m_held.begin(); it != m_held.end();) {
        if (it->random) {
            const auto at = std::uniform_int_distribution<std::size_t>(0, frames.size())(m_random);
            frames.insert(frames.begin() + static_cast<std::ptrdiff_t>(at), it->frame);
            it = m_held.erase(it);
        } else {
            ++it;
        }
    }
    for (const Frame &frame : frames)
        send(frame.id, frame.payload);
}

void SimulatedEventLog::send(std::int32_t id, const QByteArray &payload)
{
    m_end->writeImpl(connectivity::CANMessage(id, payload));
}

} // namespace gantrel::test::quorra
