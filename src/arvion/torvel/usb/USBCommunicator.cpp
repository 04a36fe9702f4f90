#include "arvion/torvel/usb/USBCommunicator.h"

#include "arvion/torvel/Torvel.h"
#include "arvion/torvel/properties/AnswerReader.h"
#include "connectivity/Hex.h"
#include "utility/BoundedPoll.h"
#include "utility/OutputConsole.h"
#include "utility/ThisThread.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <bit>
#include <cstring>

namespace gantrel::arvion::torvel::usb {

namespace {

using Clock = std::chrono::steady_clock;

// The link's diagnostic lines: on the console's error channel, in debug mode.
void diagnostic(const QString& text)
{
    if (const auto console = utility::OutputConsole::instance())
        console->debugError(text);
}

// Whether diagnostic lines are shown: the routing builds its per-message lines only then, so
// a message costs no text when nobody reads them.
bool diagnosticsShown()
{
    const auto console = utility::OutputConsole::instance();
    return console && console->isDebug();
}

std::future<bool> ready(bool value)
{
    std::promise<bool> p;
    p.set_value(value);
    return p.get_future();
}

constexpr std::uint32_t K(int group, int item)
{
    return USBCommunicator::key(static_cast<std::int8_t>(group), static_cast<std::int8_t>(item));
}

// 16-bit fault numbers and counts from this software version on.
constexpr double kWideFaultVersion = 2.21;
// Where a fault answer announces the number of faults (low byte; high byte from 2.21 on).
constexpr std::size_t kFaultCountLow = 42;
constexpr std::size_t kFaultCountHigh = 45;

} // namespace

// ---- MultiResponseLock --------------------------------------------------------------------

USBCommunicator::MultiResponseLock::MultiResponseLock(std::int8_t group, std::int8_t item,
                                                      std::chrono::milliseconds timeout, std::int32_t expected,
                                                      std::chrono::milliseconds limit)
    : m_group(group)
    , m_item(item)
    , m_timeout(timeout)
    , m_limit(limit)
    , m_created(Clock::now())
    , m_expected(expected)
    , m_lastActivity(m_created)
{
}

bool USBCommunicator::MultiResponseLock::lock()
{
    // However the wait ends, the request is no longer under way afterwards.
    struct Ending
    {
        MultiResponseLock& wait;
        ~Ending() { wait.end(); }
    } ending{*this};
    const std::stop_token token = utility::ThisThread::stopToken();
    // An answer that comes within a short poll is taken without sleeping and without a wake-up.
    if (utility::BoundedPoll::until(
            kHandOverSpin, [this, &token] { return m_received.load() >= m_expected.load() || token.stop_requested(); })
        && m_received.load() >= m_expected.load())
        return true;
    // Answers renew the time-out, never this end; a limit of milliseconds::max() sets none.
    const auto limitEnd = m_limit == std::chrono::milliseconds::max() ? Clock::time_point::max() : m_created + m_limit;
    std::unique_lock guard(m_mutex);
    while (m_received.load() < m_expected.load()) {
        const auto deadline = std::min(m_lastActivity + m_timeout, limitEnd);
        if (Clock::now() >= deadline)
            break;
        // Woken only when the wait is complete: an answer that only renews the time-out moves
        // the deadline, which the next turn of this loop reads when the old one has passed.
        m_parked = true;
        m_changed.wait_until(guard, token, deadline, [&] { return m_received.load() >= m_expected.load(); });
        m_parked = false;
        if (token.stop_requested())
            return false;
    }
    if (m_expected.load() > m_received.load()) {
        guard.unlock();
        diagnostic(QStringLiteral("Timeout!: Command %1 Subcommand:%2").arg(int(m_group)).arg(int(m_item)));
        return false;
    }
    return true;
}

void USBCommunicator::MultiResponseLock::release()
{
    bool wake = false;
    {
        std::lock_guard guard(m_mutex);
        m_lastActivity = Clock::now();
        // Only a wait that sleeps needs waking; a polling one sees the count itself.
        wake = m_received.fetch_add(1) + 1 >= m_expected.load() && m_parked;
    }
    if (wake)
        m_changed.notify_all();
}

void USBCommunicator::MultiResponseLock::setExpected(std::int32_t expected)
{
    bool wake = false;
    {
        std::lock_guard guard(m_mutex);
        m_expected.store(expected);
        wake = m_received.load() >= expected && m_parked;
    }
    if (wake)
        m_changed.notify_all();
}

void USBCommunicator::MultiResponseLock::raiseExpected()
{
    // A higher count never completes the wait: nobody to wake.
    std::lock_guard guard(m_mutex);
    m_expected.fetch_add(1);
}

// ---- construction and lifecycle --------------------------------------------------------------

USBCommunicator::USBCommunicator(Torvel& torvel) : USBCommunicator(torvel, Timings{}) {}

USBCommunicator::USBCommunicator(Torvel& torvel, Timings timings)
    : m_torvel(torvel)
    , m_timings(timings)
    , m_xmodem(torvel.getBrainHidModel(), *this, timings.link)
    , m_slots(kDispatchSlots)
{
    m_dispatchThreads.reserve(kDispatchThreads);
    for (int i = 0; i < kDispatchThreads; ++i)
        m_dispatchThreads.emplace_back("TorvelDispatch" + std::to_string(i),
                                       [this](std::stop_token token) { dispatchLoop(token); });
}

USBCommunicator::~USBCommunicator()
{
    stopThread();
    {
        std::lock_guard lock(m_batteryMutex);
        m_batteryThread = utility::WorkerThread();
    }
    {
        std::lock_guard lock(m_dispatchMutex);
        m_dispatchStopping = true;
    }
    for (auto& thread : m_dispatchThreads)
        thread.requestStop();
    m_dispatchReady.notify_all();
    m_slotFree.notify_all();
    m_dispatchThreads.clear(); // joins
}

void USBCommunicator::init()
{
    std::lock_guard lifecycle(m_lifecycleMutex);
    // A link that runs already (the device was opened again before its loss was seen) starts
    // afresh: its loop may have ended with the old handle.
    if (m_running.load() || m_linkThread.joinable())
        stopLocked();
    m_numberOfLogs.store(0);
    m_linkThread = utility::WorkerThread("TorvelLink", [this] { m_xmodem.run(); });
    m_sendThread = utility::WorkerThread("TorvelSend", [this](std::stop_token token) { sendLoop(token); });
    std::lock_guard lock(m_sendMutex);
    m_running.store(true);
}

void USBCommunicator::stopThread()
{
    std::lock_guard lifecycle(m_lifecycleMutex);
    stopLocked();
}

void USBCommunicator::stopLocked()
{
    {
        std::lock_guard lock(m_sendMutex);
        m_running.store(false);
    }
    m_xmodem.stopThread();
    m_linkThread = utility::WorkerThread();
    m_sendThread.requestStop();
    m_sendReady.notify_all();
    m_sendThread = utility::WorkerThread();
    failQueued();
}

void USBCommunicator::failQueued()
{
    std::deque<std::shared_ptr<SendTask>> left;
    {
        std::lock_guard lock(m_sendMutex);
        left.swap(m_sendQueue);
        m_queuedRequests.store(0);
    }
    for (auto& task : left)
        task->result.set_value(false);
}

// ---- sending --------------------------------------------------------------------------------

std::future<bool> USBCommunicator::updateSendQueue(const QByteArray& frame)
{
    if (frame.size() < 2)
        return ready(false);
    auto task = std::make_shared<SendTask>();
    task->frame = frame;
    std::future<bool> result = task->result.get_future();
    {
        std::lock_guard lock(m_sendMutex);
        if (!m_running.load())
            return ready(false);
        m_sendQueue.push_back(std::move(task));
        m_queuedRequests.store(m_sendQueue.size());
    }
    m_sendReady.notify_one();
    return result;
}

void USBCommunicator::sendLoop(std::stop_token token)
{
    bool sent = false;
    while (true) {
        // After a request the caller often queues the next one at once (a read of the fault
        // count, then of the faults): it is taken without a wake-up if it comes within a short poll.
        if (sent)
            (void)utility::BoundedPoll::until(
                kHandOverSpin, [this, &token] { return m_queuedRequests.load() > 0 || token.stop_requested(); });
        std::shared_ptr<SendTask> task;
        {
            std::unique_lock lock(m_sendMutex);
            m_sendReady.wait(lock, token, [this] { return !m_sendQueue.empty(); });
            if (token.stop_requested())
                return; // stopThread fails what is left
            task = std::move(m_sendQueue.front());
            m_sendQueue.pop_front();
            m_queuedRequests.store(m_sendQueue.size());
        }
        sent = true;
        bool result = false;
        try {
            result = send(task->frame);
        } catch (const std::exception& e) {
            diagnostic(QStringLiteral("Sending a request failed: %1").arg(QString::fromLocal8Bit(e.what())));
            result = false;
        }
        task->result.set_value(result);
    }
}

bool USBCommunicator::send(const QByteArray& frame)
{
    if (!m_running.load())
        return false;
    const auto group = static_cast<std::int8_t>(frame.at(0));
    const auto item = static_cast<std::int8_t>(frame.at(1));
    auto wait = generateResponseLock(group, item);
    if (!wait) {
        m_xmodem.writeData(frame);
        return true;
    }
    {
        // Armed before the frame goes out, so no answer can come before its wait exists.
        std::lock_guard lock(m_locksMutex);
        m_responseLocks[wait->key()] = wait;
    }
    try {
        m_xmodem.writeData(frame);
    } catch (...) {
        wait->end();
        throw;
    }
    return wait->lock();
}

std::shared_ptr<USBCommunicator::MultiResponseLock> USBCommunicator::generateResponseLock(std::int8_t group,
                                                                                          std::int8_t item) const
{
    const auto make = [&](std::chrono::milliseconds timeout, std::int32_t expected) {
        return std::make_shared<MultiResponseLock>(group, item, timeout, expected, m_timings.requestLimit);
    };
    switch (key(group, item)) {
    case K(1, 2):
    case K(1, 4):
    case K(1, 6):
    case K(1, 8):
    case K(2, 2):
    case K(2, 4):
    case K(2, 6):
    case K(3, 2):
    case K(3, 6):
    case K(3, 0xF1):
    case K(4, 1):
    case K(5, 5):
    case K(6, 1):
    case K(6, 2):
    case K(6, 4):
    case K(6, 6):
    case K(7, 1):
    case K(7, 4):
    case K(7, 5):
    case K(7, 10):
    case K(16, 1):
        return make(m_timings.answer, 1);
    case K(7, 6):
        return make(m_timings.answer, m_numberOfLogs.load());
    case K(7, 8):
        return make(m_timings.diagnosis, 1);
    case K(7, 9):
        return make(m_timings.bmsErrorMemory, 1);
    case K(16, 2):
        return make(m_timings.batteryStart, 1);
    default:
        return nullptr;
    }
}

std::shared_ptr<USBCommunicator::MultiResponseLock> USBCommunicator::findLock(std::uint32_t k) const
{
    std::lock_guard lock(m_locksMutex);
    const auto it = m_responseLocks.find(k);
    return it == m_responseLocks.end() ? nullptr : it->second;
}

void USBCommunicator::sendHeartBeat(std::span<const std::uint8_t> data)
{
    std::array<std::uint8_t, kHeartBeatSize> frame{6, 7, 0, 0, 0, 0, 0};
    std::copy_n(data.begin(), std::min<std::size_t>(data.size(), kHeartBeatSize - 2), frame.begin() + 2);
    m_xmodem.writeData(frame);
}

void USBCommunicator::sendHeartBeat(const QByteArray& data)
{
    sendHeartBeat(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(data.constData()),
                                                static_cast<std::size_t>(data.size())));
}

