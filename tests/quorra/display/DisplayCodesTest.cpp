// The display's code tables, error flags and status frame: remote types and layouts from and to
// their texts (the row texts and the configuration file's values read back), the USB and
// ambient-light-sensor lookups, the 64-flag error word with its global codes, and the two
// layouts of the status frame.
#include "quorra/QuorraError.h"
#include "quorra/display/ALSModuleError.h"
#include "quorra/display/Display.h"
#include "quorra/display/DisplayErrorFlag.h"
#include "quorra/display/DisplayErrors.h"
#include "quorra/display/DisplayStatus.h"
#include "quorra/display/SensorManufacturer.h"
#include "quorra/display/SensorPart.h"
#include "quorra/display/USBStatus.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <vector>

namespace {

using namespace gantrel::quorra;
using namespace gantrel::quorra::display;
using CT = Display::ControlType;
using CM = Display::ControlMapping;

std::vector<std::uint8_t> bytes(const char *hex)
{
    const QByteArray b = QByteArray::fromHex(hex);
    return {b.begin(), b.end()};
}

TEST(DisplayCodesTest, ControlTypesReadFromTexts)
{
    struct Case
    {
        std::optional<QString> text;
        CT expected;
    };
    const std::vector<Case> cases{
        {std::nullopt, CT::NA},
        {QStringLiteral(""), CT::NA},
        {QStringLiteral("  ROAD  "), CT::ROAD},
        {QStringLiteral("Ro ad"), CT::ROAD},
        {QStringLiteral("road z480"), CT::ROAD_NEW},
        {QStringLiteral("road ring"), CT::ROAD},
        {QStringLiteral("ring digital"), CT::RING_DIGITAL},
        {QStringLiteral("ring (d"), CT::RING_DIGITAL},
        {QStringLiteral("\tRING\n"), CT::RING},
        {QStringLiteral("some mode"), CT::MODE},
        {QStringLiteral("remote"), CT::NA},
        // The configuration file's values.
        {QStringLiteral("orrin_control"), CT::RING},
        {QStringLiteral("stavel_control"), CT::ROAD},
        {QStringLiteral("stavel_control_new"), CT::ROAD_NEW},
        {QStringLiteral("pivra_control"), CT::MODE},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Display::ControlTypes::of(c.text), c.expected) << (c.text ? c.text->toStdString() : "none");
    // Every row's text reads back as its constant, and ids are the codes.
    const std::vector<std::pair<CT, const char *>> rows{{CT::NA, "N/A"},
                                                        {CT::RING, "Orrin Control"},
                                                        {CT::ROAD, "Stavel Control V1"},
                                                        {CT::RING_DIGITAL, "Orrin Control(D)"},
                                                        {CT::MODE, "Pivra Control"},
                                                        {CT::ROAD_NEW, "Stavel Control V2"}};
    std::int32_t id = -1;
    for (const auto &[type, text] : rows) {
        EXPECT_EQ(toString(type), QString::fromLatin1(text));
        EXPECT_EQ(Display::ControlTypes::of(QString::fromLatin1(text)), type) << text;
        EXPECT_EQ(Display::ControlTypes::id(type), id);
        EXPECT_EQ(Display::ControlTypes::fromCode(id), type);
        ++id;
    }
    EXPECT_EQ(Display::ControlTypes::fromCode(5), CT::NA);
    EXPECT_EQ(Display::ControlTypes::fromCode(0xFFFF), CT::NA);
}

TEST(DisplayCodesTest, ControlMappingsReadFromTextsAndIds)
{
    EXPECT_EQ(Display::ControlMappings::of(QStringLiteral("  MOUNTAINBIKE ")), CM::FERROW);
    EXPECT_EQ(Display::ControlMappings::of(QStringLiteral("mountain bike")), CM::NA);
    EXPECT_EQ(Display::ControlMappings::of(QStringLiteral("urban")), CM::URBAN);
    EXPECT_EQ(Display::ControlMappings::of(std::optional<QString>()), CM::NA);
    EXPECT_EQ(Display::ControlMappings::of(1), CM::FERROW);
    EXPECT_EQ(Display::ControlMappings::of(0), CM::URBAN);
    EXPECT_EQ(Display::ControlMappings::of(7), CM::NA);
    EXPECT_EQ(Display::ControlMappings::of(-1), CM::NA);
    EXPECT_EQ(toString(CM::NA), QStringLiteral("N/A"));
    EXPECT_EQ(toString(CM::URBAN), QStringLiteral("Urban"));
    EXPECT_EQ(toString(CM::FERROW), QStringLiteral("Mountainbike"));
    for (CM m : Display::ControlMappings::Values)
        EXPECT_EQ(Display::ControlMappings::of(toString(m)), m);
}

TEST(DisplayCodesTest, CodeLookupsGiveNaForUnlistedCodes)
{
    EXPECT_EQ(USBStatusTable::Rows.size(), 7u);
    EXPECT_EQ(USBStatusTable::valueOf(0x81), USBStatus::USB_ChargingFaultTemp);
    EXPECT_EQ(USBStatusTable::valueOf(0x82), USBStatus::USB_ChargingFaultVolt);
    EXPECT_EQ(USBStatusTable::valueOf(0), USBStatus::USB_Idle);
    EXPECT_EQ(USBStatusTable::valueOf(0x80), USBStatus::NA);
    EXPECT_EQ(USBStatusTable::valueOf(4), USBStatus::NA);
    EXPECT_EQ(toString(USBStatus::USB_DeviceConnected), QStringLiteral("USB_DeviceConnected"));

    EXPECT_EQ(ALSModuleErrorTable::Rows.size(), 22u);
    EXPECT_EQ(ALSModuleErrorTable::of(64), ALSModuleError::BAD_LICENSE_KEY);
    EXPECT_EQ(ALSModuleErrorTable::of(0), ALSModuleError::SUCCESS);
    EXPECT_EQ(ALSModuleErrorTable::of(19), ALSModuleError::NOT_ENOUGH_RESOURCES);
    EXPECT_EQ(ALSModuleErrorTable::of(13), ALSModuleError::OPERATION_TIMED_OUT);
    EXPECT_EQ(ALSModuleErrorTable::of(20), ALSModuleError::NA);
    EXPECT_EQ(ALSModuleErrorTable::of(-1), ALSModuleError::NA);
    EXPECT_EQ(toString(ALSModuleError::NA), QStringLiteral("NA"));

    EXPECT_EQ(SensorManufacturerTable::of(5), SensorManufacturer::LITE_ON);
    EXPECT_EQ(SensorManufacturerTable::of(0), SensorManufacturer::NA);
    EXPECT_EQ(SensorPartTable::of(0xA0), SensorPart::LTR303);
    EXPECT_EQ(SensorPartTable::of(0xA1), SensorPart::NA);
    EXPECT_EQ(toString(SensorPart::LTR303), QStringLiteral("LTR303"));
}

TEST(DisplayCodesTest, ErrorFlagTableMatchesItsRows)
{
    const auto table = DisplayErrorFlagTable::table();
    ASSERT_EQ(table.size(), 64u);
    for (std::size_t i = 0; i < table.size(); ++i) {
        EXPECT_EQ(table[i].getId(), static_cast<std::int32_t>(i + 1));
        EXPECT_EQ(static_cast<std::size_t>(table[i].value()), i);
    }
    struct Row
    {
        std::int32_t id;
        const char *name;
        EventSeverity severity;
    };
    for (const Row &r :
         {Row{1, "DispErrHwAls", EventSeverity::WARNING}, Row{8, "DispErrHwRingIncomptible", EventSeverity::ERROR},
          Row{9, "DispErrHwCtrlComm", EventSeverity::WARNING}, Row{10, "NotUsed01", EventSeverity::NA},
          Row{32, "NotUsed23", EventSeverity::NA}, Row{35, "DispErrSwWdgRst", EventSeverity::INFO},
          Row{36, "NotUsed25", EventSeverity::NA}, Row{48, "NotUsed37", EventSeverity::NA},
          Row{49, "DispErrDuNotDetected", EventSeverity::WARNING}, Row{53, "DispErrCANBusOff", EventSeverity::ERROR},
          Row{54, "NotUsed41", EventSeverity::NA}, Row{64, "NotUsed51", EventSeverity::NA}}) {
        const auto flag = DisplayErrorFlagTable::of(r.id);
        ASSERT_TRUE(flag) << r.id;
        EXPECT_EQ(toString(*flag), QString::fromLatin1(r.name));
        EXPECT_EQ(DisplayErrorFlagTable::getSeverity(*flag), r.severity) << r.name;
    }
    EXPECT_FALSE(DisplayErrorFlagTable::of(0));
    EXPECT_FALSE(DisplayErrorFlagTable::of(65));
    EXPECT_EQ(DisplayErrorFlagTable::getGlobalCode(DisplayErrorFlag::DispErrCANBusOff, ModuleType::GLIMRA_HUB),
              QStringLiteral("604553"));
    EXPECT_EQ(DisplayErrorFlagTable::getGlobalCode(DisplayErrorFlag::DispErrHwAls, ModuleType::NA),
              QStringLiteral("699501"));
}

TEST(DisplayCodesTest, ErrorWordDecodesEverySetBitInIdOrder)
{
    struct Case
    {
        const char *payload;
        std::optional<ModuleType> type;
        std::vector<std::pair<const char *, DisplayErrorFlag>> expected;
    };
    const std::vector<Case> cases{
        {"", ModuleType::GLIMRA_HUB, {}},
        {"0000000000000000", ModuleType::GLIMRA_HUB, {}},
        {"01", ModuleType::GLIMRA_HUB, {{"604501", DisplayErrorFlag::DispErrHwAls}}},
        {"0002", ModuleType::HARTH_HUB, {{"610510", DisplayErrorFlag::NotUsed01}}},
        {"01000000000010",
         std::nullopt,
         {{"699501", DisplayErrorFlag::DispErrHwAls}, {"699553", DisplayErrorFlag::DispErrCANBusOff}}},
        // Bytes beyond the eighth are ignored.
        {"0000000000000080ff", ModuleType::NA, {{"699564", DisplayErrorFlag::NotUsed51}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.payload);
        const auto payload = bytes(c.payload);
        const DisplayErrors errors(payload, c.type);
        ASSERT_EQ(errors.getFlags().size(), c.expected.size());
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_EQ(errors.getFlags().at(i).first, QString::fromLatin1(c.expected[i].first));
            EXPECT_EQ(errors.getFlags().at(i).second, c.expected[i].second);
        }
    }
    const auto all = DisplayErrorFlagTable::parse(bytes("ffffffffffffffff"), ModuleType::GLIMRA_HUB);
    ASSERT_EQ(all.size(), 64u);
    EXPECT_EQ(all.at(0).second, DisplayErrorFlag::DispErrHwAls);
    EXPECT_EQ(all.at(63).second, DisplayErrorFlag::NotUsed51);
}

TEST(DisplayCodesTest, StatusFrameFollowsTheFirmwaresLayout)
{
    const auto example = bytes("0185840078 00e40c");
    const DisplayStatus split(example, 0x01030100);
    EXPECT_TRUE(split.isActive());
    EXPECT_EQ(split.getBleCount(), 1);
    EXPECT_TRUE(split.isControlTypeValid());
    EXPECT_EQ(split.getControlType(), CT::ROAD);
    EXPECT_EQ(split.getBleSecureCount(), 0);
    EXPECT_TRUE(split.isButtonStateValid());
    EXPECT_TRUE(split.getBtn0());
    EXPECT_FALSE(split.getBtn1() || split.getBtn2() || split.getBtn3() || split.getBtn4());
    EXPECT_EQ(split.getUsbStatus(), USBStatus::USB_Idle);
    EXPECT_EQ(split.getAmbientLight(), 120.0F);
    EXPECT_DOUBLE_EQ(split.getCtrlVoltage(), 3.3);
    EXPECT_EQ(split.toString(),
              QStringLiteral("DisplayStatus{active=true, bleCount=1, controlTypeValid=true, controlType=Stavel Control V1, "
                             "bleSecureCount=0, buttonStateValid=true, btn0=true, btn1=false, btn2=false, btn3=false, "
                             "btn4=false, usbStatus=USB_Idle, ambientLight=120.0, ctrlVoltage=3.3}"));

    // Before 1.3-RC1 (and with no heart-beat yet) bytes 4-7 are one float.
    const DisplayStatus older(example, 0);
    float expected = 0;
    const std::uint32_t bits = 0x0CE40078;
    std::memcpy(&expected, &bits, sizeof expected);
    EXPECT_EQ(older.getAmbientLight(), expected);
    EXPECT_EQ(older.getCtrlVoltage(), 0.0);
    EXPECT_EQ(DisplayStatus(bytes("010000000000803f"), 0x01030000).getAmbientLight(), 1.0F);

    struct Case
    {
        const char *payload;
        bool active, typeValid;
        CT type;
        bool buttonsValid, anyButton;
        USBStatus usb;
    };
    for (const Case &c : {Case{"0300000000000000", false, false, CT::NA, false, false, USBStatus::USB_Idle},
                          Case{"0105000000000000", true, false, CT::NA, false, false, USBStatus::USB_Idle},
                          Case{"0195000000000000", true, true, CT::NA, false, false, USBStatus::USB_Idle},
                          Case{"0100 7c 8100000000", true, false, CT::NA, false, false, USBStatus::USB_ChargingFaultTemp},
                          Case{"0100fc8000000000", true, false, CT::NA, true, true, USBStatus::NA}}) {
        SCOPED_TRACE(c.payload);
        const DisplayStatus s(bytes(c.payload), 0x02000100);
        EXPECT_EQ(s.isActive(), c.active);
        EXPECT_EQ(s.isControlTypeValid(), c.typeValid);
        EXPECT_EQ(s.getControlType(), c.type);
        EXPECT_EQ(s.isButtonStateValid(), c.buttonsValid);
        EXPECT_EQ(s.getBtn0() || s.getBtn1() || s.getBtn2() || s.getBtn3() || s.getBtn4(), c.anyButton);
        EXPECT_EQ(s.getUsbStatus(), c.usb);
    }
    EXPECT_FALSE(DisplayStatus::decode(bytes("01858400780 0e4"), 0x02000100));
    EXPECT_THROW(DisplayStatus(bytes("01858400"), 0), ShortDataError);
}

} // namespace
