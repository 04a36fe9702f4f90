#include "connectivity/SerialDevice.h"

#include "connectivity/ConsoleLine.h"

#include "connectivity/SerialDeviceObserver.h"

#include <QEventLoop>
#include <QSocketNotifier>
#include <QThread>

#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace gantrel::connectivity {

namespace {

constexpr std::size_t kReadChunk = 4096;
constexpr std::size_t kInitialQueueBytes = 64 * 1024;

QString systemNameOf(const QString& portName)
{
    const QString prefix = QStringLiteral("/dev/");
    return portName.startsWith(prefix) ? portName.mid(prefix.size()) : portName;
}

} // namespace

// Everything that lives on the updater thread: the port, the wake-up notifier, the queue of
// arrays to write, the observers and the waiting readers.
//
// The thread is a std::thread running its own Qt event loop, and other threads reach it only
// through the wake-up descriptor and queues under our own mutexes, never through Qt's event
// queue or QThread::quit/wait: ending the thread is a join, so whatever it did is ordered
// before the updater's members go away.
class SerialDevice::Updater
{
public:
    Updater(SerialDevice& owner, QString portName, Timings timings)
        : m_owner(owner)
        , m_portName(std::move(portName))
        , m_timings(timings)
        , m_ring(kInitialQueueBytes)
        , m_observers(std::make_shared<const std::vector<SerialDeviceObserver*>>())
    {
        m_writeScratch.reserve(kInitialQueueBytes);
    }

    ~Updater() { stop(); }

    // Starts the thread, which opens the port; returns whether it opened. A thread whose port
    // did not open has ended when this returns.
    bool start(const std::string& threadName)
    {
        m_wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        if (m_wakeFd < 0)
            return false;
        std::promise<bool> opened;
        auto result = opened.get_future();
        m_running.store(true);
        m_thread = std::thread([this, threadName, promise = std::move(opened)]() mutable { run(threadName, promise); });
        const bool ok = result.get();
        if (!ok) {
            m_thread.join();
            closeWakeFd();
        }
        return ok;
    }

    void stop()
    {
        if (m_thread.joinable()) {
            if (onThread()) {
                // Dropped from one of its own notices: the thread cannot join itself; let it
                // end its loop on its own.
                if (m_loop)
                    m_loop->quit();
                m_thread.detach();
                return;
            }
            post({}, true);
            m_thread.join();
        }
        closeWakeFd();
    }

    bool running() const { return m_running.load(); }
    bool onThread() const { return t_current == this; }

    bool enqueue(std::span<const std::uint8_t> bytes)
    {
        std::lock_guard lock(m_queueMutex);
        if (m_wakeFd < 0)
            return false;
        {
            const std::size_t need = sizeof(std::uint32_t) + bytes.size();
            if (m_ring.size() - m_used < need)
                grow(need);
            const auto length = static_cast<std::uint32_t>(bytes.size());
            put(reinterpret_cast<const std::uint8_t*>(&length), sizeof length);
            put(bytes.data(), bytes.size());
        }
        return wake();
    }

    std::size_t waitForChunk(std::span<std::uint8_t> dest, std::chrono::milliseconds timeout)
    {
        ReadWaiter waiter{dest};
        std::unique_lock lock(m_readMutex);
        if (!m_owner.m_connected.load())
            return 0;
        m_readers.push_back(&waiter);
        m_readCv.wait_for(lock, timeout, [&] { return waiter.done || !m_owner.m_connected.load(); });
        m_readers.erase(std::remove(m_readers.begin(), m_readers.end(), &waiter), m_readers.end());
        return waiter.done ? waiter.copied : 0;
    }

    void wakeReaders()
    {
        { std::lock_guard lock(m_readMutex); }
        m_readCv.notify_all();
    }

    void addObserver(SerialDeviceObserver* observer)
    {
        std::lock_guard lock(m_observerMutex);
        if (std::find(m_observers->begin(), m_observers->end(), observer) != m_observers->end())
            return;
        auto next = std::make_shared<std::vector<SerialDeviceObserver*>>(*m_observers);
        next->push_back(observer);
        m_observers = std::move(next);
    }

    void removeObserver(SerialDeviceObserver* observer)
    {
        {
            std::lock_guard lock(m_observerMutex);
            auto next = std::make_shared<std::vector<SerialDeviceObserver*>>(*m_observers);
            next->erase(std::remove(next->begin(), next->end(), observer), next->end());
            m_observers = std::move(next);
        }
        waitForDelivery();
    }

    std::shared_ptr<const std::vector<SerialDeviceObserver*>> takeObservers()
    {
        std::lock_guard lock(m_observerMutex);
        auto taken = m_observers;
        m_observers = std::make_shared<const std::vector<SerialDeviceObserver*>>();
        return taken;
    }

