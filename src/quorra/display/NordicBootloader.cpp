#include "quorra/display/NordicBootloader.h"

#include "connectivity/CANif.h"
#include "connectivity/DeviceManager.h"
#include "connectivity/SerialDevice.h"
#include "quorra/QuorraModule.h"
#include "quorra/display/DfuError.h"
#include "utility/ProgressNotifier.h"
#include "utility/ThisThread.h"

#include <zlib.h>

#include <algorithm>
#include <exception>

namespace gantrel::quorra::display {

using connectivity::SerialDevice;
using connectivity::USBDeviceType;

namespace {

struct ResultText
{
    int code;
    const char *text;
};

constexpr std::array<ResultText, 10> kResultTexts{{
    {0x00, "Invalid"},
    {0x02, "Not supported"},
    {0x03, "Invalid parameter"},
    {0x04, "Insufficient resources"},
    {0x05, "Invalid object"},
    {0x07, "Unsupported type"},
    {0x08, "Operation not permitted"},
    {0x0A, "Operation failed"},
    {0x0B, "Ext error"},
    {0x01, "Operation Timed out"}, // success raises nothing; listed so every code has a text
}};
constexpr const char *kTimedOut = "Operation Timed out";

std::uint32_t u32At(std::span<const std::uint8_t> b, std::size_t at)
{
    return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8)
           | (static_cast<std::uint32_t>(b[at + 2]) << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

void putU32(std::vector<std::uint8_t> &out, std::uint64_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

QString dump(std::span<const std::uint8_t> bytes)
{
    return QString::fromStdString(connectivity::CANif::byteArray2Hex(bytes));
}

// The payload of an answer must hold `need` bytes for its fields.
void requireLength(std::span<const std::uint8_t> payload, std::size_t need, const char *what)
{
    if (payload.size() < need)
        throw DfuError(std::string("Answer too short for ") + what + " : " + connectivity::CANif::byteArray2Hex(payload));
}

// CRC-32 (ISO-HDLC, as zlib computes it) of a prefix, extended from the last one when it grows.
class PrefixCrc
{
public:
    explicit PrefixCrc(std::span<const std::uint8_t> data) : m_data(data) {}
    std::uint32_t of(std::size_t length)
    {
        if (length < m_length) {
            m_length = 0;
            m_crc = ::crc32(0L, Z_NULL, 0);
        }
        while (m_length < length) {
            const std::size_t n = std::min<std::size_t>(length - m_length, 1u << 30);
            m_crc = ::crc32(m_crc, m_data.data() + m_length, static_cast<uInt>(n));
            m_length += n;
        }
        return static_cast<std::uint32_t>(m_crc);
    }

private:
    std::span<const std::uint8_t> m_data;
    std::size_t m_length = 0;
    uLong m_crc = ::crc32(0L, Z_NULL, 0);
};

} // namespace

NordicBootloader::NordicBootloader() : NordicBootloader(&connectivity::DeviceManager::getInstance())
{
    m_globalManager = true;
}

NordicBootloader::NordicBootloader(connectivity::DeviceManager *manager) : NordicBootloader(manager, Timings{}) {}

NordicBootloader::NordicBootloader(connectivity::DeviceManager *manager, Timings timings)
    : m_manager(manager), m_dfuTimings(timings)
{
    if (m_manager)
        m_manager->addSerialDeviceConsumer(this, {USBDeviceType::QUORRA_HMI_BL});
}

NordicBootloader::~NordicBootloader()
{
    m_closing.store(true);
    // The process-wide scanner may already be gone at exit (or replaced by a test's).
    if (auto *manager = m_globalManager ? connectivity::DeviceManager::instanceIfExists() : m_manager)
        manager->removeConsumer(this);
    detach(false);
    std::lock_guard lock(m_probeMutex);
    m_probe.requestStop();
    if (m_probe.joinable())
        m_probe.join();
}

// --- SLIP -----------------------------------------------------------------------------------

void NordicBootloader::slipEncode(std::span<const std::uint8_t> packet, std::vector<std::uint8_t> &out)
{
    out.clear();
    out.reserve(2 * packet.size() + 1);
    for (const std::uint8_t b : packet) {
        if (b == END) {
            out.push_back(ESC);
            out.push_back(ESC_END);
        } else if (b == ESC) {
            out.push_back(ESC);
            out.push_back(ESC_ESC);
        } else {
            out.push_back(b);
        }
    }
    out.push_back(END);
}

std::vector<std::uint8_t> NordicBootloader::slipEncode(std::span<const std::uint8_t> packet)
{
    std::vector<std::uint8_t> out;
    slipEncode(packet, out);
    return out;
}

void NordicBootloader::slipDecode(std::span<const std::uint8_t> bytes)
{
    std::lock_guard lock(m_rxMutex);
    for (const std::uint8_t b : bytes) {
        std::uint8_t data = b;
        if (m_escapePending) {
            m_escapePending = false;
            data = b == ESC_END ? END : b == ESC_ESC ? ESC : b;
        } else if (b == END) {
            const std::size_t length = m_receivePos;
            const bool overflow = m_overflow;
            m_receivePos = 0;
            m_overflow = false;
            // A frame that outgrew the buffer is dropped whole; the next frame starts clean.
            if (length > 0 && !overflow)
                deliver(std::span<const std::uint8_t>(m_receiveBuffer.data(), length));
            continue;
        } else if (b == ESC) {
            m_escapePending = true;
            continue;
        }
        if (m_receivePos < m_receiveBuffer.size())
            m_receiveBuffer[m_receivePos++] = data;
        else
            m_overflow = true;
    }
}

void NordicBootloader::deliver(std::span<const std::uint8_t> frame)
{
    if (frame.size() < 2 || frame[0] != ANSWER)
        return;
    std::vector<std::shared_ptr<Latch>> waiters;
    {
        std::lock_guard lock(m_waitersMutex);
        const auto it = m_pendingRequests.find(frame[1]);
        if (it == m_pendingRequests.end() || it->second.empty()) {
            if (frame[1] == CALC_CRC) {
                m_unclaimedCrc.assign(frame.begin(), frame.end()); // capacity kept between answers
                m_hasUnclaimedCrc = true;
            }
            return;
        }
        waiters.swap(it->second);
    }
    const std::vector<std::uint8_t> copy(frame.begin(), frame.end());
    for (const auto &latch : waiters)
        latch->release(copy);
}

DfuError NordicBootloader::exceptionOf(int resultCode, const QString &detail)
{
    const char *text = kTimedOut;
    for (const ResultText &row : kResultTexts) {
        if (row.code == resultCode && resultCode != SUCCESS)
            text = row.text;
    }
    QString message = QString::fromLatin1(text);
    if (!detail.trimmed().isEmpty())
        message += QStringLiteral(" : ") + detail;
    return DfuError(message.toStdString());
}

// --- requests -------------------------------------------------------------------------------

std::shared_ptr<NordicBootloader::Latch> NordicBootloader::addWaiter(std::uint8_t opcode)
{
    auto latch = std::make_shared<Latch>();
    std::lock_guard lock(m_waitersMutex);
    m_pendingRequests[opcode].push_back(latch);
    return latch;
}

void NordicBootloader::dropWaiter(std::uint8_t opcode, const std::shared_ptr<Latch> &latch)
{
    std::lock_guard lock(m_waitersMutex);
    auto &list = m_pendingRequests[opcode];
    list.erase(std::remove(list.begin(), list.end(), latch), list.end());
}

void NordicBootloader::send(std::span<const std::uint8_t> frame)
{
    if (const auto device = getSerialDevice())
        device->writeBytes(frame);
}

void NordicBootloader::sendPacket(std::span<const std::uint8_t> packet)
{
    send(slipEncode(packet));
}

std::vector<std::uint8_t> NordicBootloader::sendCommand(int attempts, std::uint8_t opcode,
                                                        std::span<const std::uint8_t> payload)
{
    if (attempts < 1)
        return {};
    std::vector<std::uint8_t> packet;
    packet.reserve(1 + payload.size());
    packet.push_back(opcode);
    packet.insert(packet.end(), payload.begin(), payload.end());
    for (int attempt = 1;; ++attempt) {
        const auto latch = addWaiter(opcode);
        sendPacket(packet);
        if (!getSerialDevice()) {
            dropWaiter(opcode, latch);
            throw DfuError("Bootloader device lost");
        }
        const auto answer = latch->awaitResult(m_dfuTimings.requestTimeout);
        std::optional<DfuError> error;
        if (answer) {
            if (answer->size() < 3)
                throw DfuError("Answer too short : " + connectivity::CANif::byteArray2Hex(*answer));
            const auto result = static_cast<std::int8_t>((*answer)[2]);
            if (result == SUCCESS)
                return std::vector<std::uint8_t>(answer->begin() + 3, answer->end());
            error = exceptionOf(result, dump(*answer));
        } else {
            dropWaiter(opcode, latch);
            error = exceptionOf(-1, QString());
        }
        if (attempt >= attempts)
            throw *error;
        QuorraModule::logError(QString::fromUtf8(error->what()));
    }
}

void NordicBootloader::ping()
{
    const std::uint8_t id = PingId;
    const auto payload = sendCommand(PingAttempts, PING, std::span<const std::uint8_t>(&id, 1));
    if (payload.empty() || payload[0] != PingId)
        throw DfuError("PINGING BOOTLOADER FAILED");
}

void NordicBootloader::setPRN(std::uint32_t value)
{
    std::vector<std::uint8_t> payload;
    putU32(payload, value);
    sendCommand(RequestAttempts, SET_PRN, payload);
}

std::uint32_t NordicBootloader::getMTU()
{
    const auto payload = sendCommand(RequestAttempts, GET_MTU, {});
    requireLength(payload, 2, "MTU");
    return static_cast<std::uint32_t>(payload[0] | (payload[1] << 8));
}

void NordicBootloader::createObject(std::uint32_t type, std::uint64_t size)
{
    std::vector<std::uint8_t> payload{static_cast<std::uint8_t>(type)};
    putU32(payload, size);
    sendCommand(RequestAttempts, CREATE, payload);
}

std::array<std::uint64_t, 3> NordicBootloader::selectObject(std::uint8_t type)
{
    const auto payload = sendCommand(RequestAttempts, SELECT, std::span<const std::uint8_t>(&type, 1));
    requireLength(payload, 12, "select");
    return {u32At(payload, 0), u32At(payload, 4), u32At(payload, 8)};
}

std::array<std::uint64_t, 2> NordicBootloader::getOffsetAndCRC()
{
    {
        std::lock_guard lock(m_waitersMutex);
        m_hasUnclaimedCrc = false;
    }
    const auto payload = sendCommand(RequestAttempts, CALC_CRC, {});
    requireLength(payload, 8, "offset and CRC");
    return {u32At(payload, 0), u32At(payload, 4)};
}

std::array<std::uint64_t, 2> NordicBootloader::checkOffsetAndCRC(std::uint64_t expected, std::uint64_t confirmed)
{
    const auto first = getOffsetAndCRC();
    if (first[0] == expected || first[0] != confirmed)
        return first;
    // The second answer may have come already (no request was waiting for it then).
    std::optional<std::vector<std::uint8_t>> later;
    std::shared_ptr<Latch> latch;
    {
        std::lock_guard lock(m_waitersMutex);
        if (m_hasUnclaimedCrc) {
            later = m_unclaimedCrc;
            m_hasUnclaimedCrc = false;
        } else {
            latch = std::make_shared<Latch>();
            m_pendingRequests[CALC_CRC].push_back(latch);
        }
    }
    if (latch)
        later = latch->awaitResult(m_dfuTimings.requestTimeout);
    if (!later) {
        // No second answer: the first was this check's own, the bytes since are lost.
        dropWaiter(CALC_CRC, latch);
        return first;
    }
    if (later->size() < 3 || static_cast<std::int8_t>((*later)[2]) != SUCCESS)
        throw exceptionOf(later->size() < 3 ? -1 : static_cast<std::int8_t>((*later)[2]), dump(*later));
    const std::vector<std::uint8_t> payload(later->begin() + 3, later->end());
    requireLength(payload, 8, "offset and CRC");
    return {u32At(payload, 0), u32At(payload, 4)};
}

void NordicBootloader::execute()
{
    sendCommand(RequestAttempts, EXECUTE, {});
}

// Writes whole[objectStart, objectStart + length) as one object. `total` is the device's running
// offset; `wrap` is the data objects' maximum size (0 for the command object), by which a
// reported offset is turned back into a position within the object.
void NordicBootloader::transfer(std::span<const std::uint8_t> whole, std::size_t objectStart, std::size_t length,
                                std::size_t chunkSize, std::uint64_t &total, std::uint64_t wrap)
{
    PrefixCrc crc(whole);
    std::size_t p = 0;
    int mismatches = 0;
    int writes = 0;
    std::uint64_t confirmed = total; // the offset the last check reported
    while (mismatches < OffsetMismatches && p < length) {
        const std::size_t n = std::min(chunkSize, length - p);
        const std::size_t end = p + n;
        const auto data = whole.subspan(objectStart + p, n);
        // The opcode, then the SLIP-encoded data; 0x08 needs no escaping.
        m_txBuffer.clear();
        m_txBuffer.push_back(WRITE);
        for (const std::uint8_t b : data) {
            if (b == END || b == ESC) {
                m_txBuffer.push_back(ESC);
                m_txBuffer.push_back(b == END ? ESC_END : ESC_ESC);
            } else {
                m_txBuffer.push_back(b);
            }
        }
        m_txBuffer.push_back(END);
        send(m_txBuffer);

        const std::uint64_t expected = total + n;
        if (writes != WritesPerCheck - 1 && end != length) {
            ++writes;
            p = end;
            total += n;
            continue;
        }
        const auto [offset, reportedCrc] = checkOffsetAndCRC(expected, confirmed);
        confirmed = offset;
        if (offset != expected) {
            ++mismatches;
            writes = 0;
            total = offset;
            const std::uint64_t position = wrap != 0 ? offset % wrap : offset;
            // Resume only from a place inside this object and inside the image.
            if (position > length || offset > whole.size())
                throw DfuError("Invalid offset reported: " + std::to_string(offset));
            p = static_cast<std::size_t>(position);
            continue;
        }
        if (expected > whole.size())
            throw DfuError("Invalid offset reported: " + std::to_string(offset));
        if (crc.of(static_cast<std::size_t>(expected)) != static_cast<std::uint32_t>(reportedCrc))
            throw DfuError("Corrupt transfer , retry");
        writes = 0;
        p = end;
        total += n;
    }
    if (mismatches >= OffsetMismatches)
        throw DfuError("Too many errors, retry");
}

bool NordicBootloader::flashFirmware(std::span<const std::uint8_t> firmware, std::span<const std::uint8_t> initPacket,
                                     utility::ProgressNotifier &notifier)
{
    const auto device = getSerialDevice();
    if (!device || !device->isConnected())
        return false;
    try {
        if (firmware.empty())
            throw DfuError("Empty firmware image, nothing flashed");
        ping();
        setPRN(ReceiptNotification);
        const std::uint32_t mtu = getMTU();
        if (mtu < 4)
            throw DfuError("Unsupported MTU: " + std::to_string(mtu));
        const std::size_t chunkSize = (mtu - 2) / 2;
        m_txBuffer.reserve(2 * chunkSize + 2);

        const auto command = selectObject(1);
        if (initPacket.size() > command[0])
            throw DfuError("Unsupported firmware");
        createObject(1, initPacket.size());
        std::uint64_t total = 0;
        transfer(initPacket, 0, initPacket.size(), chunkSize, total, 0);
        execute();

        const auto data = selectObject(2);
        const std::uint64_t maxSize = data[0];
        if (maxSize == 0)
            throw DfuError("Unsupported object size: 0");
        total = data[1];
        const std::size_t slices = static_cast<std::size_t>((firmware.size() + maxSize - 1) / maxSize);
        for (std::size_t i = 0; i < slices; ++i) {
            const std::size_t start = static_cast<std::size_t>(i * maxSize);
            const std::size_t length = std::min<std::size_t>(static_cast<std::size_t>(maxSize), firmware.size() - start);
            createObject(2, length);
            transfer(firmware, start, length, chunkSize, total, maxSize);
            execute();
            notifier.updateProgress(static_cast<double>(i + 1) / static_cast<double>(slices));
        }
        return true;
    } catch (const std::exception &e) {
        QuorraModule::logError(QString::fromUtf8(e.what()));
        return false;
    }
}

void NordicBootloader::abort()
{
    const std::uint8_t packet = ABORT;
    sendPacket(std::span<const std::uint8_t>(&packet, 1));
}

// --- binding and probing --------------------------------------------------------------------

std::shared_ptr<SerialDevice> NordicBootloader::getSerialDevice() const
{
    std::lock_guard lock(m_deviceMutex);
    return m_serialDevice;
}

bool NordicBootloader::isConnected()
{
    const auto device = getSerialDevice();
    if (!device || !device->isConnected())
        return false;
    if (m_bootloaderVersion.load() >= 1)
        return true;
    if (!m_probeRunning.load())
        startProbe();
    return false;
}

void NordicBootloader::resetBootloaderInfo()
{
    m_bootloaderVersion.store(0);
    m_moduleType.store(ModuleType::NA);
}

void NordicBootloader::setSerialDevice(std::shared_ptr<SerialDevice> device)
{
    // Leave the old device first: a loss notice it is delivering is waited for, so it cannot
    // unbind the new one.
    if (const auto old = getSerialDevice(); old && old != device)
        old->removeObserver(this);
    {
        std::lock_guard lock(m_deviceMutex);
        m_serialDevice = device;
    }
    resetBootloaderInfo();
    if (device) {
        device->addObserver(this);
        if (!m_probeRunning.load())
            startProbe();
    }
}

void NordicBootloader::detach(bool resetInfo)
{
    std::shared_ptr<SerialDevice> old;
    {
        std::lock_guard lock(m_deviceMutex);
        old = std::exchange(m_serialDevice, nullptr);
    }
    if (old)
        old->removeObserver(this);
    if (resetInfo)
        resetBootloaderInfo();
}

void NordicBootloader::handleDiscovered(const std::shared_ptr<SerialDevice> &device)
{
    if (const auto bound = getSerialDevice(); bound && bound->isConnected())
        return;
    if (device && device->isConnected() && device->getDeviceType() == USBDeviceType::QUORRA_HMI_BL)
        setSerialDevice(device);
}

void NordicBootloader::handleLost(const std::shared_ptr<SerialDevice> &device)
{
    const auto bound = getSerialDevice();
    if (!bound || !device || (bound != device && !bound->equals(*device)))
        return;
    detach(true);
}

void NordicBootloader::handleData(std::span<const std::uint8_t> chunk)
{
    slipDecode(chunk);
}

void NordicBootloader::handleState(bool connected)
{
    if (!connected)
        detach(false);
}

void NordicBootloader::startProbe()
{
    if (m_closing.load())
        return;
    bool idle = false;
    if (!m_probeRunning.compare_exchange_strong(idle, true))
        return;
    std::lock_guard lock(m_probeMutex);
    if (m_closing.load()) {
        m_probeRunning.store(false);
        return;
    }
    if (m_probe.joinable())
        m_probe.join(); // the previous probe has cleared its mark and is ending
    m_probe = utility::WorkerThread("DFU-Probe", [this] { readBootloaderInfo(); });
}

void NordicBootloader::readBootloaderInfo()
{
    struct Clear
    {
        std::atomic<bool> &flag;
        ~Clear() { flag.store(false); }
    } clear{m_probeRunning};

    const auto ask = [this](std::uint8_t opcode, std::size_t least) -> std::optional<std::vector<std::uint8_t>> {
        const auto latch = addWaiter(opcode);
        sendPacket(std::span<const std::uint8_t>(&opcode, 1));
        auto answer = latch->awaitResult(m_dfuTimings.probeTimeout);
        if (!answer)
            dropWaiter(opcode, latch);
        if (answer && answer->size() >= least && (*answer)[1] == opcode && (*answer)[2] == SUCCESS)
            return answer;
        return std::nullopt;
    };
    const auto stopped = [this] { return m_closing.load() || utility::ThisThread::isInterrupted(); };

    if (!getSerialDevice())
        return;
    for (int attempt = 0; attempt < ProbeAttempts && m_bootloaderVersion.load() == 0 && getSerialDevice() && !stopped();
         ++attempt) {
        // image type, version, address, length after the three header bytes
        if (const auto answer = ask(FW_VERSION, 16))
            m_bootloaderVersion.store(u32At(*answer, 4));
    }
    if (!getSerialDevice())
        return;
    if (static_cast<std::uint64_t>(m_bootloaderVersion.load()) >= VariantVersion) {
        for (int attempt = 0;
             attempt < ProbeAttempts && m_moduleType.load() == ModuleType::NA && getSerialDevice() && !stopped();
             ++attempt) {
            // part, variant, ROM size, RAM size, ROM page size after the header
            if (const auto answer = ask(HW_VERSION, 23))
                m_moduleType.store(ModuleTypes::valueOf(static_cast<std::int32_t>(u32At(*answer, 7))));
        }
    }
}

} // namespace gantrel::quorra::display
