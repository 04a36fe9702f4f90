// The fault-memory text export read back by Python's csv module: quoting of texts with commas
// and quotes, line ends, decoded raw values, the speed unit, the 0x4A filter, and failures that
// keep the old file and say so on the console.
#include "core/data/brenna/DiagnosisReportSample.h"
#include "arvion/torvel/Torvel.h"
#include "arvion/torvel/TorvelFrames.h"
#include "arvion/torvel/properties/FaultMemory.h"
#include "core/data/brenna/TorvelCSVDataFile.h"
#include "core/helpers/Utilities.h"
#include "support/core/ShellFixture.h"
#include "support/utility/ReadOnlyFolder.h"
#include "utility/OutputConsole.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>

using gantrel::arvion::torvel::properties::Fault;
using gantrel::arvion::torvel::properties::FaultMemory;
using gantrel::core::data::TorvelCSVDataFile;
using gantrel::core::helpers::MessageBundle;
using gantrel::core::helpers::Utilities;
using gantrel::core::settings::Settings;
using gantrel::utility::OutputConsole;
namespace sample = gantrel::test::diagnosis_report;

namespace {

// Messages, warnings and errors land in one list, each with a one-letter prefix, so a test can
// check the order across levels as well as the text. An empty list means the console was never
// written to.
class RecordingConsole : public OutputConsole
{
public:
    bool isDebug() const override { return false; }
    void printError(const QString& text) override { lines << "E:" + text; }
    void printMessage(const QString& text) override { lines << "M:" + text; }
    void printWarning(const QString& text) override { lines << "W:" + text; }
    QStringList lines;
};

// The rows Python's csv module reads from the file.
QList<QStringList> readByPython(const QString& path)
{
    // The path and the encoding go as separate arguments and no shell takes part, so spaces in a
    // temp path do no harm. With newline='' Python leaves the line ends to the csv module.
    QProcess p;
    p.start("/usr/bin/python3", {"-c",
                                 "import csv, json, sys\n"
                                 "with open(sys.argv[1], newline='', encoding=sys.argv[2]) as f:\n"
                                 "    print(json.dumps(list(csv.reader(f))))\n",
                                 path, "utf-8"});
    // A timeout, or a Python error such as a missing file, yields no rows at all. The callers
    // therefore assert the row count before they index into the result.
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    QList<QStringList> rows;
    // The script prints an array of arrays of strings, since csv.reader turns no field into a
    // number. That is why toString() loses nothing and "36.0" keeps its zero.
    for (const auto& row : QJsonDocument::fromJson(p.readAllStandardOutput()).array()) {
        QStringList fields;
        for (const auto& f : row.toArray())
            fields << f.toString();
        rows << fields;
    }
    return rows;
}

Fault decoded(const QString& command)
{
    // The 2.2 has to go with the "fault 2.20" at the head of the command texts.
    const auto fault = FaultMemory::decodeFault(torveltest::buildFrame(command), 2.2);
    // An ASSERT cannot be used in a function that returns a value, so a failed decode is only
    // recorded here. The default Fault below then lets the test run on without reading an empty
    // optional.
    EXPECT_TRUE(fault.has_value());
    return fault.value_or(Fault{});
}

class TorvelCSVDataFileTest : public gantrel::test::ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        // A meaning text with a comma and quotes, as a translated bundle may hold.
        auto core = MessageBundle::parse(QByteArray(sample::kCoreTexts)
                                         + "diagnosis.fault_meaning.overtemperature_controller=Hot, \"very\" hot\n");
        // The lambdas hold their own copies of core, so the sources stay usable after SetUp has
        // returned.
        Utilities::setBundleSources([core] { return core; }, [core] { return core; });
        // The console is shared by the whole process, so it is reset before the recorder goes in.
        // Both hold the same object through m_console, which is how the tests see what the export
        // prints.
        OutputConsole::resetForTesting();
        OutputConsole::init(m_console);
        m_settings = std::make_shared<Settings>(QStringLiteral("x"));
    }
    void TearDown() override
    {
        // The recorder is taken out before the base fixture is torn down, so no later test writes
        // to this one's list.
        OutputConsole::resetForTesting();
        ShellFixture::TearDown();
    }
    std::shared_ptr<RecordingConsole> m_console = std::make_shared<RecordingConsole>();
    std::shared_ptr<Settings> m_settings;
};

