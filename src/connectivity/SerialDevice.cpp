#include "connectivity/SerialDevice.h"

#include "connectivity/ConsoleLine.h"
#include "connectivity/EventLoopThread.h"
#include "connectivity/SerialDeviceObserver.h"

#include <QSerialPort>
#include <QThread>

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
// arrays to write, the observers, the waiting readers and the connected flag. It uses nothing of
// the device object, so that a device released on this very thread (in one of its notices) can
// leave it to the thread to finish.
//
// The thread is an EventLoopThread: other threads reach it only through its wake-up and the
// queues under our own mutexes, and ending it is a join.
class SerialDevice::Updater
{
public:
    Updater(QString portName, Timings timings)
        : m_portName(std::move(portName))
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
        EventLoopThread::Hooks hooks;
        hooks.setUp = [this] { return openOnThread(); };
        hooks.woken = [this] { writeQueued(); };
        hooks.tearDown = [this] { closeOnThread(); };
        return m_thread.start(threadName, std::move(hooks), QThread::TimeCriticalPriority);
    }

    void stop() { m_thread.stop(); }

    // On the thread: the device is gone; the thread ends on its own once the current notice has
    // returned, and takes this object with it.
    void releaseOnThread(std::shared_ptr<Updater> self)
    {
        m_connected.store(false);
        wakeReaders();
        m_thread.releaseOnThread(std::move(self));
    }

    bool connected() const { return m_connected.load(); }
    // Clears connected without telling anyone (the device's destruction).
    void markDisconnected() { m_connected.store(false); }

    // Clears connected, closes the port, tells each observer handleState(false) on the calling
    // thread and drops them, and wakes waiting readers. Only the first call has an effect.
    void setDisconnected()
    {
        if (!m_connected.exchange(false))
            return;
        requestClose();
        {
            // No chunk reaches an observer after its handleState(false), and removeObserver from
            // another thread waits for these notices to end.
            std::lock_guard notices(m_deliveryMutex);
            const auto observers = takeObservers();
            for (SerialDeviceObserver* observer : *observers) {
                try {
                    observer->handleState(false);
                } catch (...) {
                    ConsoleLine::error() << "SerialDevice " << m_portName << ": observer failed on loss";
                }
            }
        }
        wakeReaders();
    }

    bool running() const { return m_thread.running(); }
    bool onThread() const { return m_thread.onThread(); }

    bool enqueue(std::span<const std::uint8_t> bytes)
    {
        return m_thread.withQueue([&] {
            const std::size_t need = sizeof(std::uint32_t) + bytes.size();
            if (m_ring.size() - m_used < need)
                grow(need);
            const auto length = static_cast<std::uint32_t>(bytes.size());
            put(reinterpret_cast<const std::uint8_t*>(&length), sizeof length);
            put(bytes.data(), bytes.size());
        });
    }

    std::size_t waitForChunk(std::span<std::uint8_t> dest, std::chrono::milliseconds timeout)
    {
        ReadWaiter waiter{dest};
        std::unique_lock lock(m_readMutex);
        if (!m_connected.load())
            return 0;
        m_readers.push_back(&waiter);
        m_readCv.wait_for(lock, timeout, [&] { return waiter.done || !m_connected.load(); });
        m_readers.erase(std::remove(m_readers.begin(), m_readers.end(), &waiter), m_readers.end());
        return waiter.done ? waiter.copied : 0;
    }

    void wakeReaders()
    {
        {
            std::lock_guard lock(m_readMutex);
        }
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

    // Closes the port on its own thread and ends the thread's loop.
    void requestClose()
    {
        if (onThread()) {
            closePort();
            return;
        }
        m_thread.post([this] { closePort(); });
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
        if (!m_thread.post([this, done, settings] { done->set_value(apply(settings)); }))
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

    // On the thread, its event loop running: opens the port and connects its notices.
    bool openOnThread()
    {
        auto port = std::make_unique<QSerialPort>();
        port->setPortName(m_portName);
        if (!openWithRetries(*port))
            return false;
        port->setFlowControl(QSerialPort::NoFlowControl);
        QObject::connect(port.get(), &QSerialPort::readyRead, port.get(), [this] { handleReadyRead(); });
        QObject::connect(port.get(), &QSerialPort::errorOccurred, port.get(),
                         [this](QSerialPort::SerialPortError error) { handleError(error); });
        m_port = std::move(port);
        m_connected.store(true);
        return true;
    }

    void closeOnThread()
    {
        if (m_port && m_port->isOpen())
            m_port->close();
        m_port.reset();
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
        while (m_connected.load() && m_port && m_port->bytesAvailable() > 0) {
            const qint64 n = m_port->read(reinterpret_cast<char*>(m_readBuffer.data()), kReadChunk);
            if (n < 0) {
                setDisconnected();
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
        if (!m_connected.load())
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
            if (!m_connected.load())
                return; // lost, or the device released, in an earlier observer's notice
            try {
                observer->handleData(chunk);
            } catch (const std::exception& e) {
                ConsoleLine::error() << "SerialDevice " << m_portName << ": observer failed: " << e.what();
            } catch (...) {
                ConsoleLine::error() << "SerialDevice " << m_portName << ": observer failed";
            }
        }
    }

    // On the thread, when woken: writes the queued arrays.
    void writeQueued()
    {
        while (m_connected.load() && m_port && m_port->isOpen()) {
            if (!pop(m_writeScratch))
                return;
            const qint64 written = m_port->write(reinterpret_cast<const char*>(m_writeScratch.data()),
                                                 static_cast<qint64>(m_writeScratch.size()));
            if (written < 0) {
                setDisconnected();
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
            setDisconnected();
            break;
        default:
            break;
        }
    }

    void closePort()
    {
        if (m_port && m_port->isOpen())
            m_port->close();
        m_thread.quitLoop();
    }

    bool apply(const LineSettings& s)
    {
        if (!m_port || !m_port->isOpen())
            return false;
        return m_port->setBaudRate(s.baudRate) && m_port->setDataBits(s.dataBits) && m_port->setStopBits(s.stopBits)
               && m_port->setParity(s.parity) && m_port->setFlowControl(s.flowControl);
    }

    // Byte ring of length-prefixed arrays; callers hold the thread's queue mutex.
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
        std::lock_guard lock(m_thread.queueMutex());
        if (m_used < sizeof(std::uint32_t))
            return false;
        std::uint32_t length = 0;
        take(reinterpret_cast<std::uint8_t*>(&length), sizeof length);
        out.resize(length); // capacity is kept between arrays
        take(out.data(), length);
        return true;
    }

    const QString m_portName;
    std::atomic<bool> m_connected{false};
    const Timings m_timings;
    std::unique_ptr<QSerialPort> m_port; // made, used and dropped on the thread only

    std::vector<std::uint8_t> m_ring;
    std::size_t m_head = 0;
    std::size_t m_used = 0;
    std::vector<std::uint8_t> m_writeScratch;
    std::array<std::uint8_t, kReadChunk> m_readBuffer{};

    std::mutex m_observerMutex;
    std::shared_ptr<const std::vector<SerialDeviceObserver*>> m_observers;
    // Held while observers are told anything; recursive, so that an observer may remove itself
    // (or disconnect the device) from inside a notice.
    std::recursive_mutex m_deliveryMutex;

    std::mutex m_readMutex;
    std::condition_variable m_readCv;
    std::vector<ReadWaiter*> m_readers;

    EventLoopThread m_thread; // last: stopped before the members its thread uses go away
};

SerialDevice::SerialDevice(const QString& portName, std::string serialNumber, USBDeviceType type)
    : SerialDevice(portName, std::move(serialNumber), type, Timings{})
{
}

SerialDevice::SerialDevice(const QString& portName, std::string serialNumber, USBDeviceType type, Timings timings)
    : m_portName(portName), m_systemPortName(systemNameOf(portName)), m_serialNumber(std::move(serialNumber)), m_type(type)
{
    m_updater = std::make_shared<Updater>(portName, timings);
    if (!m_updater->start(updaterThreadName()))
        m_updater.reset();
}

SerialDevice::SerialDevice() = default;

SerialDevice::~SerialDevice()
{
    if (!m_updater)
        return;
    if (m_updater->onThread()) {
        // Released in one of its own notices: the thread cannot be joined from itself, so it
        // finishes that notice, closes the port and ends on its own, holding the updater.
        const std::shared_ptr<Updater> updater = std::move(m_updater);
        updater->releaseOnThread(updater);
        return;
    }
    m_updater->markDisconnected();
    m_updater->wakeReaders();
    m_updater->stop();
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
    return m_updater && m_updater->connected();
}

bool SerialDevice::writeBytes(std::span<const std::uint8_t> bytes)
{
    if (!m_updater || !m_updater->connected())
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
    if (m_updater)
        m_updater->setDisconnected();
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

std::vector<SerialDeviceObserver*> SerialDevice::takeObservers()
{
    if (!m_updater)
        return {};
    const auto taken = m_updater->takeObservers();
    m_updater->waitForDelivery();
    return *taken;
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
    return m_updater && m_updater->connected() && m_updater->configure(settings);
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
