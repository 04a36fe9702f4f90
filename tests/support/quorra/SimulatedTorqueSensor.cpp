#include "support/quorra/SimulatedTorqueSensor.h"

#include "connectivity/CANif.h"
#include "quorra/Challenge.h"
#include "quorra/DeviceRole.h"
#include "quorra/QuorraError.h"

#include <zlib.h>

#include <algorithm>

namespace gantrel::test::quorra {

using gantrel::connectivity::CANMessage;
using gantrel::quorra::QorCANMessage;

namespace {

constexpr std::uint8_t kOk = 0x80;
constexpr std::uint8_t kIllegalParameter = 0x82;
constexpr std::uint8_t kReadOnly = 0x84;
constexpr std::uint8_t kBusy = 0x85;
constexpr std::uint8_t kLocked = 0x8A;

// Request codes of the commands the sensor treats specially.
constexpr std::uint8_t kReadParameter = 0x31;
constexpr std::uint8_t kWriteParameter = 0x32;
constexpr std::uint8_t kStoreSettings = 0x33;
constexpr std::uint8_t kJumpToBootloader = 0x70;
constexpr std::uint8_t kSoftReset = 0x7C;
constexpr std::uint8_t kPassword = 0x7F;

// Commands that need the command lock open.
bool needsUnlock(std::uint8_t code)
{
    switch (code) {
    case 0x15:
    case 0x32:
    case 0x35:
    case 0x38:
    case 0x3B:
    case 0x4C:
    case 0x7C:
    case 0x7D:
    case 0x7E:
        return true;
    default:
        return false;
    }
}

SimulatedQuorraModule::Options moduleOptions(const SimulatedTorqueSensor::Options &o)
{
    SimulatedQuorraModule::Options m;
    m.role = gantrel::quorra::DeviceRole::TS;
    m.heartBeatId = QorCANMessage::CANID::TSHeartbeat;
    m.fwVersion = o.fwVersion;
    m.typeCode = o.typeCode;
    m.status = o.status;
    m.heartBeatPeriod = o.heartBeatPeriod;
    m.challengePeriod = std::chrono::milliseconds(0);
    return m;
}

std::int64_t nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

} // namespace

SimulatedTorqueSensor::SimulatedTorqueSensor(std::shared_ptr<connectivity::CANif> end, Options options)
    : m_end(end), m_options(options), m_module(std::move(end), moduleOptions(options))
{
    m_end->addMessageListener(this, {});
}

SimulatedTorqueSensor::SimulatedTorqueSensor(std::shared_ptr<connectivity::CANif> end)
    : SimulatedTorqueSensor(std::move(end), Options{})
{
}

SimulatedTorqueSensor::~SimulatedTorqueSensor()
{
    stop();
    m_end->removeMessageListener(this, {});
}

void SimulatedTorqueSensor::start()
{
    {
        std::lock_guard lock(m_mutex);
        if (m_running)
            return;
        m_running = true;
    }
    m_module.start();
    m_sender = utility::WorkerThread("sim-torque-sensor", [this](std::stop_token token) { run(token); });
}

void SimulatedTorqueSensor::stop()
{
    m_module.stop();
    {
        std::lock_guard lock(m_mutex);
        m_running = false;
    }
    m_sender.requestStop();
    m_wake.notify_all();
    if (m_sender.joinable())
        m_sender.join();
}

void SimulatedTorqueSensor::setItem(std::uint8_t code, Bytes value)
{
    std::lock_guard lock(m_mutex);
    m_items[code] = std::move(value);
}

std::optional<SimulatedTorqueSensor::Bytes> SimulatedTorqueSensor::item(std::uint8_t code) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_items.find(code);
    return it == m_items.end() ? std::nullopt : std::optional<Bytes>(it->second);
}

void SimulatedTorqueSensor::setReadOnly(std::uint8_t code, bool readOnly)
{
    std::lock_guard lock(m_mutex);
    m_readOnly[code] = readOnly;
}

bool SimulatedTorqueSensor::isUnlocked() const
{
    std::lock_guard lock(m_mutex);
    return m_unlocked;
}