    // Returns once a notice under way on another thread (a chunk, or the loss) has finished.
    void waitForDelivery() { std::lock_guard wait(m_deliveryMutex); }

    // Held while observers are told anything; recursive, so that an observer may remove itself
    // (or disconnect the device) from inside a notice.
    std::recursive_mutex& noticeMutex() { return m_deliveryMutex; }

    // Closes the port on its own thread and ends the thread's loop.
    void requestClose()
    {
        if (onThread()) {
            closePort();
            return;
        }
        post([this] { closePort(); }, false);
    }

    bool configure(const LineSettings& settings)
    {
        if (!running())
            return false;
        if (onThread())
            return apply(settings);
        // Only the posted call holds the promise: when the loop ends without running it, the
        // future reports a broken promise instead of waiting for ever.
        auto done = std::make_shared<std::promise<bool>>();
        auto result = done->get_future();
        if (!post([this, done, settings] { done->set_value(apply(settings)); }, false))
            return false;
        done.reset();
        try {
            return result.wait_for(std::chrono::seconds(5)) == std::future_status::ready && result.get();
        } catch (const std::future_error&) {
            return false;
        }
    }

private:
    struct ReadWaiter
    {
        std::span<std::uint8_t> dest;
        std::size_t copied = 0;
        bool done = false;
    };

    void run(const std::string& threadName, std::promise<bool>& opened)
    {
        t_current = this;
        ::pthread_setname_np(::pthread_self(), threadName.substr(0, 15).c_str());
        QThread::currentThread()->setObjectName(QString::fromStdString(threadName));
        QThread::currentThread()->setPriority(QThread::TimeCriticalPriority);
        {
            // The loop first: it gives this thread the event dispatcher the port's notifiers need.
            QEventLoop loop;
            QSerialPort port;
            port.setPortName(m_portName);
            if (!openWithRetries(port)) {
                m_running.store(false);
                opened.set_value(false);
                return;
            }
            port.setFlowControl(QSerialPort::NoFlowControl);
            QSocketNotifier wake(static_cast<qintptr>(m_wakeFd), QSocketNotifier::Read);
            QObject::connect(&wake, &QSocketNotifier::activated, &port, [this] { handleWake(); });
            QObject::connect(&port, &QSerialPort::readyRead, &port, [this] { handleReadyRead(); });
            QObject::connect(&port, &QSerialPort::errorOccurred, &port,
                             [this](QSerialPort::SerialPortError error) { handleError(error); });
            m_port = &port;
            m_loop = &loop;
            m_owner.m_connected.store(true);
            opened.set_value(true);

            loop.exec();

            m_loop = nullptr;
            m_port = nullptr;
            if (port.isOpen())
                port.close();
        }
        // Calls that were posted but not run: their promises break, so nobody waits for them.
        std::vector<std::function<void()>> dropped;
        {
            std::lock_guard lock(m_taskMutex);
            m_accepting = false;
            dropped.swap(m_tasks);
        }
        dropped.clear();
        m_running.store(false);
    }

    // Queues a call for the thread (and, with `quit`, the end of its loop); false when the
    // thread takes no more calls.
    bool post(std::function<void()> task, bool quit)
    {
        {
            std::lock_guard lock(m_taskMutex);
            if (!m_accepting)
                return false;
            if (task)
                m_tasks.push_back(std::move(task));
            m_quitRequested = m_quitRequested || quit;
        }
        std::lock_guard lock(m_queueMutex);
        return m_wakeFd >= 0 && wake();
    }

    // Callers hold m_queueMutex (which keeps the descriptor open).
    bool wake()
    {
        const std::uint64_t one = 1;
        return ::write(m_wakeFd, &one, sizeof one) == static_cast<ssize_t>(sizeof one);
    }

    void closeWakeFd()
    {
        std::lock_guard lock(m_queueMutex);
        if (m_wakeFd >= 0) {
            ::close(m_wakeFd);
            m_wakeFd = -1;
        }
    }

    // Runs the posted calls on the thread; true when the loop is to end.
    bool runTasks()
    {
        std::vector<std::function<void()>> tasks;
        bool quit = false;
        {
            std::lock_guard lock(m_taskMutex);
            tasks.swap(m_tasks);
            quit = m_quitRequested;
        }
        for (auto& task : tasks)
            task();
        return quit;
    }

    bool openWithRetries(QSerialPort& port)
    {
        for (int attempt = 0; attempt <= m_timings.attempts; ++attempt) {
            if (attempt > 0)
                QThread::msleep(static_cast<unsigned long>(m_timings.retryPause.count()));
            if (m_timings.settle.count() > 0)
                QThread::msleep(static_cast<unsigned long>(m_timings.settle.count()));
            if (port.open(QIODevice::ReadWrite))
                return true;
        }
        return false;
    }