std::future<bool> USBCommunicator::startLiveData(const QString& requester)
{
    {
        std::lock_guard lock(m_liveMutex);
        m_liveDataRequesters.insert(requester);
    }
    return updateSendQueue(QByteArray("\x04\x01", 2));
}

void USBCommunicator::stopLiveData(const QString& requester)
{
    bool last = false;
    {
        std::lock_guard lock(m_liveMutex);
        m_liveDataRequesters.erase(requester);
        last = m_liveDataRequesters.empty();
    }
    if (last)
        (void)updateSendQueue(QByteArray("\x04\x02", 2));
}

void USBCommunicator::usbRestartTorvel(bool direct)
{
    const QByteArray frame("\x05\x01", 2);
    if (direct)
        m_xmodem.writeData(frame);
    else
        (void)updateSendQueue(frame);
}

// ---- receiving ------------------------------------------------------------------------------

void USBCommunicator::handleData(std::span<const std::uint8_t> data)
{
    dispatch(data);
}

void USBCommunicator::dispatch(std::span<const std::uint8_t> message)
{
    const std::stop_token token = utility::ThisThread::stopToken();
    std::unique_lock lock(m_dispatchMutex);
    if (m_freeSlots == 0 && !m_dispatchStopping) {
        ++m_slotWaiters;
        m_slotFree.wait(lock, token, [this] { return m_freeSlots != 0 || m_dispatchStopping; });
        --m_slotWaiters;
    }
    if (m_freeSlots == 0)
        return; // stopping
    const auto index = static_cast<std::size_t>(std::countr_zero(m_freeSlots));
    m_freeSlots &= m_freeSlots - 1;
    Slot& slot = m_slots[index];
    const std::size_t length = std::min(message.size(), slot.bytes.size());
    slot.length = static_cast<std::uint32_t>(length);
    std::copy_n(message.begin(), length, slot.bytes.begin());
    slot.key = length >= 2 ? (std::uint32_t{slot.bytes[0]} << 8) | slot.bytes[1] : 0xFFFFFFFFu;
    m_ready[m_readyCount] = static_cast<std::uint8_t>(index);
    ++m_readyCount;
    // A message of a key being routed waits for the thread routing it, which takes it next; a
    // polling thread sees the arrival itself; otherwise one sleeping thread is woken.
    const bool wake = !busyLocked(slot.key) && !m_spinning && m_parked > 0;
    lock.unlock();
    // Announced once the lock is free: a polling thread that sees it takes the lock without
    // finding it held (and without sleeping on it).
    m_arrivals.fetch_add(1);
    if (wake)
        m_dispatchReady.notify_one();
}

