#include "support/quorra/SimulatedQuorraModule.h"

#include "connectivity/CANif.h"
#include "quorra/QuorraError.h"
#include "quorra/QuorraKeys.h"
#include "utility/MyStruct.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <ctime>

namespace gantrel::test::quorra {

using connectivity::CANMessage;
using gantrel::quorra::QorCANMessage;
using gantrel::quorra::QuorraKeys;

namespace {

void putLe32(std::uint8_t *out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::vector<std::uint8_t> packAnswer(std::uint32_t id, const std::string &mask, const std::vector<std::int64_t> &values)
{
    std::vector<std::int64_t> numbers{static_cast<std::int64_t>(id & 0x7FFF)};
    numbers.insert(numbers.end(), values.begin(), values.end());
    return utility::MyStruct::pack("<H" + mask, numbers);
}

} // namespace

SimulatedQuorraModule::SimulatedQuorraModule(std::shared_ptr<connectivity::CANif> end, Options options)
    : m_end(std::move(end)), m_options(options), m_wiring(gantrel::quorra::QuorraModule::wiringOf(options.role))
{
    m_end->addMessageListener(this, {});
}

SimulatedQuorraModule::SimulatedQuorraModule(std::shared_ptr<connectivity::CANif> end)
    : SimulatedQuorraModule(std::move(end), Options{})
{
}

SimulatedQuorraModule::~SimulatedQuorraModule()
{
    stop();
    m_end->removeMessageListener(this, {});
}

void SimulatedQuorraModule::start()
{
    if (m_sender.joinable())
        return;
    m_sender = utility::WorkerThread("sim-quorra", [this](std::stop_token token) { run(token); });
    m_running.store(true);
}

void SimulatedQuorraModule::stop()
{
    m_running.store(false);
    m_sender.requestStop();
    m_wake.notify_all();
    if (m_sender.joinable())
        m_sender.join();
    m_sender = utility::WorkerThread();
}

bool SimulatedQuorraModule::write(const CANMessage &frame)
{
    return m_end->isConnected() && m_end->writeImpl(frame);
}

void SimulatedQuorraModule::sendHeartBeat()
{
    std::array<std::uint8_t, 7> payload{};
    std::uint8_t status = 0;
    int hwVersion = m_options.hwVersion;
    {
        std::lock_guard lock(m_mutex);
        status = m_options.status;
        // A module tells the hardware version it stores, also after that value was written.
        if (m_options.hwVersionId)
            if (const auto it = m_values.find(*m_options.hwVersionId); it != m_values.end() && !it->second.values.empty())
                hwVersion = static_cast<int>(it->second.values.front());
    }
    putLe32(payload.data(), m_options.fwVersion);
    payload[4] = static_cast<std::uint8_t>(hwVersion);
    payload[5] = static_cast<std::uint8_t>(m_options.typeCode);
    payload[6] = status;
    write(CANMessage(QorCANMessage::idOf(m_options.heartBeatId), payload));
}

bool SimulatedQuorraModule::sendChallenge(std::uint32_t value)
{
    std::shared_ptr<const QuorraKeys> keys;
    try {
        keys = QuorraKeys::getInstance();
    } catch (const gantrel::quorra::KeysUnavailableError &) {
        return false;
    }
    const int level = QorCANMessage::levelOf(QorCANMessage::slOf(CANID::MotorChallenge));
    const auto *engine = keys->getSecureCANEngine(level);
    if (engine == nullptr)
        return false;
    std::array<std::uint8_t, 8> block{};
    putLe32(block.data(), value);
    putLe32(block.data() + 4, static_cast<std::uint32_t>(::crc32(0L, block.data(), 4)));
    engine->encrypt(block, block);
    return write(CANMessage(QorCANMessage::idOf(CANID::MotorChallenge), block));
}

void SimulatedQuorraModule::setStatus(std::uint8_t status)
{
    std::lock_guard lock(m_mutex);
    m_options.status = status;
}

void SimulatedQuorraModule::enterBootloaderOn(std::uint32_t id)
{
    std::lock_guard lock(m_mutex);
    m_bootloaderIds.insert(id);
}

void SimulatedQuorraModule::setValue(std::uint32_t id, std::string mask, std::vector<std::int64_t> values)
{
    std::lock_guard lock(m_mutex);
    m_values[id] = Entry{std::move(mask), std::move(values)};
}

std::optional<std::vector<std::int64_t>> SimulatedQuorraModule::value(std::uint32_t id) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_values.find(id);
    if (it == m_values.end())
        return std::nullopt;
    return it->second.values;
}

void SimulatedQuorraModule::setFctValue(std::uint32_t id, std::string mask, std::vector<std::int64_t> values)
{
    std::lock_guard lock(m_mutex);
    m_fctValues[id] = Entry{std::move(mask), std::move(values)};
}

void SimulatedQuorraModule::setSilent(bool silent)
{
    std::lock_guard lock(m_mutex);
    m_silent = silent;
}

void SimulatedQuorraModule::setAnswerDelay(std::chrono::milliseconds delay)
{
    std::lock_guard lock(m_mutex);
    m_delay = delay;
}

void SimulatedQuorraModule::holdAnswers(bool hold)
{
    std::lock_guard lock(m_mutex);
    m_held = hold;
    if (hold)
        return;
    ++m_generation;
    if (m_running.load()) {
        m_wake.notify_all();
        return;
    }
    // Not started: what was kept goes out on the releasing thread.
    while (!m_queue.empty()) {
        Pending p = std::move(m_queue.front());
        m_queue.pop_front();
        sendAnswer(p);
        ++m_answers;
    }
}

void SimulatedQuorraModule::setAnswerTwice(bool twice)
{
    std::lock_guard lock(m_mutex);
    m_twice = twice;
}

void SimulatedQuorraModule::reject(std::uint32_t id, std::uint8_t resultCode)
{
    std::lock_guard lock(m_mutex);
    m_rejections[id] = resultCode;
}

void SimulatedQuorraModule::clearRejections()
{
    std::lock_guard lock(m_mutex);
    m_rejections.clear();
}

void SimulatedQuorraModule::keepValue(std::uint32_t id)
{
    std::lock_guard lock(m_mutex);
    m_keptValues.insert(id);
}

void SimulatedQuorraModule::leaveUnanswered(std::uint32_t id)
{
    std::lock_guard lock(m_mutex);
    m_unanswered.insert(id);
}

void SimulatedQuorraModule::setDropEveryNth(int n)
{
    std::lock_guard lock(m_mutex);
    m_dropEvery = n;
    m_answersSeen = 0;
}

int SimulatedQuorraModule::requestCount() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

int SimulatedQuorraModule::answerCount() const
{
    std::lock_guard lock(m_mutex);
    return m_answers;
}

namespace {

std::int64_t threadCpuNs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

// Adds the calling thread's CPU time between construction and destruction to a counter.
class CpuSpan
{
public:
    explicit CpuSpan(std::atomic<std::int64_t> &total) : m_total(total), m_start(threadCpuNs()) {}
    ~CpuSpan() { m_total += threadCpuNs() - m_start; }

private:
    std::atomic<std::int64_t> &m_total;
    const std::int64_t m_start;
};

} // namespace

void SimulatedQuorraModule::receiveCANMessage(const CANMessage &message)
{
    const CpuSpan cpu(m_cpuNs);
    const QorCANMessage qor(message);
    if (!qor.valid())
        return;
    const CANID entry = qor.canId();
    const auto payload = qor.payload();
    // An authenticated request carries its four bytes followed by the block's CRC.
    const auto request = qor.securityLevel() > 0 ? payload.first(std::min<std::size_t>(payload.size(), 4)) : payload;
    std::lock_guard lock(m_mutex);
    if (m_wiring.req != CANID::NOT_QUORRA && entry == m_wiring.req)
        handleRequest(m_wiring.resp, request, m_values, true);
    else if (m_wiring.reqAuth != CANID::NOT_QUORRA && entry == m_wiring.reqAuth)
        handleRequest(m_wiring.respAuth, request, m_values, true);
    else if (m_wiring.reqTest && entry == *m_wiring.reqTest)
        handleRequest(*m_wiring.respTest, request, m_fctValues, false);
}

void SimulatedQuorraModule::handleRequest(CANID answerEntry, std::span<const std::uint8_t> request,
                                          std::map<std::uint32_t, Entry> &table, bool checkRejections)
{
    // Called with m_mutex held.
    if (request.size() < 2)
        return;
    ++m_requests;
    if (m_silent)
        return;
    const std::uint32_t id = request[0] + 256u * (request[1] & 0x7Fu);
    const bool write = (request[1] & 0x80u) != 0;
    const std::uint8_t idLow = request[0];
    const std::uint8_t idHigh = request[1] & 0x7F;
    if (checkRejections && m_unanswered.count(id) != 0)
        return;
    if (checkRejections) {
        if (const auto r = m_rejections.find(id); r != m_rejections.end()) {
            queueAnswer(answerEntry, {idLow, static_cast<std::uint8_t>(idHigh | 0x80), r->second});
            return;
        }
    }
    if (checkRejections && m_bootloaderIds.count(id) != 0) {
        // The restart into the bootloader: acknowledged, then the module is in its bootloader.
        queueAnswer(answerEntry, {idLow, idHigh, 0, 0});
        m_options.status = BootloaderStatus;
        return;
    }
    const auto it = table.find(id);
    if (it == table.end()) {
        // INVALID_PARAM (factory test: code 2)
        queueAnswer(answerEntry, {idLow, static_cast<std::uint8_t>(idHigh | 0x80),
                                  static_cast<std::uint8_t>(checkRejections ? 1 : 2)});
        return;
    }
    Entry &entry = it->second;
    if (write && m_keptValues.count(id) == 0) {
        // The value field is cut to the request's two value bytes; missing bytes count as 0.
        std::array<std::uint8_t, 16> data{};
        std::copy(request.begin() + 2, request.end(), data.begin());
        const auto numbers = utility::MyStruct::unpack("<" + entry.mask,
                                                       std::span<const std::uint8_t>(data.data(), data.size()));
        entry.values.assign(numbers.begin(), numbers.end());
    }
    queueAnswer(answerEntry, packAnswer(id, entry.mask, entry.values));
}

void SimulatedQuorraModule::queueAnswer(CANID entry, std::vector<std::uint8_t> payload)
{
    // Called with m_mutex held.
    const int copies = m_twice ? 2 : 1;
    for (int i = 0; i < copies; ++i) {
        if (m_dropEvery > 0 && ++m_answersSeen % m_dropEvery == 0)
            continue;
        m_queue.push_back({std::chrono::steady_clock::now() + m_delay, entry, payload});
    }
    ++m_generation;
    if (m_held)
        return;
    if (!m_running.load()) {
        // Not started: answer on the delivering thread (no delay honoured).
        while (!m_queue.empty()) {
            Pending p = std::move(m_queue.front());
            m_queue.pop_front();
            sendAnswer(p);
            ++m_answers;
        }
        return;
    }
    m_wake.notify_all();
}

void SimulatedQuorraModule::sendAnswer(const Pending &answer)
{
    const CpuSpan cpu(m_cpuNs);
    try {
        const QorCANMessage message(answer.entry, answer.payload);
        for (const CANMessage &frame : message.getCANMessagesToSend())
            write(frame);
    } catch (const gantrel::quorra::QuorraError &) {
        // no keys for an authenticated answer: nothing goes out
    }
}

void SimulatedQuorraModule::run(std::stop_token token)
{
    using Clock = std::chrono::steady_clock;
    auto nextHeartBeat = Clock::now();
    auto nextChallenge = Clock::now();
    std::unique_lock lock(m_mutex);
    while (!token.stop_requested()) {
        const auto now = Clock::now();
        if (m_options.heartBeatPeriod.count() > 0 && now >= nextHeartBeat) {
            nextHeartBeat = now + m_options.heartBeatPeriod;
            lock.unlock();
            sendHeartBeat();
            lock.lock();
        }
        if (m_options.challengePeriod.count() > 0 && now >= nextChallenge) {
            nextChallenge = now + m_options.challengePeriod;
            const std::uint32_t value = ++m_challenge;
            lock.unlock();
            sendChallenge(value);
            lock.lock();
        }
        while (!m_held && !m_queue.empty() && m_queue.front().due <= Clock::now()) {
            Pending p = std::move(m_queue.front());
            m_queue.pop_front();
            lock.unlock();
            sendAnswer(p);
            lock.lock();
            ++m_answers; // counted once it is on the bus
        }
        auto until = Clock::now() + std::chrono::seconds(1);
        if (m_options.heartBeatPeriod.count() > 0)
            until = std::min(until, nextHeartBeat);
        if (m_options.challengePeriod.count() > 0)
            until = std::min(until, nextChallenge);
        if (!m_held && !m_queue.empty())
            until = std::min(until, m_queue.front().due);
        const std::uint64_t seen = m_generation;
        m_wake.wait_until(lock, token, until, [&] { return m_generation != seen; });
    }
}

} // namespace gantrel::test::quorra