// The same bits are read in two ways: 0xFFFF as a voltage must come out as 65535, but as a motor
// speed as -1. Torque and cadence are in tenths, so -15 becomes -1.5 and 605 becomes 60.5. A speed
// of 1000 becomes 36.0 km/h.
TEST_F(TorvelCSVDataFileTest, ReadBackWithQuotedTextsAndDecodedValues)
{
    // Raw bytes: 0xF6 power-board temperature, 0xFFFF voltage and motor speed, state of charge
    // 165, detection flags 90 and 1, date 5 March 2024, time 07:08:09.
    const Fault raw = decoded("fault 2.20 type=2 temp_power=-10 temp_chip=41 temp_gearbox=35 voltage_power=0xFFFF "
                              "voltage_logic=12000 soc=165 bb=90 ss=1 km=1234 torque=-15 cadence=605 ticks=7 "
                              "period=900 speed=1000 support=2 set_torque=1500 set_speed=4000 power_factor=50 "
                              "real_torque=1400 current=8000 rpm=-1 date=20240305 time=70809 count=9 number=12");
    Fault plain = sample::fault(13, 1);
    // Together with the first fault this covers three flag values: 90 must read YES, while 1 and
    // 255 must read NO. A plain test for nonzero would not pass.
    plain.bottomBracketDetected = 255;
    const QString path = tempPath("faults.csv");
    ASSERT_TRUE(TorvelCSVDataFile::exportFaultMemoryCSV(path, {raw, plain}, sample::pageBundle(), false, m_settings));
    // The whole list is compared, so a warning next to the success message would fail too.
    EXPECT_EQ(m_console->lines, QStringList{"M:Fault memory exported to: " + path});

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The raw bytes are checked before Python reads the file, because a csv reader accepts several
    // line ends and would hide a carriage return or a changed rule.
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.startsWith("FAULT MEMORY\n" + QByteArray(54, '-') + "\nFault Number,Fault Type,"));
    EXPECT_FALSE(bytes.contains('\r'));
    EXPECT_TRUE(bytes.endsWith("\n"));
    EXPECT_FALSE(bytes.endsWith("\n\n"));

    const auto rows = readByPython(path);
    // Title, rule, heads and two faults make five rows. The assertion also guards the indexing
    // below.
    ASSERT_EQ(rows.size(), 5);
    EXPECT_EQ(rows[0], QStringList{"FAULT MEMORY"});
    ASSERT_EQ(rows[2].size(), 25);
    EXPECT_EQ(rows[2][13], QStringLiteral("Bike Speed km/h"));
    EXPECT_EQ(rows[2][2], QString::fromUtf8("Temp Power Board °C"));
    // The comma and the quotes of the meaning text must come back inside one field; a quoting
    // error would shift the columns after it. The state of charge 165 is shown as a dash.
    EXPECT_EQ(rows[3], (QStringList{"12",      "2 - Hot, \"very\" hot",
                                    "-10",     "41",
                                    "35",      "65535",
                                    "12000",   "-",
                                    "YES",     "NO",
                                    "1234",    "-1.5",
                                    "60.5",    "36.0",
                                    "7",       "900",
                                    "2",       "1500",
                                    "4000",    "50",
                                    "1400",    "8000",
                                    "-1",      "05/03/2024",
                                    "07:08:09"}));
    ASSERT_EQ(rows[4].size(), 25);
    EXPECT_EQ(rows[4][1], QStringLiteral("1 - Overtemperature Powerboard"));
    // An ordinary state of charge is printed as it is, in the column that held the dash above.
    EXPECT_EQ(rows[4][7], QStringLiteral("80"));
    EXPECT_EQ(rows[4][8], QStringLiteral("NO"));
}

// The program's own unit model: the faults in its fault memory are exported.
TEST_F(TorvelCSVDataFileTest, TheUnitModelsFaultMemoryIsExported)
{
    gantrel::arvion::torvel::Torvel torvel;
    // Only the type and the number are given here, because this test asks whether the fault
    // arrives, not how its values are written.
    torvel.getFaultMemory().addFault(decoded(QStringLiteral("fault 2.20 type=1 number=7")));
    const QString path = tempPath("model.csv");
    // This overload takes the whole unit model and is called without settings.
    ASSERT_TRUE(TorvelCSVDataFile::exportFaultMemoryCSV(path, torvel, sample::pageBundle(), false));
    const auto rows = readByPython(path);
    ASSERT_EQ(rows.size(), 4); // title, rule, heads, the one fault
    EXPECT_EQ(rows[2].value(0), QStringLiteral("Fault Number"));
    EXPECT_EQ(rows[3].value(0), QStringLiteral("7"));
}