bool USBCommunicator::busyLocked(std::uint32_t key) const
{
    const auto end = m_busyKeys.begin() + static_cast<std::ptrdiff_t>(m_busyCount);
    return std::find(m_busyKeys.begin(), end, key) != end;
}

bool USBCommunicator::routableLocked() const
{
    for (std::size_t i = 0; i < m_readyCount; ++i)
        if (!busyLocked(m_slots[m_ready[i]].key))
            return true;
    return false;
}

std::size_t USBCommunicator::takeReadyLocked()
{
    // The first ready message of a key not being routed is the oldest of its key.
    for (std::size_t i = 0; i < m_readyCount; ++i) {
        const std::size_t index = m_ready[i];
        if (busyLocked(m_slots[index].key))
            continue;
        std::copy(m_ready.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                  m_ready.begin() + static_cast<std::ptrdiff_t>(m_readyCount),
                  m_ready.begin() + static_cast<std::ptrdiff_t>(i));
        --m_readyCount;
        m_busyKeys[m_busyCount++] = m_slots[index].key;
        return index;
    }
    return kNoSlot;
}

void USBCommunicator::dispatchLoop(std::stop_token token)
{
    std::unique_lock lock(m_dispatchMutex);
    while (true) {
        std::size_t index = takeReadyLocked();
        if (index == kNoSlot && !m_dispatchStopping && !m_spinning) {
            // One idle thread polls for the next arrival before it sleeps, so that an answer
            // following closely is handed over without a wake-up. Any arrival ends the poll:
            // one this thread may not take (its key is being routed) lets it sleep at once.
            m_spinning = true;
            const std::uint32_t seen = m_arrivals.load();
            lock.unlock();
            (void)utility::BoundedPoll::until(
                kHandOverSpin, [this, seen, &token] { return m_arrivals.load() != seen || token.stop_requested(); });
            lock.lock();
            m_spinning = false;
            index = takeReadyLocked();
        }
        if (index == kNoSlot) {
            ++m_parked;
            m_dispatchReady.wait(lock, token, [this, &index] {
                index = takeReadyLocked();
                return index != kNoSlot || m_dispatchStopping;
            });
            --m_parked;
        }
        if (index == kNoSlot)
            return; // stopping, nothing left this thread may route
        // Each thread wakes at most one other, and only for a message it may take: a burst of
        // one key is routed by one thread without waking the others.
        if (m_parked > 0 && !m_spinning && routableLocked())
            m_dispatchReady.notify_one();
        lock.unlock();
        const Slot& slot = m_slots[index];
        try {
            route(std::span<const std::uint8_t>(slot.bytes.data(), slot.length));
        } catch (const std::exception& e) {
            diagnostic(QStringLiteral("dispatch(): %1").arg(QString::fromLocal8Bit(e.what())));
        }
        lock.lock();
        const auto end = m_busyKeys.begin() + static_cast<std::ptrdiff_t>(m_busyCount);
        const auto it = std::find(m_busyKeys.begin(), end, slot.key);
        if (it != end) {
            *it = *(end - 1);
            --m_busyCount;
        }
        m_freeSlots |= std::uint64_t{1} << index;
        if (m_slotWaiters > 0)
            m_slotFree.notify_one();
        // The next turn takes the next message of the key just routed, if one waits.
    }
}

