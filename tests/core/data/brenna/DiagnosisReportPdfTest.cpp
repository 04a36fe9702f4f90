// Whole Brenna diagnosis reports read back with poppler and qpdf: page frame, the three embedded
// faces, a logo on every page, section order, a long fault memory flowing over pages, and safe
// writing when a section fails.
#include "core/data/brenna/DiagnosisReportSample.h"
#include "arvion/torvel/Torvel.h"
#include "arvion/torvel/TorvelFrames.h"
#include "arvion/torvel/properties/BMSErrorMemory.h"
#include "arvion/torvel/properties/FaultMemory.h"
#include "core/ServiceGantrelApp.h"
#include "core/data/brenna/DiagnosisReportError.h"
#include "core/data/brenna/DiagnosisReportPDFFile.h"
#include "core/helpers/Utilities.h"
#include "support/core/ShellFixture.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>

using gantrel::core::ServiceGantrelApp;
using gantrel::core::auth::AuthRoles;
using gantrel::core::data::DiagnosisReportError;
using gantrel::core::data::DiagnosisReportPDFFile;
using gantrel::core::helpers::MessageBundle;
using gantrel::core::helpers::Utilities;
using gantrel::core::settings::Settings;
namespace sample = gantrel::test::diagnosis_report;

namespace {

// The result of one command line tool. An exitCode of -1 with empty out means that the tool did
// not start or did not end in time, so a caller that reads out directly fails on its text checks.
struct ToolRun
{
    int exitCode;
    QString out;
};

// Runs a tool to its end and blocks meanwhile. The arguments go to the process as a list without a
// shell, so a path with blanks needs no quoting. Standard error is not part of the result.
ToolRun run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    // The wait is in milliseconds, so a tool gets one minute. It also returns false when the
    // program cannot be started; a process still running is killed when p goes out of scope.
    if (!p.waitForFinished(60000))
        return {-1, {}};
    // Decoding as UTF-8 matters for the degree sign, which the tests compare as text.
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput())};
}

namespace props = gantrel::arvion::torvel::properties;

// A unit model's records, filled by the real decoders from the reference builder's answers
// where the builder has their layout, and stored directly otherwise.
struct DecodedUnit
{
    // The version is fixed at 2.2, the same number the tests hand to the decoders that take a
    // version, so the records and the status agree.
    struct Status
    {
        double getSoftwareVersion() const { return 2.2; }
    };
    props::SystemInfoData systemInfo;
    props::TorvelProductionData production;
    props::TorvelOEMData oem;
    props::TorvelUsageData usage;
    props::RemoteOEMData remoteOem;
    props::ConfigurationData configuration;
    props::RidingBehaviourData riding;
    props::BottomBracketUsageData bottomBracketUsage;
    props::BottomBracketProductionData bottomBracketProduction;
    props::BottomBracketOEMData bottomBracketOem;
    props::DiagnosisData diagnosis;
    props::FaultMemory faults;
    props::BMSErrorMemory bms;

    // DecodedUnit has no base class, so the report export reaches its records through these getter
    // names; renaming one breaks the build. The references stay valid as long as the unit lives.
    const props::SystemInfoData& getSystemInfoData() const { return systemInfo; }
    const props::TorvelProductionData& getTorvelProductionData() const { return production; }
    const props::TorvelOEMData& getTorvelOEMData() const { return oem; }
    const props::TorvelUsageData& getTorvelUsageData() const { return usage; }
    const props::RemoteOEMData& getRemoteOEMData() const { return remoteOem; }
    const props::ConfigurationData& getConfigurationData() const { return configuration; }
    const props::RidingBehaviourData& getRidingBehaviourData() const { return riding; }
    Status getStatus() const { return {}; }
    const props::BottomBracketUsageData& getBottomBracketUsageData() const { return bottomBracketUsage; }
    const props::BottomBracketProductionData& getBottomBracketProductionData() const { return bottomBracketProduction; }
    const props::BottomBracketOEMData& getBottomBracketOEMData() const { return bottomBracketOem; }
    const props::DiagnosisData& getDiagnosisData() const { return diagnosis; }
    const props::FaultMemory& getFaultMemory() const { return faults; }
    const props::BMSErrorMemory& get_bms_error_memory() const { return bms; }
};

