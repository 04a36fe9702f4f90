// Value kinds for text, serial numbers and identifiers: decoding, encoding and refusals.
#include "KindFixtures.h"

#include "quorra/parameters/impl/ASCIIStringParameter.h"
#include "quorra/parameters/impl/BatterySNParameter.h"
#include "quorra/parameters/impl/DigitsSerialNumberParameter.h"
#include "quorra/parameters/impl/HexStringParameter.h"
#include "quorra/parameters/impl/QorSNParameter.h"
#include "quorra/parameters/impl/UUIDParameter.h"

#include <QUuid>

using namespace kindtest;
using namespace gantrel::quorra::parameters::impl;

namespace {

// Sixteen "BB" pieces whose ids are out of order, as in the motor's bike serial number.
const std::vector<AccessByteParam> &bikeSnRows()
{
    static const std::vector<AccessByteParam> rows = [] {
        std::vector<AccessByteParam> r;
        const int ids[16] = {38, 35, 36, 37, 39, 40, 41, 42, 198, 199, 200, 201, 202, 203, 204, 205};
        for (int i = 0; i < 16; ++i)
            r.emplace_back("BikeSN", ids[i], "BB", 0x1C);
        return r;
    }();
    return rows;
}
std::vector<const Param *> bikeSnPieces()
{
    std::vector<const Param *> out;
    for (const auto &r : bikeSnRows())
        out.push_back(&r);
    return out;
}

constexpr AccessByteParam Iot0{"IOTSerial0", 1, "BB", 0x10};
constexpr AccessByteParam Iot1{"IOTSerial1", 2, "BB", 0x10};
constexpr AccessByteParam Pcb1{"DispPcbSerial1", 20, "H", 0x1C};
constexpr AccessByteParam Pcb2{"DispPcbSerial2", 21, "H", 0x1C};
constexpr AccessByteParam Pcb3{"DispPcbSerial3", 22, "H", 0x1C};
constexpr AccessByteParam SerLsb{"SerNumLSB", 5, "H", 0x1C};
constexpr AccessByteParam SerMsb{"SerNumMSB", 6, "H", 0x1C};
constexpr AccessByteParam SnLsb{"SNDatePlaceArticleLSB", 28, "H", 0x1C};
constexpr AccessByteParam SnMsb{"SNDatePlaceArticleMSB", 29, "H", 0x1C};
constexpr AccessByteParam OngLsb{"OngoingNumLSB", 0x0E, "H", 0x10};
constexpr AccessByteParam OngMsb{"OngoingNumMSB", 0x0F, "H", 0x10};
constexpr AccessByteParam Article{"ArticleNum", 0x0D, "H", 0x10};
constexpr AccessByteParam Cell{"SNCellOrigin", 0x06, "BB", 0x10};
constexpr AccessByteParam YearMonth{"SNYearMonth", 0x05, "BB", 0x10};
constexpr AccessByteParam U[8] = {{"ProfileUUID1", 0x71, "H", 0x1C}, {"ProfileUUID2", 0x72, "H", 0x1C},
                                  {"ProfileUUID3", 0x73, "H", 0x1C}, {"ProfileUUID4", 0x74, "H", 0x1C},
                                  {"ProfileUUID5", 0x75, "H", 0x1C}, {"ProfileUUID6", 0x76, "H", 0x1C},
                                  {"ProfileUUID7", 0x77, "H", 0x1C}, {"ProfileUUID8", 0x8C, "H", 0x1C}};

const ASCIIStringParameter::ReadableWritable BikeSN{bikeSnPieces()};
const ASCIIStringParameter::ReadableWritable ThreeChars{std::vector<const Param *>{&Iot0, &Iot1, &Cell}};
const HexStringParameter::Readable IotSerial{&Iot0, &Iot1};
const DigitsSerialNumberParameter::ReadableWritable PcbSerial{&Pcb1, &Pcb2, &Pcb3};
const QorSNParameter::ReadableWritable MotorSN{SerLsb, SerMsb, SnLsb, SnMsb};
const BatterySNParameter::Readable BatterySN{OngLsb, OngMsb, Article, Cell, YearMonth};
const UUIDParameter::ReadableWritable ProfileId{&U[0], &U[1], &U[2], &U[3], &U[4], &U[5], &U[6], &U[7]};
const UUIDParameter::ReadableWritable ShortUuid{&U[0], &U[1]};

const Param *bike(int i)
{
    return &bikeSnRows()[static_cast<std::size_t>(i)];
}

Answers uuidAnswers(int count)
{
    const std::int32_t words[8] = {0x0123, 0x4567, 0x89AB, 0xCDEF, 0x0123, 0x4567, 0x89AB, 0xCDEF};
    Answers a;
    for (int i = 0; i < count; ++i)
        a.push_back({&U[i], {words[i]}});
    return a;
}

TEST(TextKindsTest, Decoding)
{
    const QUuid uuid(QStringLiteral("01234567-89ab-cdef-0123-456789abcdef"));
    const std::vector<ReadCase> cases{
        {"ascii skips zeros", &BikeSN, {{bike(0), {65, 0}}, {bike(1), {66, 67}}}, QStringLiteral("ABC")},
        {"ascii skips an unanswered piece", &ThreeChars, {{&Iot0, {65, 66}}, {&Cell, {67, 68}}}, QStringLiteral("ABCD")},
        {"ascii with no answers is empty text", &BikeSN, {}, QString()},
        {"hex with a piece unanswered", &IotSerial, {{&Iot0, {10, 255}}}, {}},
        {"hex all pieces", &IotSerial, {{&Iot0, {0x12, 0x34}}, {&Iot1, {0xAB, 0x01}}}, QStringLiteral("1234ab01")},
        {"digits %04d each", &PcbSerial, {{&Pcb1, {12}}, {&Pcb2, {3456}}, {&Pcb3, {7}}}, QStringLiteral("001234560007")},
        {"digits wider than four",
         &PcbSerial,
         {{&Pcb1, {12345}}, {&Pcb2, {0}}, {&Pcb3, {1}}},
         QStringLiteral("1234500000001")},
        {"digits with a piece unanswered", &PcbSerial, {{&Pcb1, {12}}, {&Pcb3, {7}}}, {}},
        {"qor serial",
         &MotorSN,
         {{&SerLsb, {42}}, {&SerMsb, {0}}, {&SnLsb, {52501}}, {&SnMsb, {1883}}},
         QStringLiteral("1234567890000042")},
        {"qor serial all ones",
         &MotorSN,
         {{&SerLsb, {0xFFFF}}, {&SerMsb, {0xFFFF}}, {&SnLsb, {0xFFFF}}, {&SnMsb, {0xFFFF}}},
         QStringLiteral("-00000001-000001")},
        {"qor serial with a piece missing", &MotorSN, {{&SerLsb, {42}}, {&SnLsb, {52501}}, {&SnMsb, {1883}}}, {}},
        {"battery serial",
         &BatterySN,
         {{&OngLsb, {4567}}, {&OngMsb, {0}}, {&Article, {123}}, {&Cell, {0x53, 0x41}}, {&YearMonth, {23, 0x4C}}},
         QStringLiteral("23LSA01230004567")},
        {"battery running number of eight digits",
         &BatterySN,
         {{&OngLsb, {12345678 & 0xFFFF}},
          {&OngMsb, {12345678 >> 16}},
          {&Article, {123}},
          {&Cell, {0x53, 0x41}},
          {&YearMonth, {23, 0x4C}}},
         QStringLiteral("23LSA01232345678")},
        {"battery unprogrammed",
         &BatterySN,
         {{&OngLsb, {1}}, {&OngMsb, {2}}, {&Article, {3}}, {&Cell, {4, 5}}, {&YearMonth, {255, 9}}},
         QString()},
        {"battery piece missing", &BatterySN, {{&OngLsb, {1}}, {&Article, {3}}, {&Cell, {4, 5}}, {&YearMonth, {23, 9}}}, {}},
        {"battery short BB answer",
         &BatterySN,
         {{&OngLsb, {1}}, {&OngMsb, {2}}, {&Article, {3}}, {&Cell, {4}}, {&YearMonth, {23, 9}}},
         {}},
        {"uuid", &ProfileId, uuidAnswers(8), uuid},
        {"uuid with seven answers", &ProfileId, uuidAnswers(7), {}},
        {"uuid over two pieces", &ShortUuid, uuidAnswers(2), {}},
    };
    for (const auto &c : cases)
        checkRead(c);
}

TEST(TextKindsTest, Encoding)
{
    Answers abc{{bike(0), {65, 66}}, {bike(1), {67, 0}}};
    for (int i = 2; i < 16; ++i)
        abc.push_back({bike(i), {0, 0}});
    Answers uuid = uuidAnswers(8);
    const std::vector<WriteCase> cases{
        {"ascii fills with zeros", &BikeSN, QStringLiteral("ABC"), abc},
        {"ascii latin-1 character",
         &ThreeChars,
         QStringLiteral("\u00e9"),
         {{&Iot0, {0xE9, 0}}, {&Iot1, {0, 0}}, {&Cell, {0, 0}}}},
        {"digits split by four",
         &PcbSerial,
         QStringLiteral("123456789012"),
         {{&Pcb1, {1234}}, {&Pcb2, {5678}}, {&Pcb3, {9012}}}},
        {"digits filled on the left", &PcbSerial, QStringLiteral("42"), {{&Pcb1, {0}}, {&Pcb2, {0}}, {&Pcb3, {42}}}},
        {"digits trimmed", &PcbSerial, QStringLiteral(" \t42\n"), {{&Pcb1, {0}}, {&Pcb2, {0}}, {&Pcb3, {42}}}},
        {"qor serial",
         &MotorSN,
         QStringLiteral("1234567890000042"),
         {{&SerLsb, {42}}, {&SerMsb, {0}}, {&SnLsb, {52501}}, {&SnMsb, {1883}}}},
        {"qor serial short text",
         &MotorSN,
         QStringLiteral("42"),
         {{&SerLsb, {42}}, {&SerMsb, {0}}, {&SnLsb, {0}}, {&SnMsb, {0}}}},
        {"qor serial largest",
         &MotorSN,
         QStringLiteral("9999999999999999"),
         {{&SerLsb, {9999999 & 0xFFFF}},
          {&SerMsb, {9999999 >> 16}},
          {&SnLsb, {999999999 & 0xFFFF}},
          {&SnMsb, {999999999 >> 16}}}},
        {"uuid", &ProfileId, QUuid(QStringLiteral("01234567-89ab-cdef-0123-456789abcdef")), uuid},
        {"uuid no value", &ProfileId, {}, {}},
        {"uuid over two pieces writes nothing", &ShortUuid, QUuid::createUuid(), {}},
    };
    for (const auto &c : cases)
        checkWrite(c);
}

TEST(TextKindsTest, RoundTrips)
{
    const QUuid id = QUuid::createUuid();
    EXPECT_EQ(ProfileId.getValue(ProfileId.getPieces(id)), Value{id});
    const QString name = QStringLiteral("Trail 29er, 2 km/h");
    EXPECT_EQ(BikeSN.getValue(BikeSN.getPieces(name)), Value{name});
    EXPECT_EQ(MotorSN.getValue(MotorSN.getPieces(QStringLiteral("0000000010000042"))),
              Value{QStringLiteral("0000000010000042")});
}

TEST(TextKindsTest, Refusals)
{
    const std::vector<RefuseCase> cases{
        {"ascii longer than its pieces", [] { BikeSN.getPieces(QString(33, QLatin1Char('x'))); }, Refusal::Value},
        {"ascii code above 255", [] { BikeSN.getPieces(QStringLiteral("\u20ac")); }, Refusal::Value},
        {"ascii needs a text", [] { BikeSN.getPieces(Value{}); }, Refusal::Type},
        {"ascii number", [] { BikeSN.getPieces(std::int32_t{5}); }, Refusal::Type},
        {"digits with an inner space", [] { PcbSerial.getPieces(QStringLiteral("12 34")); }, Refusal::NumberFormat},
        {"digits with a sign", [] { PcbSerial.getPieces(QStringLiteral("-1")); }, Refusal::NumberFormat},
        {"digits too long", [] { PcbSerial.getPieces(QStringLiteral("1234567890123")); }, Refusal::Value},
        {"qor serial with a letter", [] { MotorSN.getPieces(QStringLiteral("12345678A0000042")); }, Refusal::NumberFormat},
        {"qor serial of 17 digits", [] { MotorSN.getPieces(QStringLiteral("12345678900000042")); }, Refusal::Value},
        {"qor serial with a sign", [] { MotorSN.getPieces(QStringLiteral("-42")); }, Refusal::NumberFormat},
        {"qor serial needs a text", [] { MotorSN.getPieces(Value{}); }, Refusal::Type},
        {"uuid from text", [] { ProfileId.getPieces(QStringLiteral("01234567-89ab-cdef-0123-456789abcdef")); },
         Refusal::Type},
    };
    for (const auto &c : cases)
        checkRefused(c);
}

TEST(TextKindsTest, ReadingLeavesTheAnswersAlone)
{
    PieceMap answers;
    answers.put(&Pcb1, {12});
    const PieceMap before = answers;
    EXPECT_FALSE(hasValue(PcbSerial.getValue(answers)));
    EXPECT_TRUE(answers == before);
}

} // namespace