void USBCommunicator::route(std::span<const std::uint8_t> message)
{
    if (message.size() < 2) {
        diagnostic(QStringLiteral("dispatch(): Received message not valid!"));
        return;
    }
    const auto group = static_cast<std::int8_t>(message[0]);
    const auto item = static_cast<std::int8_t>(message[1]);
    const auto payload = message.subspan(2);
    const properties::AnswerReader reader(payload);
    const auto wait = findLock(key(group, item));
    Torvel& t = m_torvel;
    const double version = t.getStatus().getSoftwareVersion();

    // Runs one decoder; a payload too short for it ends the routing without a release.
    const bool shown = diagnosticsShown();
    const auto decoded = [shown](bool ok, const char* line) {
        if (ok && line && shown)
            diagnostic(QString::fromLatin1(line));
        return ok;
    };
    bool ok = true;
    switch (key(group, item)) {
    case K(1, 2):
        ok = decoded(t.getTorvelProductionData().decode(payload) && t.getBootloaderFactoryData().decode(payload),
                     "dispatchTorvelProductionData");
        break;
    case K(1, 4):
        ok = decoded(t.getBottomBracketProductionData().decode(payload), "dispatchBottomBracketProductionData");
        break;
    case K(1, 6):
        ok = decoded(t.getRemoteProductionData().decode(payload), "dispatchRemoteProductionData");
        break;
    case K(1, 8):
        ok = decoded(t.getV12ConnectorBoxProductionData().decode(payload), "dispatchV12ConnectorBoxProductionData");
        break;
    case K(2, 2):
        ok = decoded(t.getTorvelOEMData().decode(payload), "dispatchTorvelOEMData");
        break;
    case K(2, 4):
        ok = decoded(t.getBottomBracketOEMData().decode(payload), "dispatchBottomBracketOEMData");
        break;
    case K(2, 6):
        ok = decoded(t.getRemoteOEMData().decode(payload), "dispatchRemoteOEMData");
        break;
    case K(3, 2):
        ok = decoded(t.getConfigurationData().decode(payload, version), "dispatchConfigurationData");
        break;
    case K(3, 6):
        ok = decoded(t.getRidingBehaviourData().decode(payload), "dispatchRidingBehaviourData");
        break;
    case K(3, 8):
        ok = decoded(t.getExtraConfigurationData().decode(payload), "dispatchExtraDebugConfiguration");
        break;
    case K(3, 9):
        ok = decoded(t.getExtraConfigurationData().decodeFirmwareTestName(payload), "dispatchFirmwareTestName");
        break;
    case K(3, 0xF1):
        ok = decoded(t.getRemoteLightConfigurationData().decode(payload), "dispatchRemoteLightConfigurationData");
        break;
    case K(4, 1):
        ok = decoded(t.getLiveData().decode(payload, version), nullptr);
        break;
    case K(5, 5):
        ok = decoded(t.getCommandData().decode(payload), "dispatchCommandData");
        break;
    case K(6, 1):
        ok = decoded(t.getSystemInfoData().decode(payload, &t.getStatus().softwareVersionSlot()),
                     "dispatchSystemInfoData");
        break;
    case K(6, 2):
        ok = decoded(t.getTorvelUsageData().decode(payload), "dispatchTorvelUsageData");
        break;
    case K(6, 4):
        ok = decoded(t.getBottomBracketUsageData().decode(payload), "dispatchBottomBracketUsageData");
        break;
    case K(6, 6):
        ok = decoded(t.getV12ConnectorBoxLightInfo().decode(payload), "dispatchV12ConnectorBoxLightInfo");
        break;
    case K(7, 1): {
        // Every fault answer carries the number of faults: the wait takes it before decoding.
        const bool wide = version >= kWideFaultVersion;
        if (!reader.fits((wide ? kFaultCountHigh : kFaultCountLow) + 1))
            return;
        const std::int32_t announced = reader.u8(kFaultCountLow) | (wide ? reader.u8(kFaultCountHigh) << 8 : 0);
        if (wait)
            wait->setExpected(announced);
        ok = decoded(t.getFaultMemory().decode(payload, version), "dispatchFault");
        break;
    }
    case K(7, 4):
        if (!reader.fits(2))
            return;
        m_numberOfLogs.store(reader.u16(0));
        ok = decoded(t.getLogMemory().decodeNumberOfLogs(payload), "dispatchNumberOfLogs");
        break;
    case K(7, 5):
    case K(7, 6):
        ok = decoded(t.getLogMemory().decodeLog(payload), "dispatchLog");
        break;
    case K(7, 8):
        ok = decoded(t.getDiagnosisData().decode(payload), "dispatchDiagnosisData");
        break;
    case K(7, 9):
        if (!reader.fits(2))
            return;
        // Parts count only while a read is under way: outside one (none asked, or the read has
        // ended by its last part or its limit) they neither fill the memory nor extend a wait.
        if (!wait || !wait->isUnderWay()) {
            if (shown)
                diagnostic(QStringLiteral("dispatch_bms_error_memory: no read under way, part dropped"));
            return;
        }
        if (reader.u8(1) == 0)
            wait->raiseExpected(); // another part follows
        ok = decoded(t.get_bms_error_memory().decode(payload), "dispatch_bms_error_memory");
        break;
    case K(7, 10):
        ok = decoded(t.getFaultMemory().decodeNumberOfFaults(payload), "dispatchNumberOfFaults");
        break;
    case K(16, 1): {
        if (!reader.fits(2))
            return;
        const std::int32_t number = reader.u16(0);
        if (shown)
            diagnostic(QStringLiteral("dispatch(): Received battery fw chunk n %1 written").arg(number));
        acknowledgeChunk(number);
        break;
    }
    case K(16, 2):
        if (!reader.fits(1))
            return;
        diagnostic(QStringLiteral("dispatch(): Battery fw update started: %1").arg(reader.s8(0)));
        m_ackChanged.notify_all();
        break;
    case K(16, 3):
        if (!reader.fits(1))
            return;
        diagnostic(QStringLiteral("dispatch(): Battery version detection via bootloader has%1 started")
                       .arg(reader.u8(0) == 0x5A ? QString() : QStringLiteral(" not")));
        break;
    default:
        diagnostic(QStringLiteral("dispatch(): Received message not valid!"));
        break;
    }
    if (!ok)
        return;
    if (wait)
        wait->release();
}

