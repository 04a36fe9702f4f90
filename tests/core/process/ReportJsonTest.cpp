#include "ReportJsonChecker.h"

#include "core/process/ProcessContext.h"
#include "core/process/brenna/data/BreBikeReport.h"
#include "core/process/data/GantrelReport.h"
#include "core/process/data/JsonValue.h"
#include "core/process/quorra/QuorraProcessContext.h"
#include "core/process/quorra/data/QorBikeSource.h"
#include "core/process/quorra/data/QorEventReport.h"
#include "utility/TextForms.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

using namespace gantrel::core;
using namespace gantrel::core::data;
using gantrel::core::process::ProcessContext;
using gantrel::core::process::QuorraProcessContext;
using gantrel::core::test::expectReportsPass;
using gantrel::core::test::JsonCase;

namespace {

// A bike whose modules all answer as never heard of.
class SilentBike : public QorBikeSource
{
public:
    QorBikeReport::ModuleData moduleData(Module) override { return {}; }
    std::optional<QorBikeReport::FlashCopy> flashCopyMotor() override { return std::nullopt; }
    std::optional<QorBikeReport::FlashCopy> flashCopyDisplay() override { return std::nullopt; }
    std::optional<QorBikeReport::FlashCopy> flashCopyIoT() override { return std::nullopt; }
    std::optional<TorqueSensorValues> readTorqueSensorParameters() override { return std::nullopt; }
};

class ReportJsonTest : public ::testing::Test
{
protected:
    static constexpr qint64 kRawVersion = 4295098368LL;

    void SetUp() override { installBasicShell(std::nullopt); }
    void TearDown() override
    {
        ProcessContext::resetForTesting();
        QuorraProcessContext::resetForTesting();
    }

    // The BASIC edition's shell: version 2.29, role BASIC, the fixed user, nothing recorded.
    void installBasicShell(std::optional<auth::User> user, std::optional<QString> language = std::nullopt)
    {
        ProcessContext::Providers p;
        p.rawVersion = [] { return kRawVersion; };
        p.version = [] { return QStringLiteral("2.29"); };
        p.role = [] { return auth::AuthRoles::BASIC; };
        p.user = [user] { return user; };
        p.systemLanguage = [language] { return language; };
        ProcessContext::install(p);
        QuorraProcessContext::Providers quorra;
        quorra.qorBikeSource = [] { return std::make_shared<SilentBike>(); };
        QuorraProcessContext::install(quorra);
    }

    static QString headerExtra() { return QString::number(kRawVersion) + QStringLiteral("|2.29"); }
};

} // namespace

TEST_F(ReportJsonTest, NumbersAndEscapesAreWrittenInTheReportForm)
{
    std::vector<double> doubles = {0.0001,
                                   1.2e7,
                                   12.5,
                                   3.0,
                                   0.001,
                                   1e7,
                                   9999999.0,
                                   123456789.0,
                                   -0.0,
                                   5e-324,
                                   -2.5e-8,
                                   std::nan(""),
                                   std::numeric_limits<double>::infinity(),
                                   -std::numeric_limits<double>::infinity(),
                                   1.7976931348623157e308};
    auto* rng = QRandomGenerator::global();
    for (int i = 0; i < 300; ++i)
        doubles.push_back((rng->generateDouble() - 0.5) * std::pow(10.0, rng->bounded(-9, 12)));
    JsonArray doubleArray;
    QStringList doubleBits;
    for (double d : doubles) {
        doubleArray.append(d);
        doubleBits << QString::number(std::bit_cast<quint64>(d), 16);
    }

    std::vector<float> floats = {0.1f, 0.5f, 1e-4f, 1.25e7f, 3.4028235e38f, 1.4e-45f, 1e-40f, -7.25f, 0.0f};
    for (int i = 0; i < 300; ++i) {
        const float f = std::bit_cast<float>(static_cast<quint32>(rng->generate()));
        if (std::isfinite(f))
            floats.push_back(f);
    }
    JsonArray floatTexts;
    QStringList floatBits;
    for (float f : floats) {
        floatTexts.append(gantrel::utility::TextForms::floatText(f));
        floatBits << QString::number(std::bit_cast<quint32>(f), 16);
    }

    const std::vector<char32_t> codePoints = {u'"',   u'\\',  u'/',   u'\b',  u'\f',  u'\n',  u'\r',  u'\t',  0x01,
                                              0x1F,   0x20,   0x7E,   0x7F,   0x80,   0x9F,   0xA0,   0xE9,   0x1FFF,
                                              0x2000, 0x2028, 0x20AC, 0x20FF, 0x2100, 0x4E2D, 0xFFFD, 0x1F600};
    QString text;
    QStringList pointHex;
    for (char32_t c : codePoints) {
        text += QString::fromUcs4(&c, 1);
        pointHex << QString::number(static_cast<quint32>(c), 16);
    }
    JsonObject escaped;
    escaped.insert("s", text);

    JsonObject mixed;
    mixed.insert("big", std::numeric_limits<long long>::min());
    mixed.insert("no", false);
    mixed.insert("none", JsonValue());
    mixed.insert("nested", JsonArray{JsonValue(1), JsonValue("a/b"), JsonValue(JsonObject())});
    EXPECT_EQ(mixed.toJsonString(), R"({"big":-9223372036854775808,"no":false,"none":null,"nested":[1,"a\/b",{}]})");

    expectReportsPass({
        {"doubles", JsonValue(doubleArray).toJsonString(), doubleBits.join(',')},
        {"floats", JsonValue(floatTexts).toJsonString(), floatBits.join(',')},
        {"escapes", escaped.toJsonString(), pointHex.join(',')},
        {"any", mixed.toJsonString(), {}},
    });
}

