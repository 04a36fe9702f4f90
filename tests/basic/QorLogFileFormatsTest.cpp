// The event-log page's two file formats, checked against Python's csv and json modules: the
// CSV export (quoting, ASCII, LF, six telemetry columns) and the ".sfilter" filter files (key
// order, number forms, strict reading and its error lines).
#include "basic/controllers/quorra/QorLogCsv.h"
#include "basic/controllers/quorra/QorLogFilterFile.h"
#include "core/ServiceGantrelApp.h"
#include "core/helpers/filter_utility/BooleanSignalFilter.h"
#include "core/helpers/filter_utility/MultiChoiceFilter.h"
#include "core/helpers/filter_utility/NumberSignalFilter.h"
#include "quorra/eventlog/EnumSignal.h"
#include "support/basic/LogRecords.h"
#include "support/core/ShellFixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <gtest/gtest.h>

using namespace gantrel;
using basic::controllers::QorLogCsv;
using basic::controllers::QorLogFilterFile;
using basic::controllers::QorLogFiltering;
using core::helpers::filter_utility::BooleanSignalFilter;
using core::helpers::filter_utility::MultiChoiceFilter;
using core::helpers::filter_utility::NumberSignalFilter;
using core::helpers::filter_utility::SignalValue;
using test::logrecords::record;
using F = QorLogFiltering;

namespace {

// Runs a Python snippet with the bytes on standard input; its standard output.
QByteArray python(const char* script, const QByteArray& input)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(script)});
    p.write(input);
    p.closeWriteChannel();
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        ADD_FAILURE() << p.readAllStandardError().toStdString();
    return p.readAllStandardOutput();
}

class QorLogFileFormatsTest : public test::ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        core::ServiceGantrelApp::setup(core::GantrelVariant::BASIC, core::auth::AuthRoles::BASIC);
    }
};

F::FilterMap everyKind()
{
    F::FilterMap map;
    const auto add = [&](F::FilterPtr f) { map.put(f->getName(), f); };
    add(std::make_shared<MultiChoiceFilter>("EventCode", QList<SignalValue>{"6XX305", "6XX100"}));
    add(std::make_shared<NumberSignalFilter>("Date", SignalValue(std::int64_t{1706788800000}),
                                             SignalValue(std::int64_t{1706792709000})));
    add(std::make_shared<MultiChoiceFilter>("Severity",
                                            QList<SignalValue>{F::severityValue(quorra::EventSeverity::ERROR),
                                                               F::severityValue(quorra::EventSeverity::CRITICAL)}));
    add(std::make_shared<MultiChoiceFilter>("DeviceRole", QList<SignalValue>{F::roleValue(quorra::DeviceRole::TS)}));
    add(std::make_shared<MultiChoiceFilter>("DeviceType", QList<SignalValue>{F::typeValue(quorra::ModuleType::MOTOR_F4)}));
    add(std::make_shared<MultiChoiceFilter>(
        "DeviceStatus", QList<SignalValue>{F::statusValue(quorra::DeviceStatus::IN_BOOTLOADER_MODE)}));
    add(std::make_shared<BooleanSignalFilter>("State", true));
    add(std::make_shared<BooleanSignalFilter>("BootloaderMode", false));
    const auto& opMode = quorra::eventlog::EnumSignal::of(quorra::eventlog::EnumSignal::Id::BattOpMode);
    add(std::make_shared<MultiChoiceFilter>("BattOpMode",
                                            QList<SignalValue>{F::signalConstantValue(opMode.allValues()[1]),
                                                               F::signalConstantValue(opMode.allValues()[0])}));
    add(std::make_shared<NumberSignalFilter>("MotorSpeed", SignalValue(10), SignalValue(20)));
    add(std::make_shared<NumberSignalFilter>("BattHighestCellTemp", SignalValue(1.0e7), SignalValue(2.5e-4)));
    add(std::make_shared<NumberSignalFilter>("BikeSpeed", SignalValue(10.0), SignalValue(12.5)));
    add(std::make_shared<BooleanSignalFilter>("DispStatus", true));
    return map;
}

QStringList describe(const F::FilterMap& map)
{
    QStringList out;
    for (const auto& [name, f] : map)
        out << name + QStringLiteral(" = ") + f->getDescription();
    return out;
}

} // namespace