// ---- battery firmware transfer -----------------------------------------------------------------

std::optional<std::uint8_t> USBCommunicator::CharToByte(char high, char low)
{
    const int h = connectivity::Hex::digitValue(high);
    const int l = connectivity::Hex::digitValue(low);
    if (h < 0 || l < 0)
        return std::nullopt;
    return static_cast<std::uint8_t>(h * 16 + l);
}

std::optional<QByteArray> USBCommunicator::batteryHEX2Bytes(const QByteArray& file)
{
    static const QRegularExpression lineEnd(QStringLiteral("\r?\n"));
    const QStringList lines = QString::fromLocal8Bit(file).split(lineEnd);
    QByteArray image;
    image.reserve(file.size() / 2 + 2);
    image.append(2, '\0');
    std::int64_t count = 0;
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty())
            continue;
        ++count;
        // Every character after the record mark must be a hexadecimal digit.
        for (qsizetype i = 1; i < line.size(); ++i) {
            const QChar c = line.at(i);
            if (c.unicode() > 0x7F || !CharToByte('0', static_cast<char>(c.unicode())))
                return std::nullopt;
        }
        for (qsizetype i = 1; i + 1 < line.size(); i += 2)
            image.append(static_cast<char>(
                *CharToByte(static_cast<char>(line.at(i).unicode()), static_cast<char>(line.at(i + 1).unicode()))));
    }
    if (count == 0 || count > 0xFFFF)
        return std::nullopt;
    image[0] = static_cast<char>(count & 0xFF);
    image[1] = static_cast<char>((count >> 8) & 0xFF);
    return image;
}