TEST_F(ReportJsonTest, HeaderBlockOfTheBasicEdition)
{
    installBasicShell(auth::User::basicUser());
    const GantrelReport header;
    expectReportsPass({{"header_basic", header.toJson().toJsonString(), headerExtra()}});

    struct Case
    {
        std::optional<auth::User> user;
        const char* login;
    };
    auth::User numbered{QStringLiteral("shown"), QStringLiteral(""), auth::AuthRoles::DEALER, 42};
    auth::User blank{QStringLiteral("shown"), QStringLiteral("   "), auth::AuthRoles::DEALER, 7};
    auth::User named{QStringLiteral("shown"), QStringLiteral("tech@shop"), auth::AuthRoles::DEALER, 42};
    const Case cases[] = {{std::nullopt, "0"}, {numbered, "42"}, {blank, "7"}, {named, "tech@shop"}};
    std::vector<JsonCase> texts;
    for (const Case& c : cases) {
        installBasicShell(c.user);
        // The login is read at every toJson, not when the block is made.
        texts.push_back({"header_login", header.toJson().toJsonString(), QString::fromLatin1(c.login)});
    }
    expectReportsPass(texts);

    ProcessContext::Providers p = ProcessContext::current();
    p.role = [] { return auth::AuthRoles::VELKO_SERVICE; };
    p.systemLanguage = [] { return std::optional<QString>(QStringLiteral("English")); };
    ProcessContext::install(p);
    const JsonObject recorded = GantrelReport().toJson();
    EXPECT_EQ(recorded.value("Role"), JsonValue("SERVICE"));
    EXPECT_EQ(recorded.value("SystemLanguage"), JsonValue("English"));
    EXPECT_TRUE(recorded.value("SystemCountry").isNull());
}

TEST_F(ReportJsonTest, EventReportListsChangesPerModule)
{
    installBasicShell(auth::User::basicUser());
    using Table = QorEventReport::ChangeTable;
    auto motor = std::make_shared<Table>();
    motor->put("BIKE_MAX_SPEED", QorEventReport::FROM, 25.0);
    motor->put("BIKE_MAX_SPEED", QorEventReport::TO, 28.5);
    motor->put("ENABLE_IOT", QorEventReport::FROM, false);
    motor->put("ENABLE_IOT", QorEventReport::TO, true);
    motor->put("BIKE_NAME", QorEventReport::FROM, "old"); // no value after: "to" is null
    auto display = std::make_shared<Table>();
    display->put("BLE_PASS_KEY", QorEventReport::FROM, "123456");
    display->put("BLE_PASS_KEY", QorEventReport::TO, "654321");
    display->put("SERIAL_NUMBER", QorEventReport::FROM, "a");
    display->put("SERIAL_NUMBER", QorEventReport::TO, "b");

    QorEventReport motorOnly;
    motorOnly.generate(QorEventReport::EventType::PARAMETER_CHANGE, motor, std::make_shared<Table>(), nullptr);
    QorEventReport displayOnly;
    displayOnly.generate(QorEventReport::EventType::PARAMETER_CHANGE, nullptr, display, nullptr);
    QorEventReport unchanged;
    unchanged.generate(QorEventReport::EventType::PARAMETER_CHANGE, std::make_shared<Table>(),
                       std::make_shared<Table>(), nullptr);
    const QorEventReport ungenerated;

    EXPECT_FALSE(displayOnly.toJsonString().contains("123456"));
    EXPECT_FALSE(displayOnly.toJsonString().contains("654321"));
    expectReportsPass({
        {"event_motor", motorOnly.toJsonString(), headerExtra()},
        {"event_display", displayOnly.toJsonString(), {}},
        {"event_unchanged", unchanged.toJsonString(), {}},
        {"event_ungenerated", ungenerated.toJsonString(), {}},
    });
    // toJson builds anew from the report's fields each time.
    EXPECT_EQ(motorOnly.toJsonString(), motorOnly.toJsonString());
}

TEST_F(ReportJsonTest, BrennaBlockHoldsThePresentRecords)
{
    class FakeUnit : public TorvelRecordSource
    {
    public:
        TorvelRecords records;
        TorvelRecords currentRecords() const override { return records; }
    };
    FakeUnit unit;
    const BreBikeReport none(unit);

    JsonObject systemInfo;
    systemInfo.insert("torvel_software_version", "2.11");
    systemInfo.insert("remote_detected", true);
    JsonObject live;
    live.insert("battery_soc", 87);
    live.insert("bike_speed", 21.5);
    unit.records.records[0] = systemInfo; // systemInfoData
    unit.records.records[12] = live;      // liveData
    const BreBikeReport some(unit);
    const BreBikeReport again(unit);

    EXPECT_EQ(some.toJson(), again.toJson());
    EXPECT_EQ(none.toJson().toJsonString(), "{}");
    expectReportsPass({
        {"brenna_some", some.toJson().toJsonString(), {}},
        {"brenna_none", none.toJson().toJsonString(), {}},
    });
}