TEST_F(QorLogFileFormatsTest, CsvReadsBackWithPythonsCsvModule)
{
    // Motor flag 26 carries six signals; a code beyond the motor table carries none.
    const QList<quorra::eventlog::Log> records{
        record(0x600126, 1706792709, 7, true, {100, 1, 300, 40, 55, 60}),
        record(0x601199, 1706792710, 250, false),
    };
    const QByteArray csv = QorLogCsv::build(records);
    EXPECT_FALSE(csv.contains('\r'));
    EXPECT_TRUE(csv.endsWith('\n'));
    for (char c : csv)
        ASSERT_LT(static_cast<unsigned char>(c), 0x80);
    const QByteArray parsed = python("import csv,sys,json\nrows=list(csv.reader(sys.stdin))\nprint(json.dumps(rows))",
                                     csv);
    const QJsonArray rows = QJsonDocument::fromJson(parsed).array();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].toArray().size(), 18);
    EXPECT_EQ(rows[0].toArray()[12].toString(), "Telemetry1");
    const QJsonArray first = rows[1].toArray();
    ASSERT_EQ(first.size(), 18);
    EXPECT_EQ(first[0].toString(), "1");
    EXPECT_EQ(first[1].toString(), "600126");
    EXPECT_EQ(first[4].toString(), "Motor TS data invalid");
    EXPECT_EQ(first[2].toString(), "01/02/2024 13:05:09:007");
    EXPECT_EQ(first[5].toString(), "ON");
    EXPECT_EQ(first[6].toString(), "Motor G4");
    EXPECT_EQ(first[8].toString(), "3");
    EXPECT_EQ(first[10].toString(), "NO");
    EXPECT_TRUE(first[12].toString().startsWith("MotorVoltageL: "));
    EXPECT_TRUE(first[17].toString().startsWith("UserTorqueAvg: "));
    const QJsonArray second = rows[2].toArray();
    EXPECT_EQ(second[2].toString(), "01/02/2024 13:05:10:250");
    EXPECT_EQ(second[4].toString(), "Unknown Event");
    for (int i = 12; i < 18; ++i)
        EXPECT_EQ(second[i].toString(), "");
    // Only the header for no records.
    EXPECT_EQ(QorLogCsv::build({}), QorLogCsv::HEADER.toLatin1() + '\n');
}