    void handleReadyRead()
    {
        while (m_owner.m_connected.load() && m_port && m_port->bytesAvailable() > 0) {
            const qint64 n = m_port->read(reinterpret_cast<char*>(m_readBuffer.data()), kReadChunk);
            if (n < 0) {
                m_owner.setDisconnected();
                return;
            }
            if (n == 0)
                return;
            deliver(std::span<const std::uint8_t>(m_readBuffer.data(), static_cast<std::size_t>(n)));
        }
    }

    void deliver(std::span<const std::uint8_t> chunk)
    {
        std::lock_guard delivering(m_deliveryMutex);
        if (!m_owner.m_connected.load())
            return;
        {
            std::lock_guard lock(m_readMutex);
            for (ReadWaiter* waiter : m_readers) {
                if (waiter->done)
                    continue;
                waiter->copied = std::min(chunk.size(), waiter->dest.size());
                std::memcpy(waiter->dest.data(), chunk.data(), waiter->copied);
                waiter->done = true;
            }
        }
        m_readCv.notify_all();
        std::shared_ptr<const std::vector<SerialDeviceObserver*>> observers;
        {
            std::lock_guard lock(m_observerMutex);
            observers = m_observers;
        }
        for (SerialDeviceObserver* observer : *observers) {
            try {
                observer->handleData(chunk);
            } catch (const std::exception& e) {
                ConsoleLine::error() << "SerialDevice " << m_portName << ": observer failed: " << e.what();
            } catch (...) {
                ConsoleLine::error() << "SerialDevice " << m_portName << ": observer failed";
            }
        }
    }

    void handleWake()
    {
        std::uint64_t count = 0;
        (void)::read(m_wakeFd, &count, sizeof count);
        if (runTasks()) {
            if (m_loop)
                m_loop->quit();
            return;
        }
        while (m_owner.m_connected.load() && m_port && m_port->isOpen()) {
            if (!pop(m_writeScratch))
                return;
            const qint64 written = m_port->write(reinterpret_cast<const char*>(m_writeScratch.data()),
                                                 static_cast<qint64>(m_writeScratch.size()));
            if (written < 0) {
                m_owner.setDisconnected();
                return;
            }
        }
    }

    void handleError(QSerialPort::SerialPortError error)
    {
        switch (error) {
        case QSerialPort::ResourceError:
        case QSerialPort::ReadError:
        case QSerialPort::WriteError:
        case QSerialPort::PermissionError:
        case QSerialPort::DeviceNotFoundError:
            m_owner.setDisconnected();
            break;
        default:
            break;
        }
    }

    void closePort()
    {
        if (m_port && m_port->isOpen())
            m_port->close();
        if (m_loop)
            m_loop->quit();
    }

    bool apply(const LineSettings& s)
    {
        if (!m_port || !m_port->isOpen())
            return false;
        return m_port->setBaudRate(s.baudRate) && m_port->setDataBits(s.dataBits) && m_port->setStopBits(s.stopBits)
               && m_port->setParity(s.parity) && m_port->setFlowControl(s.flowControl);
    }

    // Byte ring of length-prefixed arrays; callers hold m_queueMutex.
    void put(const std::uint8_t* bytes, std::size_t count)
    {
        std::size_t tail = (m_head + m_used) % m_ring.size();
        for (std::size_t done = 0; done < count;) {
            const std::size_t run = std::min(count - done, m_ring.size() - tail);
            std::memcpy(m_ring.data() + tail, bytes + done, run);
            done += run;
            tail = (tail + run) % m_ring.size();
        }
        m_used += count;
    }

    void take(std::uint8_t* bytes, std::size_t count)
    {
        for (std::size_t done = 0; done < count;) {
            const std::size_t run = std::min(count - done, m_ring.size() - m_head);
            std::memcpy(bytes + done, m_ring.data() + m_head, run);
            done += run;
            m_head = (m_head + run) % m_ring.size();
        }
        m_used -= count;
    }

    void grow(std::size_t need)
    {
        std::vector<std::uint8_t> bigger(std::max(m_ring.size() * 2, m_used + need));
        const std::size_t used = m_used;
        take(bigger.data(), used);
        m_ring.swap(bigger);
        m_head = 0;
        m_used = used;
    }

    bool pop(std::vector<std::uint8_t>& out)
    {
        std::lock_guard lock(m_queueMutex);
        if (m_used < sizeof(std::uint32_t))
            return false;
        std::uint32_t length = 0;
        take(reinterpret_cast<std::uint8_t*>(&length), sizeof length);
        out.resize(length); // capacity is kept between arrays
        take(out.data(), length);
        return true;
    }

