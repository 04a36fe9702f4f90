// The CAN-id table and plain Quorra messages.
#include "quorra/QorCANMessage.h"

#include <gtest/gtest.h>

#include <set>

using namespace gantrel::quorra;
using gantrel::connectivity::CANMessage;
using CANID = QorCANMessage::CANID;
using SL = QorCANMessage::SL;

namespace {

TEST(CanIdTableTest, SizeIdsAndLevels)
{
    const auto table = QorCANMessage::canIdTable();
    ASSERT_EQ(table.size(), 101u);
    std::set<std::int32_t> ids;
    std::map<SL, int> perLevel;
    for (const auto &row : table) {
        EXPECT_LT(row.id, 0x800) << row.name;
        ids.insert(row.id);
        ++perLevel[row.sl];
        EXPECT_EQ(QorCANMessage::valueOfID(row.id), row.value) << row.name;
    }
    EXPECT_EQ(ids.size(), 101u);
    // Authenticated ids per level: L1 the challenge, L2 torque sensor (2 ids, 2 cadence frames),
    // L3 motor, L4 battery and range extender, L5 display (2 ids and its status), L6 the four
    // bootloader requests, L7 mechanical lock, L8 the motor test frames.
    const std::map<SL, int> expected{{SL::NA, 79}, {SL::L1, 1}, {SL::L2, 4}, {SL::L3, 2}, {SL::L4, 4},
                                     {SL::L5, 3},  {SL::L6, 4}, {SL::L7, 2}, {SL::L8, 2}};
    EXPECT_EQ(perLevel, expected);
}

TEST(CanIdTableTest, Rows)
{
    struct Row
    {
        CANID entry;
        std::int32_t id;
        SL sl;
        std::int32_t period;
        const char *text;
    };
    const Row rows[] = {
        {CANID::NOT_QUORRA, 0x000, SL::NA, 0, "0x00_NOT_QUORRA"},
        {CANID::DispErrFlags, 0x625, SL::NA, 1003, "0x625_DispErrFlags"},
        {CANID::IOTParCmdReq_auth, 0x448, SL::NA, 0, "0x448_IOTParCmdReq_auth"},
        {CANID::MotorTestVal_auth, 0x521, SL::L8, 0, "0x521_MotorTestVal_auth"},
        {CANID::DispStatus_auth, 0x525, SL::L5, 500, "0x525_DispStatus_auth"},
        {CANID::GSHeartbeat, 0x71A, SL::NA, 1013, "0x71A_GSHeartbeat"},
        {CANID::MotorChallenge, 0x501, SL::L1, 1000, "0x501_MotorChallenge"},
        {CANID::TSRawCadence, 0x522, SL::L2, 11, "0x522_TSRawCadence"},
        {CANID::MotorParCmdReq_auth, 0x441, SL::L3, 0, "0x441_MotorParCmdReq_auth"},
        {CANID::BL_RangeExtCmdReq_auth, 0x234, SL::L6, 0, "0x234_BL_RangeExtCmdReq_auth"},
        {CANID::MechLockParCmdResp_auth, 0x439, SL::L7, 0, "0x439_MechLockParCmdResp_auth"},
        {CANID::DispEventLogCtrlResp, 0x455, SL::NA, 0, "0x455_DispEventLogCtrlResp"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(QorCANMessage::idOf(r.entry), r.id);
        EXPECT_EQ(QorCANMessage::slOf(r.entry), r.sl);
        EXPECT_EQ(QorCANMessage::row(r.entry).periodMs, r.period);
        EXPECT_EQ(QorCANMessage::toString(r.entry), QString::fromLatin1(r.text));
    }
    EXPECT_EQ(QorCANMessage::canIdTable().back().value, CANID::DispEventLogCtrlResp);
}

TEST(CanIdTableTest, UnknownIdsAreNotQuorra)
{
    EXPECT_EQ(QorCANMessage::valueOfID(0x7FF), CANID::NOT_QUORRA);
    EXPECT_EQ(QorCANMessage::valueOfID(0), CANID::NOT_QUORRA);
    EXPECT_EQ(QorCANMessage::valueOfID(-1), CANID::NOT_QUORRA);
    EXPECT_EQ(QorCANMessage::valueOfID(0x1FFFFFFF), CANID::NOT_QUORRA);
}

TEST(QorCANMessageTest, ReceivedPlainFramesAreTakenAsTheyCame)
{
    const QorCANMessage iot(CANMessage(0x448, {1, 2, 3, 4, 5, 6, 7, 8}, 1234));
    EXPECT_EQ(iot.canId(), CANID::IOTParCmdReq_auth);
    EXPECT_EQ(iot.securityLevel(), 0);
    EXPECT_TRUE(iot.valid());
    EXPECT_EQ(iot.payloadBytes(), QByteArray::fromHex("0102030405060708"));
    EXPECT_EQ(iot.timestamp(), 1234);

    const QorCANMessage answer(CANMessage(0x331, {0x23, 0x01, 0x00}));
    EXPECT_TRUE(answer.valid());
    EXPECT_EQ(answer.payload().size(), 3u);

    const QorCANMessage unknown(CANMessage(0x7FF, {9}));
    EXPECT_EQ(unknown.canId(), CANID::NOT_QUORRA);
    EXPECT_EQ(unknown.id(), 0x7FF);
    EXPECT_TRUE(unknown.valid());
}

TEST(QorCANMessageTest, OutgoingPlainMessageIsOneFrame)
{
    const QorCANMessage request(CANID::MotorParCmdReq, {0x23, 0x01, 0x00, 0x00});
    const auto frames = request.getCANMessagesToSend();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].getId(), 0x341);
    EXPECT_FALSE(frames[0].isExtended());
    EXPECT_EQ(frames[0].dataBytes(), QByteArray::fromHex("23010000"));
    EXPECT_TRUE(request.valid());

    const QorCANMessage iot(CANID::IOTParCmdReq_auth, {1, 2});
    const auto iotFrames = iot.getCANMessagesToSend();
    ASSERT_EQ(iotFrames.size(), 1u);
    EXPECT_EQ(iotFrames[0].dataBytes(), QByteArray::fromHex("0102"));
}

} // namespace
