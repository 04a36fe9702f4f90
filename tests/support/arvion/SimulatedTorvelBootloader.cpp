#include "support/arvion/SimulatedTorvelBootloader.h"

#include "connectivity/USBDeviceType.h"
#include "connectivity/xmodem/ChecksumCalculator.h"
#include "support/connectivity/FakeUsbBus.h"

#include <algorithm>

namespace gantrel::test::arvion {

namespace {

constexpr std::uint8_t SOH = 0x01, EOT = 0x04, ACK = 0x06, NAK = 0x15, CAN = 0x18, START = 0x43;
constexpr qsizetype kPacket = 37;
constexpr qsizetype kBlock = 32;

connectivity::HidDevice::Info bootloaderInfo(std::string path)
{
    const connectivity::USBDeviceType type = connectivity::USBDeviceType::BRENNA_TORVEL_BL;
    return {std::move(path), type.getVendorId(), type.getProductId(), "BL1", "Arvion", "Torvel Bootloader"};
}

} // namespace

SimulatedTorvelBootloader::SimulatedTorvelBootloader(std::string path) : HidDevice(bootloaderInfo(std::move(path)))
{
    for (const std::uint8_t code : {ACK, NAK, CAN}) {
        for (int number = 0; number < 256; ++number) {
            const char reply[] = {static_cast<char>(code), static_cast<char>(number), static_cast<char>(0xFF - number)};
            m_answers.emplace_back(reply, 3);
        }
    }
    m_image.reserve(kApplicationSize);
    m_port.setResponder([this](const QByteArray& report) { handleReport(report); });
}

void SimulatedTorvelBootloader::setFaults(const Faults& faults)
{
    std::lock_guard lock(m_mutex);
    m_faults = faults;
    m_naksSent = 0;
    m_mismatchSent = false;
}

void SimulatedTorvelBootloader::setChecksImage(bool on)
{
    std::lock_guard lock(m_mutex);
    m_checksImage = on;
}

int SimulatedTorvelBootloader::refusedCount() const
{
    std::lock_guard lock(m_mutex);
    return m_refused;
}

bool SimulatedTorvelBootloader::isStartableImage(const QByteArray& image)
{
    if (image.size() < 8 || image.size() > static_cast<qsizetype>(kApplicationSize))
        return false;
    const auto word = [&image](qsizetype at) {
        std::uint32_t value = 0;
        for (qsizetype i = 3; i >= 0; --i)
            value = value << 8 | static_cast<std::uint8_t>(image.at(at + i));
        return value;
    };
    const std::uint32_t stack = word(0);
    const std::uint32_t reset = word(4);
    const std::uint32_t entry = reset & ~std::uint32_t{1};
    const bool stackInRam = stack > kRamStart && stack <= kRamStart + kRamSize && stack % 4 == 0;
    const bool resetInImage = (reset & 1) != 0 && entry >= kApplicationStart + 8
                              && entry < kApplicationStart + static_cast<std::uint32_t>(image.size());
    return stackInRam && resetInImage;
}

QByteArray SimulatedTorvelBootloader::startableImage(qsizetype size)
{
    QByteArray image = noise(std::max<qsizetype>(size, 9), 0x9E3779B9u);
    const auto put = [&image](qsizetype at, std::uint32_t value) {
        for (qsizetype i = 0; i < 4; ++i)
            image[at + i] = static_cast<char>(value >> (8 * i));
    };
    put(0, kRamStart + kRamSize); // the stack at the top of RAM
    // A Thumb entry behind the vector table's two words, inside the image.
    put(4, (kApplicationStart + 8 + static_cast<std::uint32_t>(image.size() - 8) / 2) | 1);
    return image;
}

void SimulatedTorvelBootloader::plugInto(FakeUsbBus& bus) const
{
    bus.plugHid(info());
}

void SimulatedTorvelBootloader::unplugFrom(FakeUsbBus& bus) const
{
    bus.unplugHid(getPath());
}

QByteArray SimulatedTorvelBootloader::image() const
{
    std::lock_guard lock(m_mutex);
    return QByteArray(m_image.data(), static_cast<qsizetype>(m_image.size()));
}

bool SimulatedTorvelBootloader::finished() const
{
    std::lock_guard lock(m_mutex);
    return m_finished;
}

std::vector<QByteArray> SimulatedTorvelBootloader::packets() const
{
    std::lock_guard lock(m_mutex);
    return m_packets;
}

std::size_t SimulatedTorvelBootloader::packetCount() const
{
    std::lock_guard lock(m_mutex);
    return m_packetCount;
}

void SimulatedTorvelBootloader::setKeepPackets(bool keep)
{
    std::lock_guard lock(m_mutex);
    m_keepPackets = keep;
}

int SimulatedTorvelBootloader::eotCount() const
{
    std::lock_guard lock(m_mutex);
    return m_eots;
}

QByteArray SimulatedTorvelBootloader::noise(qsizetype size, std::uint32_t seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    std::uint32_t x = seed;
    for (auto& c : bytes) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = static_cast<char>(x);
    }
    return bytes;
}

QByteArray SimulatedTorvelBootloader::padded(const QByteArray& image)
{
    const qsizetype whole = (image.size() + kBlock - 1) / kBlock * kBlock;
    return image.leftJustified(whole, '\xFF');
}

