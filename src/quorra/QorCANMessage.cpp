#include "quorra/QorCANMessage.h"

#include "quorra/Challenge.h"
#include "quorra/QuorraError.h"
#include "quorra/QuorraKeys.h"
#include "utility/OutputConsole.h"

#include <zlib.h>

#include <algorithm>

namespace gantrel::quorra {

namespace {

using CANID = QorCANMessage::CANID;
using SL = QorCANMessage::SL;

constexpr std::array<QorCANMessage::CanIdRow, 101> Table{{
    {CANID::NOT_QUORRA, "NOT_QUORRA", 0x000, SL::NA, 0},
    {CANID::DispErrFlags, "DispErrFlags", 0x625, SL::NA, 1003},
    {CANID::IOTParCmdResp_auth, "IOTParCmdResp_auth", 0x438, SL::NA, 0},
    {CANID::IOTParCmdReq_auth, "IOTParCmdReq_auth", 0x448, SL::NA, 0},
    {CANID::IOTParCmdResp, "IOTParCmdResp", 0x338, SL::NA, 0},
    {CANID::IOTParCmdReq, "IOTParCmdReq", 0x348, SL::NA, 0},
    {CANID::MotorDebug1, "MotorDebug1", 0x701, SL::NA, 0},
    {CANID::Debug, "Debug", 0x700, SL::NA, 0},
    {CANID::MotorTestVal_auth, "MotorTestVal_auth", 0x521, SL::L8, 0},
    {CANID::MotorTestCtrl_auth, "MotorTestCtrl_auth", 0x511, SL::L8, 0},
    {CANID::DispStatus_auth, "DispStatus_auth", 0x525, SL::L5, 500},
    {CANID::GSParCmdReq, "GSParCmdReq", 0x34A, SL::NA, 0},
    {CANID::GSParCmdResp, "GSParCmdResp", 0x33A, SL::NA, 0},
    {CANID::GearSensorStatus, "GearSensorStatus", 0x10A, SL::NA, 0},
    {CANID::GSHeartbeat, "GSHeartbeat", 0x71A, SL::NA, 1013},
    {CANID::MechLockParCmdResp, "MechLockParCmdResp", 0x339, SL::NA, 0},
    {CANID::MechLockParCmdResp_auth, "MechLockParCmdResp_auth", 0x439, SL::L7, 0},
    {CANID::MechLockParCmdReq_auth, "MechLockParCmdReq_auth", 0x449, SL::L7, 0},
    {CANID::MechLockParCmdReq, "MechLockParCmdReq", 0x349, SL::NA, 0},
    {CANID::BattLog, "BattLog", 0x673, SL::NA, 0},
    {CANID::MechLockStatus, "MechLockStatus", 0x659, SL::NA, 500},
    {CANID::MechLockHeartbeat, "MechLockHeartbeat", 0x719, SL::NA, 1013},
    {CANID::BL_MotorCmdReq_auth, "BL_MotorCmdReq_auth", 0x231, SL::L6, 0},
    {CANID::BL_TSCmdReq_auth, "BL_TSCmdReq_auth", 0x232, SL::L6, 0},
    {CANID::BL_BattCmdReq_auth, "BL_BattCmdReq_auth", 0x233, SL::L6, 0},
    {CANID::BL_MotorData, "BL_MotorData", 0x221, SL::NA, 0},
    {CANID::BL_TSData, "BL_TSData", 0x222, SL::NA, 0},
    {CANID::BL_BattData, "BL_BattData", 0x223, SL::NA, 0},
    {CANID::BL_MotorCmdResp, "BL_MotorCmdResp", 0x211, SL::NA, 0},
    {CANID::BL_TSCmdResp, "BL_TSCmdResp", 0x212, SL::NA, 0},
    {CANID::BL_BattCmdResp, "BL_BattCmdResp", 0x213, SL::NA, 0},
    {CANID::BL_MotorCmdReq, "BL_MotorCmdReq", 0x201, SL::NA, 0},
    {CANID::BL_TSCmdReq, "BL_TSCmdReq", 0x202, SL::NA, 0},
    {CANID::BL_BattCmdReq, "BL_BattCmdReq", 0x203, SL::NA, 0},
    {CANID::BattVoltages, "BattVoltages", 0x663, SL::NA, 501},
    {CANID::IOTHeartbeat, "IOTHeartbeat", 0x718, SL::NA, 1013},
    {CANID::BattParCmdResp, "BattParCmdResp", 0x333, SL::NA, 0},
    {CANID::BattParCmdResp_auth, "BattParCmdResp_auth", 0x433, SL::L4, 0},
    {CANID::BattParCmdReq_auth, "BattParCmdReq_auth", 0x443, SL::L4, 0},
    {CANID::BattParCmdReq, "BattParCmdReq", 0x343, SL::NA, 0},
    {CANID::BattChargeHealth, "BattChargeHealth", 0x653, SL::NA, 500},
    {CANID::BattOutCurrents, "BattOutCurrents", 0x643, SL::NA, 500},
    {CANID::BattDateTime, "BattDateTime", 0x633, SL::NA, 1000},
    {CANID::BattTemps, "BattTemps", 0x623, SL::NA, 500},
    {CANID::BattStatus, "BattStatus", 0x613, SL::NA, 500},
    {CANID::TSCmdResp, "TSCmdResp", 0x312, SL::NA, 0},
    {CANID::TSCmdReq, "TSCmdReq", 0x302, SL::NA, 0},
    {CANID::MotorStatus4, "MotorStatus4", 0x681, SL::NA, 100},
    {CANID::MotorChallenge, "MotorChallenge", 0x501, SL::L1, 1000},
    {CANID::MotorStatus3, "MotorStatus3", 0x671, SL::NA, 257},
    {CANID::MotorStatus2, "MotorStatus2", 0x661, SL::NA, 257},
    {CANID::DispCommand, "DispCommand", 0x515, SL::NA, 0},
    {CANID::MotorParCmdResp_auth, "MotorParCmdResp_auth", 0x431, SL::L3, 0},
    {CANID::TSParCmdResp_auth, "TSParCmdResp_auth", 0x432, SL::L2, 0},
    {CANID::DispParCmdResp_auth, "DispParCmdResp_auth", 0x435, SL::L5, 0},
    {CANID::MotorParCmdReq_auth, "MotorParCmdReq_auth", 0x441, SL::L3, 0},
    {CANID::MotorFCT_ParCmdReq, "MotorFCT_ParCmdReq", 0x3F1, SL::NA, 0},
    {CANID::MotorFCT_ParCmdResp, "MotorFCT_ParCmdResp", 0x3E1, SL::NA, 0},
    {CANID::TSParCmdReq_auth, "TSParCmdReq_auth", 0x442, SL::L2, 0},
    {CANID::DispParCmdReq_auth, "DispParCmdReq_auth", 0x445, SL::L5, 0},
    {CANID::MotorErrFlags2, "MotorErrFlags2", 0x651, SL::NA, 257},
    {CANID::MotorErrFlags1, "MotorErrFlags1", 0x641, SL::NA, 257},
    {CANID::MotorDriveStatus, "MotorDriveStatus", 0x631, SL::NA, 257},
    {CANID::MotorStatus1, "MotorStatus1", 0x621, SL::NA, 257},
    {CANID::MotorSpeedSensor, "MotorSpeedSensor", 0x611, SL::NA, 101},
    {CANID::DispStatus, "DispStatus", 0x615, SL::NA, 251},
    {CANID::DispParCmdReq, "DispParCmdReq", 0x345, SL::NA, 0},
    {CANID::DispParCmdResp, "DispParCmdResp", 0x335, SL::NA, 0},
    {CANID::MotorParCmdResp, "MotorParCmdResp", 0x331, SL::NA, 0},
    {CANID::MotorParCmdReq, "MotorParCmdReq", 0x341, SL::NA, 0},
    {CANID::TSStatus, "TSStatus", 0x612, SL::NA, 99},
    {CANID::TSRawCadence, "TSRawCadence", 0x522, SL::L2, 11},
    {CANID::TSTrqCadence, "TSTrqCadence", 0x532, SL::L2, 11},
    {CANID::TSParCmdResp, "TSParCmdResp", 0x332, SL::NA, 0},
    {CANID::TSParCmdReq, "TSParCmdReq", 0x342, SL::NA, 0},
    {CANID::TSHeartbeat, "TSHeartbeat", 0x712, SL::NA, 1013},
    {CANID::FrontExpHeartbeat, "FrontExpHeartbeat", 0x716, SL::NA, 1013},
    {CANID::RearExpHeartbeat, "RearExpHeartbeat", 0x717, SL::NA, 1013},
    {CANID::RangeExtHeartbeat, "RangeExtHeartbeat", 0x714, SL::NA, 1013},
    {CANID::BattHeartbeat, "BattHeartbeat", 0x713, SL::NA, 1013},
    {CANID::DispHeartbeat, "DispHeartbeat", 0x715, SL::NA, 1013},
    {CANID::MotorHeartbeat, "MotorHeartbeat", 0x711, SL::NA, 1013},
    {CANID::MotorRangeExtStatus, "MotorRangeExtStatus", 0x691, SL::NA, 500},
    {CANID::RangeExtLog, "RangeExtLog", 0x674, SL::NA, 0},
    {CANID::BL_RangeExtCmdReq_auth, "BL_RangeExtCmdReq_auth", 0x234, SL::L6, 0},
    {CANID::BL_RangeExtData, "BL_RangeExtData", 0x224, SL::NA, 0},
    {CANID::BL_RangeExtCmdResp, "BL_RangeExtCmdResp", 0x214, SL::NA, 0},
    {CANID::BL_RangeExtCmdReq, "BL_RangeExtCmdReq", 0x204, SL::NA, 0},
    {CANID::RangeExtVoltages, "RangeExtVoltages", 0x664, SL::NA, 501},
    {CANID::RangeExtParCmdResp, "RangeExtParCmdResp", 0x334, SL::NA, 0},
    {CANID::RangeExtParCmdResp_auth, "RangeExtParCmdResp_auth", 0x434, SL::L4, 0},
    {CANID::RangeExtParCmdReq_auth, "RangeExtParCmdReq_auth", 0x444, SL::L4, 0},
    {CANID::RangeExtParCmdReq, "RangeExtParCmdReq", 0x344, SL::NA, 0},
    {CANID::RangeExtChargeHealth, "RangeExtChargeHealth", 0x654, SL::NA, 500},
    {CANID::RangeExtOutCurrents, "RangeExtOutCurrents", 0x644, SL::NA, 500},
    {CANID::RangeExtDateTime, "RangeExtDateTime", 0x634, SL::NA, 1000},
    {CANID::RangeExtTemps, "RangeExtTemps", 0x624, SL::NA, 500},
    {CANID::RangeExtStatus, "RangeExtStatus", 0x614, SL::NA, 500},
    {CANID::DispEventLogData, "DispEventLogData", 0x475, SL::NA, 0},
    {CANID::DispEventLogCtrlReq, "DispEventLogCtrlReq", 0x465, SL::NA, 0},
    {CANID::DispEventLogCtrlResp, "DispEventLogCtrlResp", 0x455, SL::NA, 0},
}};

constexpr bool rowsInOrder()
{
    for (std::size_t i = 0; i < Table.size(); ++i)
        if (static_cast<std::size_t>(Table[i].value) != i)
            return false;
    return true;
}
static_assert(rowsInOrder(), "every row sits at its entry's position");

// The id map: 11-bit ids index a dense array, built once before first use.
const std::array<std::uint8_t, 0x800> &idMap()
{
    static const std::array<std::uint8_t, 0x800> map = [] {
        std::array<std::uint8_t, 0x800> m{};
        m.fill(static_cast<std::uint8_t>(CANID::NOT_QUORRA));
        for (const auto &row : Table)
            m[static_cast<std::size_t>(row.id)] = static_cast<std::uint8_t>(row.value);
        return m;
    }();
    return map;
}

std::uint32_t le32(const std::uint8_t *b)
{
    return static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8)
           | (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
}

void putLe32(std::uint8_t *b, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

void debugDrop(const QString &text)
{
    if (auto console = utility::OutputConsole::instance())
        console->debugWarning(text);
}

const utility::XTEA::ECBEngine &engineFor(int level)
{
    // The store stays installed for the process, so the engine outlives this call.
    const auto keys = QuorraKeys::getInstance();
    const utility::XTEA::ECBEngine *engine = keys->getSecureCANEngine(level);
    if (engine == nullptr)
        throw KeysUnavailableError("no Quorra key for security level L" + std::to_string(level));
    return *engine;
}

} // namespace

std::span<const QorCANMessage::CanIdRow> QorCANMessage::canIdTable()
{
    return Table;
}

const QorCANMessage::CanIdRow &QorCANMessage::row(CANID entry)
{
    return Table[static_cast<std::size_t>(entry)];
}

QorCANMessage::CANID QorCANMessage::valueOfID(std::int32_t id)
{
    if (id < 0 || id >= 0x800)
        return CANID::NOT_QUORRA;
    return static_cast<CANID>(idMap()[static_cast<std::size_t>(id)]);
}

QString QorCANMessage::toString(CANID entry)
{
    const CanIdRow &r = row(entry);
    return QString::asprintf("0x%02X_", static_cast<unsigned>(r.id))
           + QString::fromLatin1(r.name.data(), static_cast<qsizetype>(r.name.size()));
}

QorCANMessage::QorCANMessage(const connectivity::CANMessage &frame)
    : m_id(frame.getId()), m_canId(valueOfID(frame.getId())), m_timestamp(frame.getTimestamp())
{
    m_securityLevel = levelOf(slOf(m_canId));
    const auto data = frame.getData();
    if (m_securityLevel == 0) {
        std::copy(data.begin(), data.end(), m_payload.begin());
        m_length = static_cast<std::uint8_t>(data.size());
        m_valid = true;
        return;
    }
    receiveAuthenticated(data);
}

void QorCANMessage::receiveAuthenticated(std::span<const std::uint8_t> data)
{
    m_valid = false;
    if (data.size() % BlockSize != 0) {
        debugDrop(
            QStringLiteral("Dropped %1: %2 data bytes are not whole blocks").arg(toString(m_canId)).arg(data.size()));
        return;
    }
    const utility::XTEA::ECBEngine *engine = nullptr;
    try {
        engine = &engineFor(m_securityLevel);
    } catch (const KeysUnavailableError &) {
        return; // reported once when the keys failed to load
    }
    engine->decrypt(data, std::span<std::uint8_t>(m_payload.data(), data.size()));
    m_length = static_cast<std::uint8_t>(data.size());
    if (m_canId == CANID::MotorChallenge) {
        m_valid = Challenge::global().set(payload(), m_timestamp);
        return;
    }
    if (m_length < BlockSize) {
        debugDrop(QStringLiteral("Dropped %1: no authenticated block").arg(toString(m_canId)));
        return;
    }
    m_valid = verify();
}

QorCANMessage::QorCANMessage(CANID entry, std::span<const std::uint8_t> payload)
    : m_id(idOf(entry))
    , m_canId(entry)
    , m_timestamp(connectivity::CANMessage::currentTimeMillis())
    , m_securityLevel(levelOf(slOf(entry)))
{
    if (payload.size() > m_payload.size())
        throw InvalidArgumentError("Quorra payload of more than 64 bytes");
    std::copy(payload.begin(), payload.end(), m_payload.begin());
    m_length = static_cast<std::uint8_t>(payload.size());
}

QorCANMessage::QorCANMessage(CANID entry, const QByteArray &payload)
    : QorCANMessage(entry, std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t *>(payload.constData()),
                                                         static_cast<std::size_t>(payload.size())))
{
}

QorCANMessage::QorCANMessage(CANID entry, std::initializer_list<std::uint8_t> payload)
    : QorCANMessage(entry, std::span<const std::uint8_t>(payload.begin(), payload.size()))
{
}

QByteArray QorCANMessage::payloadBytes() const
{
    return QByteArray(reinterpret_cast<const char *>(m_payload.data()), m_length);
}

std::uint32_t QorCANMessage::blockCrc(std::uint64_t challenge, std::span<const std::uint8_t, 4> data)
{
    std::array<std::uint8_t, 8> input{};
    putLe32(input.data(), static_cast<std::uint32_t>(challenge));
    std::copy(data.begin(), data.end(), input.begin() + 4);
    return static_cast<std::uint32_t>(::crc32(0L, input.data(), static_cast<uInt>(input.size())));
}

std::array<std::uint8_t, QorCANMessage::BlockSize> QorCANMessage::encrypt(std::uint64_t challenge) const
{
    const utility::XTEA::ECBEngine &engine = engineFor(m_securityLevel);
    std::array<std::uint8_t, BlockSize> block{};
    std::copy_n(m_payload.begin(), std::min<std::size_t>(m_length, 4), block.begin());
    putLe32(block.data() + 4, blockCrc(challenge, std::span<const std::uint8_t, 4>(block.data(), 4)));
    engine.encrypt(block, block);
    return block;
}

bool QorCANMessage::verify() const
{
    if (m_length < BlockSize)
        return false;
    const Challenge::Values c = Challenge::global().get();
    const std::span<const std::uint8_t, 4> data(m_payload.data(), 4);
    const std::uint32_t crcField = le32(m_payload.data() + 4);
    if (crcField == blockCrc(c.current, data))
        return true;
    if (c.previous != c.current && crcField == blockCrc(c.previous, data))
        return true;
    if (c.latest != c.current && c.latest != c.previous)
        return crcField == blockCrc(c.latest, data);
    return false;
}

QorCANMessage::Frames QorCANMessage::getCANMessagesToSend() const
{
    Frames frames;
    if (m_securityLevel == 0) {
        frames.push_back(connectivity::CANMessage(m_id, payload()));
        return frames;
    }
    const Challenge::Values c = Challenge::global().get();
    const auto first = encrypt(c.current);
    frames.push_back(connectivity::CANMessage(m_id, first));
    if (c.latest != c.current) {
        const auto second = encrypt(c.latest);
        frames.push_back(connectivity::CANMessage(m_id, second));
    }
    return frames;
}

} // namespace gantrel::quorra