std::future<bool> USBCommunicator::writeBatteryFWChunk(std::int32_t number,
                                                       std::span<const std::uint8_t, kBatteryChunkSize> chunk)
{
    return updateSendQueue(TorvelWriteFrames::batteryChunkFrame(number, chunk));
}

void USBCommunicator::updateBatteryFirmwareUSB(const QByteArray& file,
                                               std::shared_ptr<utility::FirmwareUpdaterNotifier> notifier)
{
    if (notifier)
        notifier->updateProgress(0.0);
    std::lock_guard lock(m_batteryMutex);
    if (m_batteryRunning.load()) {
        diagnostic(QStringLiteral("A battery firmware transfer is already running"));
        if (notifier)
            notifier->updateFinished(false);
        return;
    }
    m_batteryRunning.store(true);
    m_batteryThread = utility::WorkerThread("TorvelBattery", [this, file, notifier] {
        runBatteryTransfer(file, notifier);
        m_batteryRunning.store(false);
    });
}

void USBCommunicator::acknowledgeChunk(std::int32_t number)
{
    {
        std::lock_guard lock(m_ackMutex);
        // Only the chunk just queued counts: a late ack of an earlier chunk changes nothing.
        if (number == m_awaitedChunk)
            m_chunkAcknowledged = true;
    }
    m_ackChanged.notify_all();
}