// Gives the tests settings, known core texts and a report with a fixed clock. Files go to paths
// from tempPath of the base fixture.
class DiagnosisReportPdfTest : public gantrel::test::ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        // Both bundle sources get the same parsed texts, so an expected text does not depend on
        // which source is asked. The lambdas capture the bundle by value and keep it alive after
        // SetUp returns.
        auto core = MessageBundle::parse(QByteArray(sample::kCoreTexts));
        Utilities::setBundleSources([core] { return core; }, [core] { return core; });
        m_settings = std::make_shared<Settings>(QStringLiteral("x"));
    }
    void TearDown() override { ShellFixture::TearDown(); }
    // Builds a new report object for each call. Its clock stands at 14:07 on 5 March 2024, which
    // the title prints as "05/03/2024 , 02:07 PM"; with the real time that line could not be
    // compared.
    DiagnosisReportPDFFile report() const
    {
        DiagnosisReportPDFFile r(m_settings);
        r.setClock([] { return QDateTime(QDate(2024, 3, 5), QTime(14, 7)); });
        return r;
    }
    std::shared_ptr<Settings> m_settings;
};

// Writes one large report, then reads it back with independent tools: first structure, fonts and
// images, then the text, and last the first page as pixels.
TEST_F(DiagnosisReportPdfTest, WholeReportWithALongFaultMemory)
{
    // The role must be set before the export, because the title line names it: VELKO_SUPERUSER
    // appears as "Generated by SUPERUSER".
    ServiceGantrelApp::setRole(AuthRoles::VELKO_SUPERUSER);
    auto in = sample::fullInputs();
    in.faultMemory.clear();
    // Odd numbers get fault type 1 and even ones type 74, so 500 entries hold exactly 250 of type
    // 74. The row count further down relies on this.
    for (int i = 1; i <= 500; ++i)
        in.faultMemory.push_back(sample::fault(i, i % 2 ? 1 : 74));
    const QString path = tempPath("diagnosis.pdf");
    report().exportDiagnosisDetailsPDF(path, QStringLiteral("Noise when\npedalling"), in, sample::fullLiveData(),
                                       sample::pageBundle());
    // The page as an image, kept for a look when asked for.
    if (const QByteArray keep = qgetenv("GANTREL_KEEP_DIAGNOSIS_REPORT"); !keep.isEmpty())
        QFile::copy(path, QString::fromLocal8Bit(keep));

    const ToolRun info = run("pdfinfo", {path});
    ASSERT_EQ(info.exitCode, 0);
    EXPECT_TRUE(info.out.contains(QRegularExpression("Page size:\\s+595 x 842 pts \\(A4\\)")));
    // Without a match the captured text is empty and toInt gives 0, so an unreadable page count
    // fails the next check instead of passing unnoticed.
    const int pages = QRegularExpression("Pages:\\s+(\\d+)").match(info.out).captured(1).toInt();
    EXPECT_GE(pages, 8);
    // qpdf parses the file on its own, so a damaged structure that poppler would tolerate still
    // fails here.
    EXPECT_EQ(run("qpdf", {"--check", path}).exitCode, 0);
    // With a page range pdfinfo prints the boxes page by page, so the number of matching ArtBox
    // lines must equal the page count. The box runs from 60 to 470 points across and from 20 to
    // 820 upwards.
    const QString boxes = run("pdfinfo", {"-box", "-f", "1", "-l", QString::number(pages), path}).out;
    EXPECT_EQ(boxes.count(QRegularExpression("ArtBox:\\s+60\\.00\\s+20\\.00\\s+470\\.00\\s+820\\.00")), pages);

    // The three faces, embedded and addressed through Identity-H.
    const QString fonts = run("pdffonts", {path}).out;
    QStringList bebas;
    // The first two lines of the pdffonts table are the column titles and the dashes, hence
    // mid(2).
    for (const QString& line : fonts.split('\n', Qt::SkipEmptyParts).mid(2)) {
        if (!line.contains("BebasNeue"))
            continue;
        const QString name = line.split(' ', Qt::SkipEmptyParts).first();
        // An embedded subset has a tag before its name, as in "ABCDEF+Name". Taking the part after
        // the last plus sign lets removeDuplicates count faces, even if one face is embedded as
        // several subsets.
        bebas << name.section('+', -1);
        // The column after the encoding tells whether the font is embedded, so this checks both at
        // once.
        EXPECT_TRUE(line.contains(QRegularExpression("Identity-H\\s+yes"))) << line.toStdString();
    }
    bebas.removeDuplicates();
    EXPECT_EQ(bebas.size(), 3) << fonts.toStdString();

    const QStringList images = run("pdfimages", {"-list", path}).out.split('\n', Qt::SkipEmptyParts).mid(2);
    // One image for each page and no others. It has to be an assertion, since the loop below
    // indexes the list by page.
    ASSERT_EQ(images.size(), pages);
    for (int p = 0; p < pages; ++p) {
        // The columns used are the page number at 0, the width at 3 and the height at 4, both in
        // pixels.
        const QStringList cols = images[p].split(' ', Qt::SkipEmptyParts);
        EXPECT_EQ(cols[0].toInt(), p + 1);
        EXPECT_EQ(cols[3], "250");
        EXPECT_EQ(cols[4], "100");
    }

    // With -layout the cells of a row stay on one line of text, and "-" sends the text to standard
    // output.
    const QString text = run("pdftotext", {"-layout", path, "-"}).out;
    const QStringList order{"VELKO BRENNA DIAGNOSIS REPORT",
                            "Generated by SUPERUSER",
                            "05/03/2024 , 02:07 PM",
                            "USER COMMENT",
                            "Noise when pedalling",
                            "SYSTEM OVERVIEW",
                            "DIAGNOSIS TEST",
                            "CONFIGURATION",
                            "BIKE USAGE",
                            "TORVEL",
                            "BOTTOM BRACKET",
                            "REMOTE",
                            "LIVE-DATA SNAPSHOT",
                            "FAULT MEMORY",
                            "BATTERY FAULT MEMORY"};
    // Each title is searched after the start of the previous one, so a wrong order fails. If the
    // "FAULT MEMORY" heading were gone, the search would hit the same words inside "BATTERY FAULT
    // MEMORY", and the battery heading itself would then not be found.
    qsizetype at = -1;
    for (const QString& item : order) {
        const qsizetype next = text.indexOf(item, at + 1);
        EXPECT_GT(next, at) << item.toStdString();
        // A title that is not found gives -1; keeping the larger position lets the search for the
        // remaining titles go on from the last good place.
        at = std::max(at, next);
    }
    EXPECT_TRUE(text.contains("Bike Name: My bike"));
    EXPECT_TRUE(text.contains(QString::fromUtf8("Temp control board: 40 °C")));
    // Every fault row lies whole on one page, and every one is there.
    int rows = 0;
    // pdftotext puts a form feed between pages. Counting page by page means a label torn apart by
    // a page break does not count, and the sum must reach the 250 entries of type 74.
    for (const QString& page : text.split('\f'))
        rows += static_cast<int>(page.count(QRegularExpression("\\b74 - Watchdog arm\\b")));
    EXPECT_EQ(rows, 250);

    // The first page as an image: the logo's part inside the page lies at its upper right.
    const QString png = tempPath("page");
    // At 72 dots per inch one pixel is one point, so the image has the page's 595 x 842 and the
    // areas below can be read as page coordinates.
    ASSERT_EQ(run("pdftoppm", {"-png", "-r", "72", "-f", "1", "-l", "1", path, png}).exitCode, 0);
    // pdftoppm adds a page number to the name, and its digits depend on the page count, so the
    // file is found by pattern. If there is none, value(0) is empty and the size check fails.
    const QString first = QDir(tempPath(".")).entryList({"page*.png"}).value(0);
    if (const QByteArray keep = qgetenv("GANTREL_KEEP_DIAGNOSIS_REPORT"); !keep.isEmpty())
        QFile::copy(tempPath(first), QString::fromLocal8Bit(keep) + ".png");
    const QImage image(tempPath(first));
    ASSERT_EQ(image.size(), QSize(595, 842));
    // Counts pixels darker than middle grey. QRect's bottom and right are the last row and column
    // inside the area, hence the inclusive loops.
    auto darkIn = [&](QRect area) {
        int dark = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                dark += qGray(image.pixel(x, y)) < 128;
        return dark;
    };
    // This area covers x 375 to 594, up to the right page edge, and y 0 to 51. The area to its
    // left must have no dark pixel at all.
    EXPECT_GT(darkIn(QRect(375, 0, 220, 52)), 0);
    EXPECT_EQ(darkIn(QRect(0, 0, 370, 50)), 0);
}