void SimulatedTorqueSensor::setSilent(bool silent)
{
    std::lock_guard lock(m_mutex);
    m_silent = silent;
    m_answersLeft = -1;
}

void SimulatedTorqueSensor::setSilentAfter(int requests)
{
    std::lock_guard lock(m_mutex);
    m_answersLeft = requests;
}

void SimulatedTorqueSensor::setAnswerDelay(std::chrono::milliseconds delay)
{
    std::lock_guard lock(m_mutex);
    m_delay = delay;
}

void SimulatedTorqueSensor::setAnswerTwice(bool twice)
{
    std::lock_guard lock(m_mutex);
    m_twice = twice;
}

void SimulatedTorqueSensor::setBusyAnswers(int count, std::chrono::milliseconds spacing)
{
    std::lock_guard lock(m_mutex);
    m_busy = count;
    m_busySpacing = spacing;
}

void SimulatedTorqueSensor::setShortAnswers(bool shortAnswers)
{
    std::lock_guard lock(m_mutex);
    m_shortAnswers = shortAnswers;
}

void SimulatedTorqueSensor::setStateFor(std::uint8_t requestCode, std::uint8_t state)
{
    std::lock_guard lock(m_mutex);
    m_states[requestCode] = state;
}

void SimulatedTorqueSensor::clearStates()
{
    std::lock_guard lock(m_mutex);
    m_states.clear();
}

std::vector<SimulatedTorqueSensor::Request> SimulatedTorqueSensor::requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

int SimulatedTorqueSensor::requestCount(std::uint8_t code) const
{
    std::lock_guard lock(m_mutex);
    return static_cast<int>(
        std::count_if(m_requests.begin(), m_requests.end(), [code](const Request &r) { return r.code == code; }));
}

void SimulatedTorqueSensor::clearRequests()
{
    std::lock_guard lock(m_mutex);
    m_requests.clear();
}

bool SimulatedTorqueSensor::sendTorqueCadence(std::int16_t torqueTenths, std::int16_t cadenceTenths)
{
    auto &challenge = gantrel::quorra::Challenge::global();
    if (challenge.get().current == 0) {
        std::array<std::uint8_t, 8> block{0x21, 0x43, 0x65, 0x07};
        const auto crc = static_cast<std::uint32_t>(::crc32(0L, block.data(), 4));
        for (int i = 0; i < 4; ++i)
            block[4 + i] = static_cast<std::uint8_t>(crc >> (8 * i));
        challenge.set(block, nowMs());
    }
    const auto t = static_cast<std::uint16_t>(torqueTenths);
    const auto c = static_cast<std::uint16_t>(cadenceTenths);
    const std::array<std::uint8_t, 4> payload{static_cast<std::uint8_t>(t & 0xFF), static_cast<std::uint8_t>(t >> 8),
                                              static_cast<std::uint8_t>(c & 0xFF), static_cast<std::uint8_t>(c >> 8)};
    try {
        const QorCANMessage message(CANID::TSTrqCadence, std::span<const std::uint8_t>(payload));
        const auto frames = message.getCANMessagesToSend();
        return !frames.empty() && write(frames[0]);
    } catch (const gantrel::quorra::KeysUnavailableError &) {
        return false;
    }
}

bool SimulatedTorqueSensor::sendStatus(const Bytes &payload)
{
    return write(CANMessage(QorCANMessage::idOf(CANID::TSStatus), payload));
}

bool SimulatedTorqueSensor::sendCommandAnswer(const Bytes &payload)
{
    return write(CANMessage(QorCANMessage::idOf(CANID::TSCmdResp), payload));
}

void SimulatedTorqueSensor::receiveCANMessage(const CANMessage &message)
{
    if (message.getId() != QorCANMessage::idOf(CANID::TSCmdReq))
        return;
    const auto data = message.getData();
    if (data.size() < 2)
        return;
    Request request{data[0], data[1], {}, Clock::now()};
    for (std::size_t i = 0; i < 6 && 2 + i < data.size(); ++i)
        request.data[i] = data[2 + i];
    std::lock_guard lock(m_mutex);
    m_requests.push_back(request);
    if (m_silent)
        return;
    if (m_answersLeft == 0)
        return;
    if (m_answersLeft > 0)
        --m_answersLeft;
    handleCommand(request);
    m_wake.notify_all();
}

