// The display's parameter-id table and typed parameters: rows and rights (looked up by id), the
// values read from answers, the pieces written, the commands' request payloads, NA remote
// values and partial serial numbers refused, and the firmware threshold of the mode remote.
#include "../parameters/impl/KindFixtures.h"

#include "quorra/display/parameters/DisplayParam.h"
#include "quorra/display/parameters/DisplayParameter.h"
#include "quorra/display/parameters/DisplayParameters.h"
#include "quorra/VersionUtil.h"

#include <QByteArray>
#include <QDateTime>

namespace {

using namespace kindtest;
using gantrel::quorra::display::Display;
using gantrel::quorra::display::parameters::DisplayParam;
using gantrel::quorra::display::parameters::DisplayParameter;
using gantrel::quorra::display::parameters::DisplayParameters;
using P = DisplayParam;
using D = DisplayParameter;

QByteArray hex(const char *h)
{
    return QByteArray::fromHex(h);
}

// The 4-byte payload the module sends: the encoded request, zero-padded.
QByteArray encodeExecute(const ExecutableParameter &p, const PieceValues &values)
{
    std::vector<std::int64_t> numbers(values.begin(), values.end());
    QByteArray payload = p.getParam().encode(false, numbers);
    payload.resize(4, '\0');
    return payload;
}

TEST(DisplayParametersTest, IdTableHoldsEveryRowWithItsRights)
{
    const auto rows = DisplayParam::values();
    ASSERT_EQ(rows.size(), 49u);
    for (const DisplayParam *row : rows)
        EXPECT_EQ(DisplayParam::byId(row->getId()), row) << row->name();
    EXPECT_EQ(DisplayParam::byId(3), nullptr);
    EXPECT_EQ(DisplayParam::byId(0x30), nullptr);
    EXPECT_EQ(rows[3], &P::SerNumLSB); // position 3 holds id 4
    struct Row
    {
        const DisplayParam *param;
        std::uint32_t id;
        const char *mask;
        bool read, secureRead, write, secureWrite, execute, secureExecute;
    };
    for (const Row &r : {Row{&P::Response, 0x00, "H", false, false, false, false, false, false},
                         Row{&P::Restart, 0x01, "H", false, false, false, false, true, true},
                         Row{&P::SerNumLSB, 0x04, "H", true, false, true, true, false, false},
                         Row{&P::SetState, 0x0B, "H", false, false, false, false, true, false},
                         Row{&P::BLEPassKeyMSB, 0x0E, "H", true, true, true, true, false, false},
                         Row{&P::DispHWVer, 0x12, "B", true, false, true, true, false, false},
                         Row{&P::GSDeviceTypeID, 0x25, "B", true, false, false, false, false, false},
                         Row{&P::ControlMapping, 0x2D, "H", true, false, true, false, false, false},
                         Row{&P::EventLogErase, 0x2F, "H", false, false, false, false, true, true},
                         Row{&P::LedTest, 0x101, "BB", false, false, false, false, true, true},
                         Row{&P::ErrorInjection, 0x102, "B", false, false, false, false, true, true}}) {
        SCOPED_TRACE(std::string(r.param->name()));
        EXPECT_EQ(r.param->getId(), r.id);
        EXPECT_EQ(r.param->getValueMask(), r.mask);
        EXPECT_EQ(r.param->canRead(), r.read);
        EXPECT_EQ(r.param->canSecureRead(), r.secureRead);
        EXPECT_EQ(r.param->canWrite(), r.write);
        EXPECT_EQ(r.param->canSecureWrite(), r.secureWrite);
        EXPECT_EQ(r.param->canExecute(), r.execute);
        EXPECT_EQ(r.param->canSecureExecute(), r.secureExecute);
    }
}

TEST(DisplayParametersTest, ConstantsAreNamedAndTwentySixAreReadable)
{
    const auto entries = DisplayParameter::entries();
    ASSERT_EQ(entries.size(), 33u);
    int readable = 0;
    int executable = 0;
    for (const auto &e : entries) {
        readable += dynamic_cast<const ReadableParameter *>(e.parameter) != nullptr;
        executable += dynamic_cast<const ExecutableParameter *>(e.parameter) != nullptr;
        EXPECT_EQ(DisplayParameter::byName(e.name), e.parameter);
    }
    EXPECT_EQ(readable, 26);
    EXPECT_EQ(executable, 7);
    EXPECT_EQ(DisplayParameter::byName("CONTROL_TYPE"), &D::CONTROL_TYPE);
    EXPECT_EQ(DisplayParameter::byName("NOPE"), nullptr);
}

TEST(DisplayParametersTest, ReadsJoinTheirPieces)
{
    const auto ct = [](Display::ControlType t) { return Value{EnumValue::of(t)}; };
    const std::vector<ReadCase> cases{
        {"serial number",
         &D::SERIAL_NUMBER,
         {{&P::SerNumLSB, {0xD687}},
          {&P::SerNumMSB, {0x0012}},
          {&P::SNDatePlaceArticleLSB, {0xCD15}},
          {&P::SNDatePlaceArticleMSB, {0x075B}}},
         QStringLiteral("1234567891234567")},
        {"serial number missing a piece",
         &D::SERIAL_NUMBER,
         {{&P::SerNumLSB, {0xD687}}, {&P::SerNumMSB, {0x0012}}, {&P::SNDatePlaceArticleLSB, {0xCD15}}},
         Value{}},
        {"production date",
         &D::PRODUCTION_DATE,
         {{&P::PrdDateLSB, {0x1000}}, {&P::PrdDateMSB, {0x5F5E}}},
         Date{1600000000LL * 1000}},
        {"production date before 1970",
         &D::PRODUCTION_DATE,
         {{&P::PrdDateLSB, {0xFFFF}}, {&P::PrdDateMSB, {0xFFFF}}},
         Date{-1000}},
        {"window factor", &D::WINDOW_FACTOR, {{&P::WindFactLSB, {0}}, {&P::WindFactMSB, {0x3F80}}}, 1.0F},
        {"pass key", &D::BLE_PASS_KEY, {{&P::BLEPassKeyLSB, {0xE240}}, {&P::BLEPassKeyMSB, {0x0001}}}, std::int64_t{123456}},
        {"control type 4", &D::CONTROL_TYPE, {{&P::ControlType, {4}}}, ct(Display::ControlType::ROAD_NEW)},
        {"control type 5", &D::CONTROL_TYPE, {{&P::ControlType, {5}}}, ct(Display::ControlType::NA)},
        {"control type FFFF", &D::CONTROL_TYPE, {{&P::ControlType, {0xFFFF}}}, ct(Display::ControlType::NA)},
        {"control type unanswered", &D::CONTROL_TYPE, {{&P::ControlType, {}}}, Value{}},
        {"control mapping 1",
         &D::CONTROL_MAPPING,
         {{&P::ControlMapping, {1}}},
         Value{EnumValue::of(Display::ControlMapping::FERROW)}},
        {"device type",
         &D::BATTERY_DEVICE_TYPE,
         {{&P::BattDeviceTypeID, {1}}},
         Value{EnumValue::of(ModuleType::VESSA430_S)}},
        {"unknown device type", &D::DEVICE_TYPE, {{&P::DispDeviceTypeID, {200}}}, Value{EnumValue::of(ModuleType::NA)}},
        {"hardware version", &D::HARDWARE_VERSION, {{&P::DispHWVer, {8}}}, std::int32_t{8}},
        {"pcb serial",
         &D::PCB_SERIAL_NUMBER,
         {{&P::DispPcbSerial1, {12}}, {&P::DispPcbSerial2, {345}}, {&P::DispPcbSerial3, {6789}}},
         QStringLiteral("001203456789")},
        // A partial board serial is no serial.
        {"pcb serial missing a piece",
         &D::PCB_SERIAL_NUMBER,
         {{&P::DispPcbSerial1, {12}}, {&P::DispPcbSerial3, {6789}}},
         Value{}},
        {"firmware version",
         &D::FW_VERSION,
         {{&P::DispFWVersionLSB, {0x0100}}, {&P::DispFWVersionMSB, {0x0200}}},
         std::int64_t{0x02000100}},
    };
    for (const ReadCase &c : cases)
        checkRead(c);
}

TEST(DisplayParametersTest, WritesSplitIntoPiecesInOrder)
{
    const std::vector<WriteCase> cases{
        {"serial number",
         &D::SERIAL_NUMBER,
         QStringLiteral("1234567891234567"),
         {{&P::SerNumLSB, {0xD687}},
          {&P::SerNumMSB, {0x0012}},
          {&P::SNDatePlaceArticleLSB, {0xCD15}},
          {&P::SNDatePlaceArticleMSB, {0x075B}}}},
        {"short serial number",
         &D::SERIAL_NUMBER,
         QStringLiteral("123"),
         {{&P::SerNumLSB, {123}}, {&P::SerNumMSB, {0}}, {&P::SNDatePlaceArticleLSB, {0}}, {&P::SNDatePlaceArticleMSB, {0}}}},
        {"pass key", &D::BLE_PASS_KEY, std::int64_t{123456}, {{&P::BLEPassKeyLSB, {0xE240}}, {&P::BLEPassKeyMSB, {0x0001}}}},
        {"pcb serial",
         &D::PCB_SERIAL_NUMBER,
         QStringLiteral("  123 "),
         {{&P::DispPcbSerial1, {0}}, {&P::DispPcbSerial2, {0}}, {&P::DispPcbSerial3, {123}}}},
        {"control type", &D::CONTROL_TYPE, Value{EnumValue::of(Display::ControlType::MODE)}, {{&P::ControlType, {3}}}},
        {"control mapping",
         &D::CONTROL_MAPPING,
         Value{EnumValue::of(Display::ControlMapping::URBAN)},
         {{&P::ControlMapping, {0}}}},
    };
    for (const WriteCase &c : cases)
        checkWrite(c);

    const std::vector<RefuseCase> refused{
        {"control type NA", [] { Writer().add(D::CONTROL_TYPE, EnumValue::of(Display::ControlType::NA)); },
         Refusal::Value},
        {"control mapping NA", [] { Writer().add(D::CONTROL_MAPPING, EnumValue::of(Display::ControlMapping::NA)); },
         Refusal::Value},
        {"serial with blanks", [] { D::SERIAL_NUMBER.getPieces(QStringLiteral(" 123")); }, Refusal::NumberFormat},
        {"pcb serial with letters", [] { D::PCB_SERIAL_NUMBER.getPieces(QStringLiteral("12a4")); }, Refusal::NumberFormat},
        // Three pieces of four digits: a thirteenth digit does not fit.
        {"pcb serial too long", [] { D::PCB_SERIAL_NUMBER.getPieces(QStringLiteral("1234567890123")); }, Refusal::Value},
    };
    for (const RefuseCase &c : refused)
        checkRefused(c);
}

TEST(DisplayParametersTest, CommandsMakeTheirRequestPayloads)
{
    EXPECT_EQ(encodeExecute(D::RESET, D::RESET.encode(Value{})), hex("01000000"));
    EXPECT_EQ(encodeExecute(D::GO2BL, D::GO2BL.encode(Value{})), hex("02000000"));
    EXPECT_EQ(encodeExecute(D::SET_STATE, D::SET_STATE.encode(true)), hex("0b000100"));
    EXPECT_EQ(encodeExecute(D::SET_STATE, D::SET_STATE.encode(Value{})), hex("0b000000"));
    EXPECT_EQ(encodeExecute(D::EVENT_LOG_ERASE, D::EVENT_LOG_ERASE.encode(Value{})), hex("2f000000"));
    const std::vector<std::int64_t> led{0x1FF, 2, 99};
    EXPECT_EQ(encodeExecute(D::LED_TEST, D::LED_TEST.encode(led)), hex("0101ff02"));
    const std::vector<std::int64_t> one{1};
    EXPECT_THROW(D::LED_TEST.encode(one), InvalidArgumentError);
    EXPECT_THROW(D::LED_TEST.encode(Value{std::int32_t{1}}), ParameterTypeError);
    EXPECT_EQ(encodeExecute(D::ERROR_INJECTION, D::ERROR_INJECTION.encode(std::int32_t{0x34})), hex("02013400"));
    EXPECT_TRUE(P::LedTest.canSecureExecute());
}

TEST(DisplayParametersTest, ModeRemoteNeedsFirmware2Rc1)
{
    EXPECT_EQ(DisplayParameters::MIN_PIVRA_CONTROL_AND_LAYOUT_VERSION(), 0x02000100);
    EXPECT_TRUE(DisplayParameters::supportsPivraControlAndLayout(0x02000100));
    EXPECT_TRUE(DisplayParameters::supportsPivraControlAndLayout(0x02010000));
    EXPECT_FALSE(DisplayParameters::supportsPivraControlAndLayout(
        static_cast<std::int64_t>(VersionUtil::constructVersion(ModuleType::GLIMRA_HUB, QStringLiteral("1.9")))));
    EXPECT_FALSE(DisplayParameters::supportsPivraControlAndLayout(0));
}

} // namespace