    static thread_local const Updater* t_current; // the updater whose thread this is

    SerialDevice& m_owner;
    const QString m_portName;
    const Timings m_timings;
    std::thread m_thread;
    std::atomic<bool> m_running{false};
    QSerialPort* m_port = nullptr; // on the thread's stack while it runs; used only there
    QEventLoop* m_loop = nullptr;  // likewise

    std::mutex m_taskMutex;
    std::vector<std::function<void()>> m_tasks; // calls posted to the thread
    bool m_quitRequested = false;
    bool m_accepting = true;

    std::mutex m_queueMutex; // also guards m_wakeFd against being closed while written
    int m_wakeFd = -1;
    std::vector<std::uint8_t> m_ring;
    std::size_t m_head = 0;
    std::size_t m_used = 0;
    std::vector<std::uint8_t> m_writeScratch;
    std::array<std::uint8_t, kReadChunk> m_readBuffer{};

    std::mutex m_observerMutex;
    std::shared_ptr<const std::vector<SerialDeviceObserver*>> m_observers;
    std::recursive_mutex m_deliveryMutex;

    std::mutex m_readMutex;
    std::condition_variable m_readCv;
    std::vector<ReadWaiter*> m_readers;
};

thread_local const SerialDevice::Updater* SerialDevice::Updater::t_current = nullptr;

SerialDevice::SerialDevice(const QString& portName, std::string serialNumber, USBDeviceType type)
    : SerialDevice(portName, std::move(serialNumber), type, Timings{})
{
}

SerialDevice::SerialDevice(const QString& portName, std::string serialNumber, USBDeviceType type, Timings timings)
    : m_portName(portName)
    , m_systemPortName(systemNameOf(portName))
    , m_serialNumber(std::move(serialNumber))
    , m_type(type)
{
    m_updater = std::make_unique<Updater>(*this, portName, timings);
    if (!m_updater->start(updaterThreadName()))
        m_updater.reset();
}

SerialDevice::SerialDevice() = default;

SerialDevice::~SerialDevice()
{
    m_connected.store(false);
    if (m_updater) {
        m_updater->wakeReaders();
        m_updater->stop();
    }
}

USBDeviceType SerialDevice::getDeviceType() const
{
    return m_type;
}

std::string SerialDevice::getSerialNumber() const
{
    return m_serialNumber;
}

bool SerialDevice::isConnected() const
{
    return m_connected.load();
}

bool SerialDevice::writeBytes(std::span<const std::uint8_t> bytes)
{
    if (!m_updater || !m_connected.load())
        return false;
    return m_updater->enqueue(bytes);
}

bool SerialDevice::writeBytes(const QByteArray& bytes)
{
    return writeBytes(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                                    static_cast<std::size_t>(bytes.size())));
}

std::size_t SerialDevice::readBytes(std::span<std::uint8_t> dest, std::chrono::milliseconds timeout)
{
    if (!m_updater)
        return 0;
    return m_updater->waitForChunk(dest, timeout);
}

void SerialDevice::setDisconnected()
{
    if (!m_updater || !m_connected.exchange(false))
        return;
    m_updater->requestClose();
    {
        // No chunk reaches an observer after its handleState(false), and removeObserver from
        // another thread waits for these notices to end.
        std::lock_guard notices(m_updater->noticeMutex());
        const auto observers = m_updater->takeObservers();
        for (SerialDeviceObserver* observer : *observers) {
            try {
                observer->handleState(false);
            } catch (...) {
                ConsoleLine::error() << "SerialDevice " << m_portName << ": observer failed on loss";
            }
        }
    }
    m_updater->wakeReaders();
}

void SerialDevice::addObserver(SerialDeviceObserver* observer)
{
    if (m_updater && observer)
        m_updater->addObserver(observer);
}

void SerialDevice::removeObserver(SerialDeviceObserver* observer)
{
    if (m_updater)
        m_updater->removeObserver(observer);
}

QString SerialDevice::getPortName() const
{
    return m_portName;
}

QString SerialDevice::getSystemPortName() const
{
    return m_systemPortName;
}

bool SerialDevice::configure(const LineSettings& settings)
{
    return m_updater && m_connected.load() && m_updater->configure(settings);
}

bool SerialDevice::equals(const SerialDevice& other) const
{
    if (&other == this)
        return true;
    // Every opened device holds a port object of its own, so no other device wraps the same one.
    return false;
}

std::string SerialDevice::updaterThreadName() const
{
    return "SerialDevice-Updater-" + m_systemPortName.toStdString();
}

bool SerialDevice::hasUpdaterThread() const
{
    return m_updater && m_updater->running();
}

} // namespace gantrel::connectivity