void SimulatedTorqueSensor::handleCommand(const Request &request)
{
    const std::uint8_t code = request.code;
    const std::uint8_t echo = code == kJumpToBootloader ? 0x06 : code;
    if (const auto it = m_states.find(code); it != m_states.end()) {
        queue({echo, it->second});
        return;
    }
    if (needsUnlock(code) && !m_unlocked) {
        queue({echo, kLocked});
        return;
    }
    switch (code) {
    case kPassword: {
        const bool zeros = std::all_of(request.data.begin(), request.data.begin() + 4,
                                       [](std::uint8_t b) { return b == 0; });
        const bool matches = std::equal(m_options.accessCode.begin(), m_options.accessCode.end(), request.data.begin());
        if (zeros)
            m_unlocked = false;
        else if (matches)
            m_unlocked = true;
        queue({echo, zeros || matches ? kOk : kLocked});
        return;
    }
    case kReadParameter: {
        const auto it = m_items.find(request.argument);
        if (it == m_items.end()) {
            queue({echo, kIllegalParameter});
            return;
        }
        Bytes answer{echo, kOk};
        if (!m_shortAnswers)
            answer.insert(answer.end(), it->second.begin(), it->second.end());
        queue(std::move(answer));
        return;
    }
    case kWriteParameter: {
        const auto it = m_items.find(request.argument);
        if (it == m_items.end()) {
            queue({echo, kIllegalParameter});
            return;
        }
        if (m_readOnly[request.argument]) {
            queue({echo, kReadOnly});
            return;
        }
        std::copy_n(request.data.begin(), std::min<std::size_t>(it->second.size(), 6), it->second.begin());
        Bytes answer{echo, kOk};
        answer.insert(answer.end(), it->second.begin(), it->second.end());
        queue(std::move(answer));
        return;
    }
    case kStoreSettings:
    case kSoftReset:
        m_unlocked = false;
        queue({echo, kOk});
        return;
    case kJumpToBootloader:
        queue({echo, kOk});
        if (m_options.entersBootloader)
            m_module.setStatus(SimulatedQuorraModule::BootloaderStatus);
        return;
    default:
        queue({echo, kOk});
        return;
    }
}

void SimulatedTorqueSensor::queue(Bytes payload)
{
    auto due = Clock::now();
    for (int i = 0; i < m_busy; ++i) {
        m_queue.push_back({due, {payload[0], kBusy}});
        due += m_busySpacing;
    }
    due += m_delay;
    m_queue.push_back({due, payload});
    if (m_twice)
        m_queue.push_back({due + std::chrono::milliseconds(1), std::move(payload)});
    std::stable_sort(m_queue.begin(), m_queue.end(), [](const Pending &a, const Pending &b) { return a.due < b.due; });
}

void SimulatedTorqueSensor::run(std::stop_token token)
{
    std::unique_lock lock(m_mutex);
    while (!token.stop_requested()) {
        if (m_queue.empty()) {
            m_wake.wait(lock, token, [&] { return !m_queue.empty(); });
            continue;
        }
        if (m_queue.front().due > Clock::now()) {
            const auto due = m_queue.front().due;
            m_wake.wait_until(lock, token, due, [&] { return !m_queue.empty() && m_queue.front().due < due; });
            continue;
        }
        Pending next = std::move(m_queue.front());
        m_queue.pop_front();
        lock.unlock();
        write(CANMessage(QorCANMessage::idOf(CANID::TSCmdResp), next.payload));
        lock.lock();
        ++m_answersSent;
    }
}

int SimulatedTorqueSensor::answersSent() const
{
    std::lock_guard lock(m_mutex);
    return m_answersSent;
}

bool SimulatedTorqueSensor::write(const CANMessage &frame)
{
    return m_end->isConnected() && m_end->writeImpl(frame);
}

} // namespace gantrel::test::quorra
