#pragma once
// One open serial port (in practice a USB virtual COM port) with its updater thread
// "SerialDevice-Updater-<port>", which alone owns the QSerialPort: it writes the byte arrays
// that users queue, in order and each whole, reads whatever arrives and hands every chunk to
// the observers, and shuts the device down when the port fails or vanishes.
//
// Shared by the scanner and the adapters through std::shared_ptr. Writing and reading do not
// allocate per frame (a pre-allocated write queue, a fixed read buffer). A port-less form
// (default constructor) has no port and no thread; the remote-support relay derives from it.
//
// Observers are registered by raw pointer: removeObserver returns only after a notice (data or
// loss) still running on another thread has finished, so the observer may be destroyed right
// after. Do not call it holding a lock that handleData or handleState takes.
#include "connectivity/USBDeviceType.h"

#include <QByteArray>
#include <QSerialPort>
#include <QString>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace gantrel::connectivity {

class SerialDeviceObserver;

class SerialDevice
{
public:
    struct Timings
    {
        std::chrono::milliseconds settle{200};     // waited before each opening attempt
        std::chrono::milliseconds retryPause{20};  // between failed attempts
        int attempts = 20;                         // then one last attempt
        std::chrono::milliseconds pollInterval{2}; // the updater looks at the port at least this often
    };

    // Line settings; the defaults are those of a newly opened port (flow control off).
    struct LineSettings
    {
        qint32 baudRate = 9600;
        QSerialPort::DataBits dataBits = QSerialPort::Data8;
        QSerialPort::StopBits stopBits = QSerialPort::OneStop;
        QSerialPort::Parity parity = QSerialPort::NoParity;
        QSerialPort::FlowControl flowControl = QSerialPort::NoFlowControl;
    };

    // Opens the port (a name such as "ttyACM0" or a path such as "/dev/pts/3"), retrying as
    // Timings say; never throws for a port that does not open: ask isConnected().
    SerialDevice(const QString& portName, std::string serialNumber, USBDeviceType type);
    SerialDevice(const QString& portName, std::string serialNumber, USBDeviceType type, Timings timings);
    // The port-less form: type NA, serial number "", never connected.
    SerialDevice();
    // Disconnects (without notices to observers) and joins the updater; released on the
    // updater's own thread (in a notice), it leaves the thread to end on its own.
    virtual ~SerialDevice();
    SerialDevice(const SerialDevice&) = delete;
    SerialDevice& operator=(const SerialDevice&) = delete;

    virtual USBDeviceType getDeviceType() const;
    virtual std::string getSerialNumber() const;
    virtual bool isConnected() const;
    // Queues the bytes to be written whole, after every array queued before; true when queued
    // on a connected device, false (nothing queued) otherwise.
    virtual bool writeBytes(std::span<const std::uint8_t> bytes);
    bool writeBytes(const QByteArray& bytes);

    // Waits up to `timeout` for the next chunk read after the call began and copies its first
    // bytes (at most dest.size()) to dest; returns the number copied, 0 on time-out or loss.
    std::size_t readBytes(std::span<std::uint8_t> dest, std::chrono::milliseconds timeout);

    // Clears connected, closes the port, tells each observer handleState(false) on the calling
    // thread and drops them, and wakes waiting readers. Only the first call has an effect.
    void setDisconnected();

    // Registration order, no duplicates. Virtual for the remote-support relay, which keeps its
    // own list (the port-less form has none).
    virtual void addObserver(SerialDeviceObserver* observer);
    virtual void removeObserver(SerialDeviceObserver* observer);
    // Empties the observer list and returns what it held, in order; a notice under way on
    // another thread has finished when it returns (as for removeObserver).
    virtual std::vector<SerialDeviceObserver*> takeObservers();

    // The name given at construction, and the port's system name (e.g. "ttyACM0", "pts/3").
    QString getPortName() const;
    QString getSystemPortName() const;
    // Applies line settings on the updater thread; false when not connected or refused.
    bool configure(const LineSettings& settings);

    // True for the object itself; otherwise only for an object of exactly the same class over
    // the same port. A port-less device equals only itself.
    virtual bool equals(const SerialDevice& other) const;

    // "SerialDevice-Updater-" + system port name (the OS shows its first 15 bytes).
    std::string updaterThreadName() const;
    bool hasUpdaterThread() const;

private:
    class Updater;
    // Shared only with its own thread, which keeps it when the device is released there.
    std::shared_ptr<Updater> m_updater;
    QString m_portName;
    QString m_systemPortName;
    std::string m_serialNumber;
    USBDeviceType m_type;
};

} // namespace gantrel::connectivity
