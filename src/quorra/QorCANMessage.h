#pragma once
// One Quorra frame: its entry of the CAN-id table (name, id, security level, period), its plain
// payload and, for ids of levels L1 to L8, the authenticated-frame scheme (one XTEA block of
// four data bytes and a CRC-32 bound to a challenge). Messages are immutable values whose
// payload is held inline, so building and checking one never allocates.
#include "connectivity/CANMessage.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace gantrel::quorra {

class QorCANMessage
{
public:
    // Security level; the position is the level number (NA = 0, a plain frame).
    enum class SL { NA, L1, L2, L3, L4, L5, L6, L7, L8 };

    // The CAN-id table, in declaration order.
    enum class CANID : std::uint8_t {
        NOT_QUORRA,
        DispErrFlags,
        IOTParCmdResp_auth,
        IOTParCmdReq_auth,
        IOTParCmdResp,
        IOTParCmdReq,
        MotorDebug1,
        Debug,
        MotorTestVal_auth,
        MotorTestCtrl_auth,
        DispStatus_auth,
        GSParCmdReq,
        GSParCmdResp,
        GearSensorStatus,
        GSHeartbeat,
        MechLockParCmdResp,
        MechLockParCmdResp_auth,
        MechLockParCmdReq_auth,
        MechLockParCmdReq,
        BattLog,
        MechLockStatus,
        MechLockHeartbeat,
        BL_MotorCmdReq_auth,
        BL_TSCmdReq_auth,
        BL_BattCmdReq_auth,
        BL_MotorData,
        BL_TSData,
        BL_BattData,
        BL_MotorCmdResp,
        BL_TSCmdResp,
        BL_BattCmdResp,
        BL_MotorCmdReq,
        BL_TSCmdReq,
        BL_BattCmdReq,
        BattVoltages,
        IOTHeartbeat,
        BattParCmdResp,
        BattParCmdResp_auth,
        BattParCmdReq_auth,
        BattParCmdReq,
        BattChargeHealth,
        BattOutCurrents,
        BattDateTime,
        BattTemps,
        BattStatus,
        TSCmdResp,
        TSCmdReq,
        MotorStatus4,
        MotorChallenge,
        MotorStatus3,
        MotorStatus2,
        DispCommand,
        MotorParCmdResp_auth,
        TSParCmdResp_auth,
        DispParCmdResp_auth,
        MotorParCmdReq_auth,
        MotorFCT_ParCmdReq,
        MotorFCT_ParCmdResp,
        TSParCmdReq_auth,
        DispParCmdReq_auth,
        MotorErrFlags2,
        MotorErrFlags1,
        MotorDriveStatus,
        MotorStatus1,
        MotorSpeedSensor,
        DispStatus,
        DispParCmdReq,
        DispParCmdResp,
        MotorParCmdResp,
        MotorParCmdReq,
        TSStatus,
        TSRawCadence,
        TSTrqCadence,
        TSParCmdResp,
        TSParCmdReq,
        TSHeartbeat,
        FrontExpHeartbeat,
        RearExpHeartbeat,
        RangeExtHeartbeat,
        BattHeartbeat,
        DispHeartbeat,
        MotorHeartbeat,
        MotorRangeExtStatus,
        RangeExtLog,
        BL_RangeExtCmdReq_auth,
        BL_RangeExtData,
        BL_RangeExtCmdResp,
        BL_RangeExtCmdReq,
        RangeExtVoltages,
        RangeExtParCmdResp,
        RangeExtParCmdResp_auth,
        RangeExtParCmdReq_auth,
        RangeExtParCmdReq,
        RangeExtChargeHealth,
        RangeExtOutCurrents,
        RangeExtDateTime,
        RangeExtTemps,
        RangeExtStatus,
        DispEventLogData,
        DispEventLogCtrlReq,
        DispEventLogCtrlResp
    };

    struct CanIdRow
    {
        CANID value;
        std::string_view name;
        std::int32_t id;
        SL sl;
        std::int32_t periodMs; // 0 for frames that are not sent cyclically
    };

    // At most two frames go out for one message.
    class Frames
    {
    public:
        void push_back(const connectivity::CANMessage &m) { m_frames[m_size++] = m; }
        std::size_t size() const { return m_size; }
        bool empty() const { return m_size == 0; }
        const connectivity::CANMessage &operator[](std::size_t i) const { return m_frames[i]; }
        const connectivity::CANMessage *begin() const { return m_frames.data(); }
        const connectivity::CANMessage *end() const { return m_frames.data() + m_size; }

    private:
        std::array<connectivity::CANMessage, 2> m_frames{};
        std::size_t m_size = 0;
    };

    static constexpr std::size_t BlockSize = 8;

    // Table lookups.
    static std::span<const CanIdRow> canIdTable();
    static const CanIdRow &row(CANID entry);
    // The entry registered for an id; NOT_QUORRA for ids the table does not hold.
    static CANID valueOfID(std::int32_t id);
    static std::int32_t idOf(CANID entry) { return row(entry).id; }
    static SL slOf(CANID entry) { return row(entry).sl; }
    static int levelOf(SL sl) { return static_cast<int>(sl); }
    // "0x" + id in upper-case hex (at least two digits) + "_" + name: 0x501_MotorChallenge.
    static QString toString(CANID entry);

    // Receiving: plain frames as they came; authenticated frames deciphered with their level's
    // key and checked (a challenge frame is offered to the challenge state). Never throws: a
    // frame that cannot be deciphered or checked (no usable key, wrong length) is not valid.
    explicit QorCANMessage(const connectivity::CANMessage &frame);
    // Sending: an entry and its plain payload (at most 64 bytes; only 4 travel authenticated).
    QorCANMessage(CANID entry, std::span<const std::uint8_t> payload);
    QorCANMessage(CANID entry, const QByteArray &payload);
    QorCANMessage(CANID entry, std::initializer_list<std::uint8_t> payload);

    std::int32_t id() const { return m_id; }
    CANID canId() const { return m_canId; }
    std::span<const std::uint8_t> payload() const { return {m_payload.data(), m_length}; }
    QByteArray payloadBytes() const;
    std::int64_t timestamp() const { return m_timestamp; }
    int securityLevel() const { return m_securityLevel; }
    bool valid() const { return m_valid; }

    // The frames to write, in order: one plain frame; or the block built with the current
    // challenge followed, once that has expired, by the block built with the latest one.
    // Raises KeysUnavailableError when the key store is missing or has no key for the level.
    Frames getCANMessagesToSend() const;

    // The enciphered block for a challenge (low 32 bits count). Raises KeysUnavailableError
    // as above.
    std::array<std::uint8_t, BlockSize> encrypt(std::uint64_t challenge) const;
    // Whether the deciphered payload carries the CRC of one of the held challenges; false for
    // a payload shorter than a block.
    bool verify() const;

    // CRC-32 over the challenge (little-endian 32 bits) followed by the four data bytes.
    static std::uint32_t blockCrc(std::uint64_t challenge, std::span<const std::uint8_t, 4> data);

private:
    void receiveAuthenticated(std::span<const std::uint8_t> data);

    std::int32_t m_id = 0;
    CANID m_canId = CANID::NOT_QUORRA;
    std::array<std::uint8_t, connectivity::CANMessage::kMaxDataLength> m_payload{};
    std::uint8_t m_length = 0;
    std::int64_t m_timestamp = 0;
    int m_securityLevel = 0;
    bool m_valid = true;
};

} // namespace gantrel::quorra