TEST(QorLogCsvFieldTest, QuotesFieldsThatNeedItAndWritesAscii)
{
    const struct
    {
        const char* in;
        const char* out;
    } cases[] = {
        {"plain", "plain"}, {"a, b", "\"a, b\""}, {"say \"hi\"", "\"say \"\"hi\"\"\""}, {"two\nlines", "\"two\nlines\""}};
    for (const auto& c : cases)
        EXPECT_EQ(QorLogCsv::field(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
    EXPECT_EQ(QorLogCsv::toAscii(QString::fromUtf8("Ölstand 25°C \xF0\x9F\x98\x80")), QByteArray("?lstand 25?C ?"));
}

TEST_F(QorLogFileFormatsTest, FilterFilesRoundTripEveryKindWithTheirNumberForms)
{
    const F::FilterMap map = everyKind();
    const QByteArray file = QorLogFilterFile::write(map);
    EXPECT_FALSE(file.contains(' ') && !file.contains("\"")); // compact
    EXPECT_FALSE(file.contains('\n'));
    EXPECT_TRUE(file.contains(R"({"minValue":10,"maxValue":20,"name":"MotorSpeed"})"));
    EXPECT_TRUE(file.contains(R"({"minValue":1.0E7,"maxValue":2.5E-4,"name":"BattHighestCellTemp"})"));
    EXPECT_TRUE(file.contains(R"({"minValue":10.0,"maxValue":12.5,"name":"BikeSpeed"})"));
    EXPECT_TRUE(file.contains(R"({"allowedValues":["TS"],"name":"DeviceRole"})"));
    EXPECT_TRUE(file.contains(R"({"allowedValues":["MOTOR_F4"],"name":"DeviceType"})"));
    EXPECT_TRUE(file.contains(R"({"name":"State","allowedValue":true})"));
    EXPECT_TRUE(file.contains(R"({"minValue":1706788800000,"maxValue":1706792709000,"name":"Date"})"));

    // Python tells the integer literals from the real ones.
    const QByteArray kinds =
        python("import json,sys\n"
               "d=json.loads(sys.stdin.read(),parse_int=lambda s:('i',s),parse_float=lambda s:('f',s))\n"
               "print(';'.join(o['name']+'='+o['minValue'][0]+o['maxValue'][0] for o in d if 'minValue' in o))",
               file);
    EXPECT_EQ(kinds.trimmed(), "Date=ii;MotorSpeed=ii;BattHighestCellTemp=ff;BikeSpeed=ff");

    const auto loaded = QorLogFilterFile::read(file);
    EXPECT_TRUE(loaded.errors.isEmpty()) << loaded.errors.join('\n').toStdString();
    EXPECT_EQ(describe(loaded.filters), describe(map));
    EXPECT_EQ(QorLogFilterFile::write(loaded.filters), file);
    // Loaded enumeration constants equal the editor's own.
    const auto* severity = dynamic_cast<const MultiChoiceFilter*>(loaded.filters.find("Severity")->get());
    ASSERT_TRUE(severity);
    EXPECT_TRUE(severity->validate(F::severityValue(quorra::EventSeverity::CRITICAL)));
}

TEST_F(QorLogFileFormatsTest, TheExampleFileLoadsAndWritesBackVerbatim)
{
    const QByteArray example =
        R"([{"allowedValues":["ERROR","CRITICAL"],"name":"Severity"},{"name":"State","allowedValue":true},)"
        R"({"minValue":12.5,"maxValue":40.0,"name":"BattHighestCellTemp"},{"minValue":10,"maxValue":20,"name":"MotorSpeed"}])";
    const auto loaded = QorLogFilterFile::read(example);
    EXPECT_TRUE(loaded.errors.isEmpty());
    EXPECT_EQ(loaded.filters.size(), 4u);
    EXPECT_EQ(QorLogFilterFile::write(loaded.filters), example);
    EXPECT_EQ(loaded.notes, QStringList({"Loading filter for signal: BattHighestCellTemp of type DoubleSignal",
                                         "Loading filter for signal: MotorSpeed of type IntegerSignal"}));
}

TEST_F(QorLogFileFormatsTest, LoadErrorsKeepWhatWasBuiltBefore)
{
    const struct
    {
        const char* what;
        const char* file;
        QStringList names;
        QStringList errors;
    } cases[] = {
        {"unknown name skipped",
         R"([{"name":"Nope","allowedValue":true},{"name":"State","allowedValue":false}])",
         {"State = State: false"},
         {"Signal Nope not found, skipping filter"}},
        {"missing key",
         R"([{"name":"State","allowedValue":true},{"name":"Severity"}])",
         {"State = State: true"},
         {"Failed to load filters from file: null"}},
        {"real date bound",
         R"([{"name":"State","allowedValue":true},{"minValue":1.7E12,"maxValue":1800000000000,"name":"Date"}])",
         {"State = State: true"},
         {"Failed to load filters from file: minValue is not a whole number"}},
        {"whole real bound",
         R"([{"minValue":10,"maxValue":20.0,"name":"BikeSpeed"}])",
         {},
         {"Failed to load filters from file: minValue is not a real number"}},
        {"bound beyond any real",
         R"([{"name":"State","allowedValue":true},{"minValue":1.5,"maxValue":1.1E9000,"name":"BattHighestCellTemp"}])",
         {"State = State: true"},
         {"Failed to load filters from file: maxValue is not a real number"}},
        {"BIKE is no role",
         R"([{"allowedValues":["MOTOR","BIKE"],"name":"DeviceRole"}])",
         {},
         {"Failed to load filters from file: No constant BIKE of DeviceRole"}},
        {"an object",
         R"({"name":"State","allowedValue":true})",
         {},
         {"Failed to load filters from file: the file holds no JSON array"}},
        {"empty file", "", {}, {"Failed to load filters from file: the file is not valid JSON"}},
        {"empty array", "[]", {}, {}},
        {"same name twice",
         R"([{"name":"State","allowedValue":true},{"name":"BootloaderMode","allowedValue":true},{"name":"State","allowedValue":false}])",
         {"State = State: false", "BootloaderMode = BootloaderMode: true"},
         {}},
        {"not ASCII",
         "[{\"name\":\"St\xC3\xA4te\",\"allowedValue\":true}]",
         {},
         {QString::fromUtf8("Signal St\xEF\xBF\xBD\xEF\xBF\xBDte not found, skipping filter")}},
    };
    for (const auto& c : cases) {
        const auto result = QorLogFilterFile::read(QByteArray(c.file));
        EXPECT_EQ(describe(result.filters), c.names) << c.what;
        EXPECT_EQ(result.errors, c.errors) << c.what;
    }
}