TEST_F(TorvelCSVDataFileTest, SpeedUnitAndTheFaultTypeFilter)
{
    const auto bundle = sample::pageBundle();
    const QList<Fault> faults{sample::fault(1, 1), sample::fault(2, 0x4A), sample::fault(3, 2)};
    const struct
    {
        Settings::UNIT_SYSTEM units;
        bool skip;
        const char* header;
        const char* speed;
        // The count includes the empty piece that split() leaves after the last line end: title,
        // rule, heads, three faults and that piece make 7, or 6 when one fault is skipped.
        int lines;
    } cases[] = {{Settings::UNIT_SYSTEM::METRIC, false, "Bike Speed km/h", "36.0", 7},
                 {Settings::UNIT_SYSTEM::IMPERIAL, false, "Bike Speed miles/h", "22.5", 7},
                 {Settings::UNIT_SYSTEM::METRIC, true, "Bike Speed km/h", "36.0", 6}};
    for (const auto& c : cases) {
        const QString text = TorvelCSVDataFile::exportFaultMemoryCSV(faults, *bundle, c.units, c.skip);
        const QStringList lines = text.split('\n');
        ASSERT_EQ(lines.size(), c.lines);
        // A plain split at commas is enough here, since neither the heads nor the first fault, of
        // type 1, has a quoted comma before column 13. The type 2 fault does, so its line is not
        // split.
        EXPECT_EQ(lines[2].split(',')[13], QString::fromLatin1(c.header));
        EXPECT_EQ(lines[3].split(',')[13], QString::fromLatin1(c.speed));
        // The leading line end ties the match to the start of a row: fault number 2, whose type
        // 0x4A is written in decimal as 74.
        EXPECT_EQ(text.contains(QStringLiteral("\n2,74 - ")), !c.skip);
    }
    // Without faults the title, the rule and the heads are still written, each with its line end.
    EXPECT_EQ(TorvelCSVDataFile::exportFaultMemoryCSV({}, *bundle, Settings::UNIT_SYSTEM::METRIC, false).count('\n'), 3);
}

TEST_F(TorvelCSVDataFileTest, FailuresKeepTheOldFileAndPrintTheErrorLine)
{
    GANTREL_TAKE_OVER(gantrel::test::ReadOnlyFolder::whereTheyHold());
    // The export gets a folder of its own, so that the listing below can show nothing but what the
    // export left there.
    QDir dir(tempPath("out"));
    ASSERT_TRUE(dir.mkpath("."));
    const QString path = dir.filePath("faults.csv");
    {
        // The inner block closes the file, so its content is on disk before the first export runs.
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old export\n");
    }
    auto expectOldFileAndErrorLine = [&] {
        QFile kept(path);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), QByteArray("old export\n"));
        // Hidden files are listed too, so a temporary file left behind by a failed write would be
        // noticed.
        EXPECT_EQ(dir.entryList(QDir::Files | QDir::Hidden), QStringList{"faults.csv"});
        // The file writer may say why first; the export's own line comes last, and no success.
        ASSERT_FALSE(m_console->lines.isEmpty());
        EXPECT_EQ(m_console->lines.last(), QStringLiteral("E:There was an error exporting the fault memory"));
        EXPECT_TRUE(m_console->lines.filter(QRegularExpression("^M:")).isEmpty());
        // The list is emptied so that each failure has to print its own error line and cannot pass
        // on the one before.
        m_console->lines.clear();
    };

    // A bundle without the speed label.
    EXPECT_FALSE(TorvelCSVDataFile::exportFaultMemoryCSV(path, {sample::fault(1, 1)},
                                                         MessageBundle::parse("units.km=km\n"), false, m_settings));
    expectOldFileAndErrorLine();

    // A folder that cannot be written.
    {
        const gantrel::test::ReadOnlyFolder readOnly(dir.path());
        // If the folder were still writable, the export could succeed and the case would say
        // nothing about failed writes, so this is asserted first.
        ASSERT_TRUE(readOnly.holds()) << readOnly.error().toStdString();
        EXPECT_FALSE(TorvelCSVDataFile::exportFaultMemoryCSV(path, {sample::fault(1, 1)}, sample::pageBundle(), false,
                                                             m_settings));
    }
    expectOldFileAndErrorLine();
    // A folder that does not exist.
    EXPECT_FALSE(TorvelCSVDataFile::exportFaultMemoryCSV(dir.filePath("missing/faults.csv"), {sample::fault(1, 1)},
                                                         sample::pageBundle(), false, m_settings));
    expectOldFileAndErrorLine();
}

} // namespace