// Follows raw unit answers through the decoders into the printed text, so a wrong scale or field
// order in either half shows up as a wrong line in the report.
TEST_F(DiagnosisReportPdfTest, RecordsDecodedFromUnitAnswersReachTheReport)
{
    // The decode calls below pick the answers by position, so a new line in the middle of this
    // list shifts the indexes after it.
    const auto frames = torveltest::buildFrames(
        {"sysinfo minor=20 major=2 remote_sw=210 remote_hw=7 remote_serial=22 bb_sw=150 bb_hw=2 bb_serial=12345 "
         "battery_sw=300 battery_hw1=1 battery_hw2=2 battery_serial=33 remote_variant=1 torvel_variant=1 "
         "battery_variant=1",
         "production serial=12345 motor=123456789 control=0 power=555 control_v=3 power_v=4 connector_v=5 year=20 "
         "month=12 day=1 hour=0 minute=0 facility=9 variant=1",
         "usage mileage=100 max_cb=-18 max_pb=40 max_gear=50 min_cb=-5 avg_power=1234 on_time=72000 cycles=42 "
         "with_support=700 bb1=1234567 bb2=2 bb3=3 bb4=4 bb5=5 under_command=500 without_support=694",
         "config shaft=10 wheel=2150 gear=3 max_speed=694 max_rpm=4500 remote=0x5A support=2 logs=0x5A watts1=200 "
         "watts2=300 watts3=400 battery_mode=0x5A direction=1 box=0xA5 wheel_adjust=15 percent=50",
         "riding ramp1=30 factor1=10 power1=100 ramp2=31 factor2=11 power2=200 ramp3=32 factor3=12 power3=300 "
         "react1=40 react2=41 react3=42",
         "live temp_control=40 temp_gearbox=30 temp_power=35 temp_battery=20 voltage_logic=12000 "
         "voltage_power=36000 soc=165 discharge=0x5A charge=0xA5 torque=125 cadence=600 speed=1000 "
         "motor_torque=1500 light=255 discharge_set=0x5A motor_on=1 state=4",
         "diagnosis state=2 c1=2 c11=1", "fault 2.20 type=1 temp_chip=41 temp_gearbox=-91 soc=80 number=1",
         "fault 2.20 type=74 temp_chip=41 temp_gearbox=35 soc=165 speed=1000 date=20240305 time=93005 number=2",
         "bms 1 1:2021:3:5:10:11:12:1"});
    DecodedUnit unit;
    std::atomic<double> version{0};
    ASSERT_TRUE(unit.systemInfo.decode(frames[0], &version));
    ASSERT_TRUE(unit.production.decode(frames[1]));
    ASSERT_TRUE(unit.usage.decode(frames[2]));
    ASSERT_TRUE(unit.configuration.decode(frames[3], 2.2));
    ASSERT_TRUE(unit.riding.decode(frames[4]));
    props::LiveData live;
    ASSERT_TRUE(live.decode(frames[5], 2.2));
    ASSERT_TRUE(unit.diagnosis.decode(frames[6]));
    // Both answers go into the same fault memory, and both faults must appear in the report. The
    // first has temp_gearbox=-91, which marks a fault without a snapshot and turns its other
    // columns into dashes.
    ASSERT_TRUE(unit.faults.decode(frames[7], 2.2));
    ASSERT_TRUE(unit.faults.decode(frames[8], 2.2));
    ASSERT_TRUE(unit.bms.decode(frames[9]));
    const auto sample = sample::fullInputs();
    unit.oem.store(sample.oem);
    unit.remoteOem.store(sample.remoteOem);
    unit.bottomBracketUsage.store(sample.bottomBracketUsage);
    unit.bottomBracketProduction.store(sample.bottomBracketProduction);
    unit.bottomBracketOem.store(sample.bottomBracketOem);

    const QString path = tempPath("decoded.pdf");
    report().exportDiagnosisDetailsPDF(path, std::nullopt, unit, &live, sample::pageBundle());
    // pdftotext reads the texts' double blanks as one.
    const QString text = run("pdftotext", {"-layout", path, "-"}).out;
    // Some values change on the way: speed 694 times 0.036 is 24.98 and shows as 25 km/h, 72000
    // seconds show as 20 h, wheel_adjust 15 as 1.5 %, and a charge of 165 as a dash.
    for (const char* expected :
         {"FW Version: 2.20", "S/N: 0000012345", "Total Mileage: 100 km", "Max Temp Control B: -18",
          "Total ON Time: 20 h", "Motor S/N: 0123456789", "Max Speed: 25 km/h", "Wheel Length Adjustment: 1.5 %",
          "AUVEL MaxPower: 100 W", "Temp control board: 40", "Battery SOC: - %", "Battery Charge State: OFF",
          "Motor set on: NO", "Motor torque: 1500 mNm", "Hard Fault", "Soft Fault", "2021-03-05", "05/03/24", "09:30:05"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected;
    // The first fault carries no snapshot: only its type is shown.
    EXPECT_TRUE(text.contains(QRegularExpression("1 - Overtemperature\\s+(-\\s+){14}"))) << text.toStdString();
}

// The program's own unit model feeds the report; one that has sent nothing yet still gives a
// report, with NA for what it has not sent.
TEST_F(DiagnosisReportPdfTest, TheUnitModelFeedsTheReport)
{
    gantrel::arvion::torvel::Torvel empty;
    const gantrel::arvion::torvel::properties::LiveData live;
    const QString unread = tempPath("unread.pdf");
    report().exportDiagnosisDetailsPDF(unread, std::nullopt, empty, &live, sample::pageBundle());
    const QString text = run("pdftotext", {"-layout", unread, "-"}).out;
    EXPECT_TRUE(text.contains(QStringLiteral("OEM S/N: NA"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("S/N: NA")));
}

// The message is checked as well as the type, so the test catches the error itself: it has to
// speak of the folder.
TEST_F(DiagnosisReportPdfTest, AMissingFolderFailsBeforeAnySection)
{
    auto broken = sample::fullInputs();
    broken.production.torvelSerialNumber.reset();
    try {
        report().exportDiagnosisDetailsPDF(tempPath("no/such/folder/r.pdf"), std::nullopt, broken,
                                           sample::fullLiveData(), sample::pageBundle());
        FAIL() << "no error";
    } catch (const DiagnosisReportError& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains("folder")) << e.what();
    }
}

TEST_F(DiagnosisReportPdfTest, AFailedSectionKeepsTheOldFileAndLeavesNoTemporaryFile)
{
    // A folder of its own, so that the listing at the end can be compared with exactly one file
    // name.
    QDir dir(tempPath("out"));
    ASSERT_TRUE(dir.mkpath("."));
    const QString path = dir.filePath("report.pdf");
    {
        // The inner block closes the file, so its content is on disk before the export deals with
        // the same path.
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old report");
    }
    // The bundle knows one text but no unit labels, so the export fails with DiagnosisReportError
    // where a section asks for a label, although the folder and the inputs are good.
    const struct
    {
        const char* why;
        gantrel::core::data::DiagnosisReportInputs in;
        std::optional<gantrel::arvion::torvel::properties::LiveDataValues> live;
        gantrel::core::helpers::BundlePtr bundle;
    } cases[] = {
        {"no unit labels", sample::fullInputs(), sample::fullLiveData(),
         MessageBundle::parse("diagnosis.diagnosis_test.no_issues=x\n")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_THROW(report().exportDiagnosisDetailsPDF(path, QStringLiteral("c"), c.in, c.live, c.bundle),
                     DiagnosisReportError);
        QFile kept(path);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), QByteArray("old report"));
        // QDir::Hidden is part of the filter so that a leftover temporary file with a leading dot
        // would be listed too.
        EXPECT_EQ(dir.entryList(QDir::Files | QDir::Hidden), QStringList{"report.pdf"});
    }
}

} // namespace