bool USBCommunicator::sendChunkAndWait(const QByteArray& image, std::int32_t number, std::chrono::milliseconds limit,
                                       const std::function<void()>& queued)
{
    std::array<std::uint8_t, kBatteryChunkSize> chunk{};
    const auto from = static_cast<std::size_t>(number) * kBatteryChunkSize;
    const auto size = static_cast<std::size_t>(image.size());
    if (from < size)
        std::memcpy(chunk.data(), image.constData() + from, std::min(kBatteryChunkSize, size - from));
    {
        // Armed before the chunk goes out, so an ack that comes before the wait counts.
        std::lock_guard lock(m_ackMutex);
        m_awaitedChunk = number;
        m_chunkAcknowledged = false;
    }
    (void)writeBatteryFWChunk(number, chunk);
    if (queued)
        queued();
    const std::stop_token token = utility::ThisThread::stopToken();
    std::unique_lock lock(m_ackMutex);
    m_ackChanged.wait_for(lock, token, limit, [this] { return m_chunkAcknowledged; });
    return m_chunkAcknowledged;
}

void USBCommunicator::runBatteryTransfer(const QByteArray& file,
                                         const std::shared_ptr<utility::FirmwareUpdaterNotifier>& notifier)
{
    const auto finish = [&](bool complete) {
        {
            std::lock_guard lock(m_ackMutex);
            m_awaitedChunk = -1;
        }
        if (!notifier)
            return;
        if (complete)
            notifier->transmissionUSBFinished(true);
        else
            notifier->updateFinished(false);
    };
    const auto image = batteryHEX2Bytes(file);
    if (!image) {
        diagnostic(QStringLiteral("Battery firmware file is not valid hexadecimal text: nothing sent"));
        finish(false);
        return;
    }
    const auto interrupted = [&] {
        if (!utility::ThisThread::isInterrupted())
            return false;
        diagnostic(QStringLiteral("Battery firmware transfer interrupted"));
        finish(false);
        return true;
    };

    const bool first = sendChunkAndWait(*image, 0, m_timings.batteryFirstChunk)
                       || (!utility::ThisThread::isInterrupted()
                           && sendChunkAndWait(*image, 0, m_timings.batteryFirstChunk));
    if (interrupted())
        return;
    if (!first) {
        diagnostic(QStringLiteral("Battery firmware chunk 0 was not acknowledged"));
        finish(false);
        return;
    }
    const auto length = static_cast<std::size_t>(image->size());
    for (std::int32_t n = 1; static_cast<std::size_t>(n) * kBatteryChunkSize < length; ++n) {
        const double progress =
            std::min(1.0, static_cast<double>(static_cast<std::size_t>(n + 1) * kBatteryChunkSize) / length);
        bool acknowledged = false;
        for (int sending = 0; sending < 2 && !acknowledged; ++sending) {
            acknowledged = sendChunkAndWait(*image, n, m_timings.batteryChunk, [&] {
                if (notifier)
                    notifier->updateProgress(progress);
            });
            if (interrupted())
                return;
        }
        if (!acknowledged) {
            diagnostic(QStringLiteral("Battery firmware chunk %1 was not acknowledged").arg(n));
            finish(false);
            return;
        }
    }
    finish(true);
}

} // namespace gantrel::arvion::torvel::usb