bool SimulatedTorvelBootloader::open()
{
    const bool wasOpen = m_port.isOpen();
    const bool open = m_port.open();
    if (open && !wasOpen) {
        int requests;
        {
            // A new session: what an earlier one received stays readable until now.
            std::lock_guard lock(m_mutex);
            requests = m_faults.startRequests;
            m_image.clear();
            m_packets.clear();
            m_packetCount = 0;
            m_expected = 1;
            m_accepted = 0;
            m_naksSent = 0;
            m_mismatchSent = false;
            m_eots = 0;
            m_finished = false;
        }
        for (int i = 0; i < requests; ++i)
            m_port.queueReport(QByteArray(1, static_cast<char>(START)));
    }
    return open;
}

void SimulatedTorvelBootloader::close()
{
    m_port.close();
}

bool SimulatedTorvelBootloader::isOpen() const
{
    return m_port.isOpen();
}

int SimulatedTorvelBootloader::read(std::span<std::uint8_t> buffer, int timeoutMs)
{
    return m_port.read(buffer, timeoutMs);
}

int SimulatedTorvelBootloader::write(std::span<const std::uint8_t> report)
{
    return m_port.write(report);
}

std::optional<std::string> SimulatedTorvelBootloader::getProductString()
{
    return info().product;
}

void SimulatedTorvelBootloader::handleReport(const QByteArray& report)
{
    // The report id comes first.
    if (report.size() < 2)
        return;
    const auto code = static_cast<std::uint8_t>(report.at(1));
    if (code == SOH && report.size() >= 1 + kPacket) {
        handlePacket(report.constData() + 1);
        return;
    }
    if (code != EOT)
        return;
    std::lock_guard lock(m_mutex);
    ++m_eots;
    if (m_eots <= m_faults.eotNaks) {
        m_port.queueReport(QByteArray(1, static_cast<char>(NAK)));
        return;
    }
    if (m_checksImage
        && !isStartableImage(QByteArray::fromRawData(m_image.data(), static_cast<qsizetype>(m_image.size())))) {
        // Not an application this controller can start: refused, and the bootloader waits for
        // another image.
        ++m_refused;
        m_image.clear();
        m_expected = 1;
        m_accepted = 0;
        m_naksSent = 0;
        m_mismatchSent = false;
        m_port.queueReport(QByteArray(1, static_cast<char>(CAN)));
        m_port.queueReport(QByteArray(1, static_cast<char>(START)));
        return;
    }
    m_finished = true;
    m_port.queueReport(QByteArray(1, static_cast<char>(ACK)));
}

void SimulatedTorvelBootloader::handlePacket(const char* packet)
{
    std::lock_guard lock(m_mutex);
    ++m_packetCount;
    if (m_keepPackets)
        m_packets.emplace_back(packet, kPacket);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(packet);
    const std::uint8_t number = bytes[1];
    const std::uint8_t complement = bytes[2];
    const std::uint8_t* data = bytes + 3;
    const int crc = bytes[35] << 8 | bytes[36];
    const bool intact = static_cast<std::uint8_t>(number + complement) == 0xFF
                        && connectivity::xmodem::ChecksumCalculator::crcCalc(std::span<const std::uint8_t>(data, kBlock),
                                                                             static_cast<int>(kBlock))
                               == crc;
    if (!intact) {
        answer(NAK, number);
        return;
    }
    if (number != m_expected) {
        // The block just taken again (our ACK was missed): acknowledge, keep nothing.
        const bool repeat = m_accepted > 0 && number == static_cast<std::uint8_t>(m_expected - 1);
        answer(repeat ? ACK : NAK, number);
        return;
    }
    if (m_accepted >= std::size_t{kApplicationSize} / static_cast<std::size_t>(kBlock)) {
        // A block past the end of the application flash: the bootloader cannot keep it, cancels
        // the transfer and, still running, asks for a new upload.
        m_image.clear();
        m_expected = 1;
        m_accepted = 0;
        m_naksSent = 0;
        m_mismatchSent = false;
        answer(CAN, number);
        m_port.queueReport(QByteArray(1, static_cast<char>(START)));
        return;
    }
    if (m_accepted + 1 == m_faults.faultyBlock) {
        if (m_faults.silent)
            return;
        if (m_faults.bareAck) {
            m_port.queueReport(QByteArray(1, static_cast<char>(ACK)));
            return;
        }
        if (m_faults.cancel) {
            answer(CAN, number);
            return;
        }
        if (m_naksSent < m_faults.naks) {
            ++m_naksSent;
            answer(NAK, number);
            return;
        }
        if (m_faults.otherCode >= 0) {
            const char reply[] = {static_cast<char>(m_faults.otherCode), static_cast<char>(number),
                                  static_cast<char>(0xFF - number)};
            m_port.queueReport(QByteArray(reply, 3));
            return;
        }
        if (m_faults.mismatchedAck && !m_mismatchSent) {
            m_mismatchSent = true;
            answer(ACK, static_cast<std::uint8_t>(number + 1));
            return;
        }
    }
    const auto* block = reinterpret_cast<const char*>(data);
    m_image.insert(m_image.end(), block, block + kBlock);
    ++m_accepted;
    m_expected = static_cast<std::uint8_t>(m_expected + 1); // 255 wraps to 0
    answer(ACK, number);
}

void SimulatedTorvelBootloader::answer(std::uint8_t code, std::uint8_t number)
{
    const std::size_t row = code == ACK ? 0 : code == NAK ? 1 : 2;
    m_port.queueReport(m_answers[row * 256 + number]);
}

} // namespace gantrel::test::arvion
