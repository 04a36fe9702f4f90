// The cells of the Brenna diagnosis report's sections: texts, spans, insets, borders and
// backgrounds from the unit's records, and what each section does with an absent value.
#include "core/data/brenna/DiagnosisReportSample.h"
#include "core/data/brenna/DiagnosisReportError.h"
#include "core/data/brenna/DiagnosisReportPDFFile.h"
#include "core/data/brenna/DiagnosisReportRows.h"
#include "core/helpers/Utilities.h"
#include "support/core/ShellFixture.h"

#include <QLocale>

using gantrel::arvion::ArvionModule;
using gantrel::core::auth::AuthRoles;
using gantrel::core::data::DiagnosisReportError;
using gantrel::core::data::DiagnosisReportInputs;
using gantrel::core::data::DiagnosisReportPDFFile;
using gantrel::core::data::DiagnosisReportRows;
using gantrel::core::helpers::MessageBundle;
using gantrel::core::helpers::Utilities;
using gantrel::core::settings::Settings;
using Cell = DiagnosisReportRows::Cell;
using Cells = DiagnosisReportRows::Cells;
using Sides = DiagnosisReportRows::Sides;
using US = Settings::UNIT_SYSTEM;
namespace sample = gantrel::test::diagnosis_report;

namespace {

// Positions in the result equal positions in cells, with the heading at 0, which is why many tests
// continue with mid(1). Nested cells, as in the title, are not visited.
QStringList texts(const Cells& cells)
{
    QStringList out;
    for (const Cell& c : cells)
        out << c.text;
    return out;
}

// The cell whose text starts with prefix; fails the test when there is none.
Cell cellStarting(const Cells& cells, const QString& prefix)
{
    for (const Cell& c : cells)
        if (c.text.startsWith(prefix))
            return c;
    // The function returns a value, so it cannot use a fatal assertion. It records the failure and
    // returns an empty cell, and the caller goes on without an invalid index.
    ADD_FAILURE() << "no cell starts with " << prefix.toStdString();
    return Cell{};
}

// For checks that concern the wording alone; a missing cell fails the test in cellStarting and
// gives an empty text here.
QString textStarting(const Cells& cells, const QString& prefix)
{
    return cellStarting(cells, prefix).text;
}

// Rows of the 16-column table: the spans of the cells after the heading, split where a row fills.
std::vector<std::vector<Cell>> rowsAfterHeading(const Cells& cells)
{
    // Adds up spans until 16 columns are used and then opens a new row with the next cell. Two
    // cells of span 8 make one row, as do four of span 4. The heading at index 0 is skipped
    // because it fills a row itself.
    std::vector<std::vector<Cell>> rows;
    int used = 0;
    for (std::size_t i = 1; i < cells.size(); ++i) {
        if (used == 0)
            rows.emplace_back();
        rows.back().push_back(cells[i]);
        used += cells[i].span;
        EXPECT_LE(used, 16) << "a row overflows at " << cells[i].text.toStdString();
        // An overflowing row is closed as well, so that one wrong span gives a failure at its own
        // cell and the count starts again from 0.
        if (used >= 16)
            used = 0;
    }
    // A remainder means that the section ends inside a row, so filler cells are missing.
    EXPECT_EQ(used, 0) << "the last row is not complete";
    return rows;
}

// Distance and temperature are chosen separately because the report lets the two systems differ.
// Without arguments both are metric.
DiagnosisReportRows::Units units(US distance = US::METRIC, US temperature = US::METRIC)
{
    return {sample::pageBundle(), distance, temperature};
}

// Checks cells directly, without writing a PDF, against known core texts and a fixed number
// format.
class DiagnosisReportRowsTest : public gantrel::test::ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        auto core = MessageBundle::parse(QByteArray(sample::kCoreTexts));
        Utilities::setBundleSources([core] { return core; }, [core] { return core; });
        // Numbers are formatted with the default locale. Fixing it to US English makes the
        // expected decimals use a point on any machine.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    void TearDown() override
    {
        // The default locale belongs to the whole process, so it is put back here; the German one
        // set inside a test would otherwise reach the tests after it.
        QLocale::setDefault(QLocale::system());
        ShellFixture::TearDown();
    }
    // GoogleTest builds a new fixture object for each test, so a test may change these inputs
    // directly. Tests that need several variants copy them first.
    DiagnosisReportInputs in = sample::fullInputs();
};

// Checks the frame the sections share: a heading over the full width, then complete rows of 16
// columns, with the number of rows the sample data gives.
TEST_F(DiagnosisReportRowsTest, EverySectionFillsWholeRowsUnderItsHeading)
{
    const auto live = sample::fullLiveData();
    const auto u = units();
    // The row numbers include column titles, so FAULT MEMORY with 3 has one title row and two
    // faults, and BATTERY FAULT MEMORY with 2 has one title row and one entry.
    const struct
    {
        const char* heading;
        Cells cells;
        std::size_t rows;
    } sections[] = {
        {"SYSTEM OVERVIEW", DiagnosisReportRows::systemOverview(in), 5},
        {"DIAGNOSIS TEST", DiagnosisReportRows::diagnosisTest(in, *sample::pageBundle()), 3},
        {"CONFIGURATION", DiagnosisReportRows::configuration(in, u), 6},
        {"BIKE USAGE", DiagnosisReportRows::bikeUsage(in, u), 5},
        {"TORVEL", DiagnosisReportRows::torvelData(in), 5},
        {"BOTTOM BRACKET", DiagnosisReportRows::bottomBracket(in), 2},
        {"REMOTE", DiagnosisReportRows::remote(in), 1},
        {"LIVE-DATA SNAPSHOT", DiagnosisReportRows::liveData(live, u), 9},
        {"FAULT MEMORY", DiagnosisReportRows::faultMemory(in), 3},
        {"BATTERY FAULT MEMORY", DiagnosisReportRows::batteryFaultMemory(in, AuthRoles::BASIC), 2},
    };
    for (const auto& s : sections) {
        SCOPED_TRACE(s.heading);
        const Cell& heading = s.cells.front();
        EXPECT_EQ(heading.text, QString::fromLatin1(s.heading));
        EXPECT_EQ(heading.span, 16);
        EXPECT_EQ(heading.font, Cell::Font::Heading);
        // The first two numbers of Sides are top and bottom, so the heading has 15 above and 10
        // below, and its border is a line of 1 at the bottom.
        EXPECT_EQ(heading.padding, (Sides{15, 10, 2, 2}));
        EXPECT_EQ(heading.border, (Sides{0, 1, 0, 0}));
        const auto rows = rowsAfterHeading(s.cells);
        ASSERT_EQ(rows.size(), s.rows);
        // Only the first row after the heading has the larger top inset.
        for (std::size_t r = 0; r < rows.size(); ++r) {
            for (const Cell& c : rows[r]) {
                // A cell with a bottom border is a column title, as in the fault memory, and has
                // insets of its own, so the rule for ordinary rows is not applied to it.
                if (c.border.bottom == 0) {
                    EXPECT_EQ(c.padding.top, r == 0 ? 8 : 2) << c.text.toStdString();
                }
            }
        }
    }
}

TEST_F(DiagnosisReportRowsTest, TitleLinesAndRoleTexts)
{
    // Two roles lose their prefix, VELKO_SUPERUSER and VELKO_SERVICE. VELKO_PRODUCTION and
    // OEM_PRODUCTION keep theirs, so cutting off the prefix in general would break the last
    // entries.
    const struct
    {
        AuthRoles role;
        const char* text;
    } roles[] = {{AuthRoles::VELKO_SUPERUSER, "SUPERUSER"},
                 {AuthRoles::VELKO_SERVICE, "SERVICE"},
                 {AuthRoles::BASIC, "BASIC"},
                 {AuthRoles::DEALER, "DEALER"},
                 {AuthRoles::OEM, "OEM"},
                 {AuthRoles::OEM_PRODUCTION, "OEM_PRODUCTION"},
                 {AuthRoles::VELKO_PRODUCTION, "VELKO_PRODUCTION"}};
    // The role stands in the second nested line. The current time is good enough here because the
    // date line is not compared.
    for (const auto& r : roles)
        EXPECT_EQ(
            DiagnosisReportRows::title(r.role, QDateTime::currentDateTime(), QStringLiteral("1.2.3"))[0].nested[1].text,
            QStringLiteral("Generated by ") + QString::fromLatin1(r.text));

    // The time uses a 12-hour clock with two digits and the date puts the day first. Half past
    // midnight is the edge case: 00:30 must become 12:30 AM, not 00:30 AM.
    const struct
    {
        QDateTime at;
        const char* line;
    } times[] = {{QDateTime(QDate(2024, 3, 5), QTime(0, 30)), "05/03/2024 , 12:30 AM"},
                 {QDateTime(QDate(2024, 3, 5), QTime(13, 5)), "05/03/2024 , 01:05 PM"}};
    for (const auto& t : times) {
        const Cells title = DiagnosisReportRows::title(AuthRoles::BASIC, t.at, QStringLiteral("1.2.3"));
        // The title is one cell over all 16 columns with its four lines nested inside: report
        // name, role, time and program version.
        ASSERT_EQ(title.size(), 1u);
        EXPECT_EQ(title[0].span, 16);
        EXPECT_EQ(title[0].padding, (Sides{2, 2, 0, 2}));
        ASSERT_EQ(title[0].nested.size(), 4u);
        EXPECT_EQ(title[0].nested[0].text, QStringLiteral("VELKO BRENNA DIAGNOSIS REPORT"));
        EXPECT_EQ(title[0].nested[0].font, Cell::Font::Title);
        EXPECT_EQ(title[0].nested[2].text, QString::fromLatin1(t.line));
        EXPECT_EQ(title[0].nested[3].text, QStringLiteral("VELKO Gantrel Software - Version 1.2.3"));
        for (const Cell& line : title[0].nested)
            EXPECT_EQ(line.padding, (Sides{2, 5, 2, 2}));
    }
}

// Whether the comment section appears is decided in reportCells, so this test needs a report
// object, while the wording of the section is checked on userComment itself.
TEST_F(DiagnosisReportRowsTest, CommentSectionOnlyForAVisibleCommentAndOnOneLine)
{
    DiagnosisReportPDFFile report(std::make_shared<Settings>(QStringLiteral("x")));
    const auto live = sample::fullLiveData();
    // Reduces the whole report to its headings by their font, which gives the order of the
    // sections without depending on their content.
    auto headings = [&](const std::optional<QString>& comment) {
        QStringList out;
        for (const Cell& c : report.reportCells(comment, in, live, sample::pageBundle()))
            if (c.font == Cell::Font::Heading)
                out << c.text;
        return out;
    };
    const QStringList order{"SYSTEM OVERVIEW", "DIAGNOSIS TEST",      "CONFIGURATION", "BIKE USAGE",
                            "TORVEL",          "BOTTOM BRACKET",      "REMOTE",        "LIVE-DATA SNAPSHOT",
                            "FAULT MEMORY",    "BATTERY FAULT MEMORY"};
    // No comment, an empty one and one made of blanks, a line break and a tab are treated alike:
    // the heading is left out too, and the list starts with SYSTEM OVERVIEW.
    for (const std::optional<QString>& blank : {std::optional<QString>(), std::optional<QString>(QString()),
                                                std::optional<QString>(QStringLiteral("  \n\t "))})
        EXPECT_EQ(headings(blank), order);
    // One visible character is enough, and the comment then comes before the other sections.
    EXPECT_EQ(headings(QStringLiteral("x")), QStringList{"USER COMMENT"} + order);

    const Cells comment = DiagnosisReportRows::userComment(QStringLiteral("first\nsecond"));
    // A heading and one text cell. The line break becomes a blank, so the comment stays a single
    // line of text.
    ASSERT_EQ(comment.size(), 2u);
    EXPECT_EQ(comment[1].text, QStringLiteral("first second"));
    EXPECT_EQ(comment[1].padding, (Sides{10, 10, 5, 2}));
}

TEST_F(DiagnosisReportRowsTest, UnitLabelsFollowTheirOwnSystems)
{
    // Distance and speed labels follow the distance system and the degree sign follows the
    // temperature system. The mixed cases would fail if one setting controlled both.
    const struct
    {
        US distance, temperature;
        const char *km, *speed, *temp;
    } cases[] = {{US::METRIC, US::METRIC, "km", "km/h", "°C"},
                 {US::IMPERIAL, US::METRIC, "Miles", "miles/h", "°C"},
                 {US::METRIC, US::IMPERIAL, "km", "km/h", "°F"}};
    for (const auto& c : cases) {
        const auto u = units(c.distance, c.temperature);
        EXPECT_EQ(u.getDistanceUnitsString(), QString::fromUtf8(c.km));
        EXPECT_EQ(u.getSpeedUnitsString(), QString::fromUtf8(c.speed));
        EXPECT_EQ(u.getTemperatureUnitsString(), QString::fromUtf8(c.temp));
    }
    // This bundle knows the kilometre label alone. Building Units from it works, and the error
    // comes when the speed label is asked for.
    const DiagnosisReportRows::Units missing{MessageBundle::parse("units.km=km\n"), US::METRIC, US::METRIC};
    EXPECT_THROW(missing.getSpeedUnitsString(), DiagnosisReportError);
}

TEST_F(DiagnosisReportRowsTest, SystemOverviewTextsAndNumberForms)
{
    // After the heading the cells run in rows of four, one column for each module: names from 1,
    // types from 5, serial numbers from 9, firmware from 13 and hardware from 17.
    const Cells c = DiagnosisReportRows::systemOverview(in);
    const QStringList t = texts(c);
    EXPECT_EQ(t.mid(1, 4), (QStringList{"Torvel", "Bottom bracket", "Remote", "Battery pack"}));
    EXPECT_EQ(t[5], QStringLiteral("Type:  BRENNA ARVION"));
    // The number of blanks after the colon differs from cell to cell and is part of the expected
    // text. In the PDF the difference is lost, because pdftotext reads two blanks as one.
    EXPECT_EQ(t.mid(9, 2), (QStringList{"S/N: 0000012345", "S/N:  0000012345"}));
    EXPECT_EQ(t.mid(13, 3), (QStringList{"FW Version:  2.20", "FW Version:  1.50", "FW Version:  2.10"}));
    // The first column has no hardware version. Its cell at 17 holds blanks, so that the three
    // versions after it stay under their own modules.
    EXPECT_EQ(c[17].font, Cell::Font::Default);
    EXPECT_EQ(c[17].text, QStringLiteral("  "));
    EXPECT_EQ(t.mid(18, 3), (QStringList{"HW Version: 2.00", "HW Version:  7.00", "HW Version:  B7"}));
    EXPECT_EQ(c[18].padding, (Sides{2, 3, 2, 2}));

    // The same value of 2.10 now has a decimal comma, which shows that the number follows the
    // default locale. TearDown restores the locale.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(texts(DiagnosisReportRows::systemOverview(in))[15], QStringLiteral("FW Version:  2,10"));

    // Serial numbers are filled with zeros to ten characters, and a minus sign counts as one of
    // them: -5 gets nine digits. A number of eleven digits is longer than that and is not cut.
    EXPECT_EQ(DiagnosisReportRows::serialText(-5), QStringLiteral("-000000005"));
    EXPECT_EQ(DiagnosisReportRows::serialText(12345678901), QStringLiteral("12345678901"));

    // An absent value appears as "null" in some cells and as "NA" in others. The battery's
    // hardware version and the bike name belong to the first group, the entries of the table below
    // to the second.
    auto noBatteryText = in;
    noBatteryText.systemInfo.batteryHardwareVersion.reset();
    EXPECT_EQ(texts(DiagnosisReportRows::systemOverview(noBatteryText))[20], QStringLiteral("HW Version:  null"));
    auto noRemoteName = in;
    noRemoteName.remoteOem.bikeName.reset();
    EXPECT_EQ(DiagnosisReportRows::remote(noRemoteName)[1].text, QStringLiteral("Bike Name: null"));
    // A value the unit has not sent shows as NA; the rest of the section stays.
    const struct
    {
        void (*clear)(DiagnosisReportInputs&);
        const char* shown;
    } missing[] = {
        {+[](DiagnosisReportInputs& i) { i.production.torvelSerialNumber.reset(); }, "S/N: NA"},
        {+[](DiagnosisReportInputs& i) { i.systemInfo.remoteSoftwareVersion.reset(); }, "FW Version:  NA"},
        {+[](DiagnosisReportInputs& i) { i.systemInfo.bottomBracketHardwareVersion.reset(); }, "HW Version: NA"},
        {+[](DiagnosisReportInputs& i) { i.systemInfo.batteryVersion.reset(); }, "Type:  NA"}};
    for (const auto& m : missing) {
        auto partial = in;
        m.clear(partial);
        const QStringList shown = texts(DiagnosisReportRows::systemOverview(partial));
        EXPECT_TRUE(shown.contains(QString::fromLatin1(m.shown))) << m.shown;
        // A missing value must not remove its cell. One cell less would move the cells after it
        // under the wrong module.
        EXPECT_EQ(shown.size(), texts(DiagnosisReportRows::systemOverview(in)).size());
    }
}

TEST_F(DiagnosisReportRowsTest, ConfigurationLayoutsBySoftwareVersion)
{
    // The software version decides what is shown. At 2.2 the stored reactivity appears, while at
    // 2.11 it reads FNC. At 2.11 the stored wheel adjustment appears, while at 2.09 it reads 0.0.
    // At 1.09 the mode rows are gone and 16 cells remain.
    const struct
    {
        double software;
        std::size_t cells;
        const char* adjustment;
        const char* reactivity; // of the AUVEL row, empty when there are no mode rows
    } cases[] = {{2.2, 25, "Wheel Length Adjustment: 1.5 %", "AUVEL Reactivity: 40 %"},
                 {2.11, 25, "Wheel Length Adjustment: 1.5 %", "AUVEL Reactivity:  FNC"},
                 {2.09, 25, "Wheel Length Adjustment: 0.0 %", "AUVEL Reactivity:  FNC"},
                 {1.09, 16, "Wheel Length Adjustment: 0.0 %", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.software);
        auto i = in;
        // The inputs carry the version twice, in the system information and in the status, and
        // both are kept equal here.
        i.systemInfo.torvelSoftwareVersion = c.software;
        i.statusSoftwareVersion = c.software;
        const Cells cells = DiagnosisReportRows::configuration(i, units());
        EXPECT_EQ(cells.size(), c.cells);
        EXPECT_EQ(textStarting(cells, "Wheel Length Adjustment: "), QString::fromLatin1(c.adjustment));
        // An empty expectation stands for a layout without mode rows. Searching for the cell there
        // would itself record a failure.
        if (*c.reactivity) {
            EXPECT_EQ(textStarting(cells, "AUVEL Reactivity: "), QString::fromLatin1(c.reactivity));
        }
    }

    auto old = in;
    // Here the version in the system information alone changes, and the short layout already
    // follows from it.
    old.systemInfo.torvelSoftwareVersion = 1.09;
    const Cells cells = DiagnosisReportRows::configuration(old, units());
    EXPECT_EQ(textStarting(cells, "Max Watts L1: "), QStringLiteral("Max Watts L1: 50"));
    EXPECT_EQ(textStarting(cells, "Max Watts L2: "), QStringLiteral("Max Watts L2: 75 %"));
    EXPECT_EQ(cells[13].text, QStringLiteral("Max Watts L3: 100 %"));
    EXPECT_EQ(cells[14].text, QStringLiteral("Inverse Remote: YES"));
    // The last cell is an empty one over 8 columns without a border. It completes the row that the
    // remote's direction begins.
    EXPECT_EQ(cells[15].span, 8);
    EXPECT_TRUE(cells[15].text.isEmpty());
    EXPECT_EQ(cells[15].border, (Sides{0, 0, 0, 0}));
    // The short layout has no insets in any cell after the heading, unlike the layout with mode
    // rows.
    for (std::size_t k = 1; k < cells.size(); ++k)
        EXPECT_EQ(cells[k].padding, Sides{});
}

TEST_F(DiagnosisReportRowsTest, ConfigurationHighlightsOnlyAValidDefaultLevel)
{
    // Levels 1, 2 and 3 choose AUVEL, MERREN and BRAXO. The values on both sides of that range, 0
    // and 4, and an absent level must leave the rows without colour.
    const struct
    {
        std::optional<std::int32_t> level;
        const char* highlighted; // mode name, empty for none
    } cases[] = {{1, "AUVEL"}, {2, "MERREN"}, {3, "BRAXO"}, {0, ""}, {4, ""}, {std::nullopt, ""}};
    for (const auto& c : cases) {
        auto i = in;
        i.configuration.defaultSupportLevel = c.level;
        const Cells cells = DiagnosisReportRows::configuration(i, units());
        // Fatal, because the loop below reads the cells 13 to 24 by index.
        ASSERT_EQ(cells.size(), 25u);
        for (std::size_t k = 13; k < 25; ++k) {
            // The check for an empty name has to come first: every text starts with an empty
            // prefix, so otherwise all twelve cells would be expected in colour. QColor() is the
            // invalid colour and means no background.
            const bool inRow = *c.highlighted && cells[k].text.startsWith(QString::fromLatin1(c.highlighted));
            EXPECT_EQ(cells[k].background, inRow ? DiagnosisReportRows::HIGHLIGHT : QColor())
                << cells[k].text.toStdString();
        }
    }
    const Cells cells = DiagnosisReportRows::configuration(in, units());
    // The bottom inset is not the same in all mode rows: MaxPower has 6 for AUVEL and MERREN but 2
    // for BRAXO, whose Support Relation has 6. A common value for the rows would fail here.
    EXPECT_EQ(cellStarting(cells, "AUVEL MaxPower: ").padding.bottom, 6);
    EXPECT_EQ(cellStarting(cells, "MERREN MaxPower: ").padding.bottom, 6);
    EXPECT_EQ(cellStarting(cells, "BRAXO MaxPower: ").padding.bottom, 2);
    EXPECT_EQ(cellStarting(cells, "BRAXO Support Relation: ").padding.bottom, 6);
    EXPECT_EQ(textStarting(cells, "AUVEL MaxPower: "), QStringLiteral("AUVEL MaxPower: 100 W"));
}

TEST_F(DiagnosisReportRowsTest, ConfigurationValueForms)
{
    // Each row varies several fields at once. Speed 694 times 0.036 is 24.98 and rounds to 25
    // km/h, or 16 in miles. Direction 1 gives YES, while 0 and 2 give NO. An absent battery flag
    // reads NA, but an absent speed reads null and keeps its unit.
    const struct
    {
        US distance;
        std::optional<std::int32_t> speed, direction;
        std::optional<bool> battery;
        ArvionModule::MODULE remote;
        const char *speedText, *inverse, *batteryText, *touch;
    } cases[] = {
        {US::METRIC, 694, 1, true, ArvionModule::MODULE::REMOTEKZ, "Max Speed: 25 km/h", "Inverse Remote: YES",
         "Battery Enabled: YES", "Touch sensitivity: 50% (1234)"},
        {US::IMPERIAL, 694, 0, std::nullopt, ArvionModule::MODULE::REMOTEK, "Max Speed: 16 miles/h",
         "Inverse Remote: NO", "Battery Enabled: NA", " "},
        {US::METRIC, std::nullopt, 2, false, ArvionModule::MODULE::REMOTETZ, "Max Speed: null km/h",
         "Inverse Remote: NO", "Battery Enabled: NO", "Touch sensitivity: 50% (1234)"},
    };
    for (const auto& c : cases) {
        auto i = in;
        i.configuration.maxBikeSpeed = c.speed;
        i.configuration.remoteDirection = c.direction;
        i.configuration.batteryModeEnabled = c.battery;
        i.systemInfo.remoteVersion = c.remote;
        const Cells cells = DiagnosisReportRows::configuration(i, units(c.distance));
        EXPECT_EQ(textStarting(cells, "Max Speed: "), QString::fromLatin1(c.speedText));
        EXPECT_EQ(textStarting(cells, "Inverse Remote: "), QString::fromLatin1(c.inverse));
        EXPECT_EQ(textStarting(cells, "Battery Enabled: "), QString::fromLatin1(c.batteryText));
        // Read by position, since with REMOTEK the cell holds a single blank and has no text to
        // search for. With REMOTEKZ and REMOTETZ it shows the touch sensitivity.
        EXPECT_EQ(cells[11].text, QString::fromLatin1(c.touch));
    }
}

TEST_F(DiagnosisReportRowsTest, DiagnosisTestRows)
{
    const auto page = sample::pageBundle();
    // The cells come in pairs: the source with its name, then for each fault its severity and its
    // description.
    EXPECT_EQ(texts(DiagnosisReportRows::diagnosisTest(in, *page)).mid(1),
              (QStringList{"Source", "Torvel", "Hard Fault", "1 - Overtemperature Powerboard", "Soft Fault",
                           "2 - Overtemperature Controller"}));

    auto none = in;
    // An empty list means that the test ran and found nothing, while an absent list, tried further
    // down, means that there is no result and gives "no data". The two must not be merged.
    none.diagnosisFaults = QList<DiagnosisReportInputs::DiagnosisFault>{};
    EXPECT_EQ(texts(DiagnosisReportRows::diagnosisTest(none, *page)).mid(1),
              (QStringList{"Source", "No issues detected"}));
    // The sentence for an empty result comes from the page's bundle, so a bundle without it makes
    // the section fail instead of leaving the cell blank.
    EXPECT_THROW(DiagnosisReportRows::diagnosisTest(none, *MessageBundle::parse("units.km=km\n")), DiagnosisReportError);

    auto never = in;
    never.diagnosisFaults.reset();
    EXPECT_EQ(texts(DiagnosisReportRows::diagnosisTest(never, *page)).mid(1), (QStringList{"Source", "no data"}));

    auto oddSeverity = in;
    // The severity of this entry is neither a hard nor a soft fault. Its cell stays empty, but the
    // row remains, which makes five cells: heading, source pair and fault pair.
    oddSeverity.diagnosisFaults = QList<DiagnosisReportInputs::DiagnosisFault>{{0, 1}};
    const Cells cells = DiagnosisReportRows::diagnosisTest(oddSeverity, *page);
    ASSERT_EQ(cells.size(), 5u);
    EXPECT_TRUE(cells[3].text.isEmpty());
    // The first row under the heading has 8 above, and the row after it has 2.
    EXPECT_EQ(cells[1].padding, (Sides{8, 3, 2, 2}));
    EXPECT_EQ(cells[3].padding, (Sides{2, 3, 2, 2}));
    EXPECT_EQ(cells[3].span, 8);
}

TEST_F(DiagnosisReportRowsTest, BatteryRowsByRoleAndDates)
{
    // Makes n entries whose type text carries their own number, F1 to Fn, so the first and last
    // cells show which entries were kept.
    auto rows = [](int n) {
        QList<gantrel::arvion::torvel::properties::BMSErrorRowPerFlag> out;
        for (int k = 1; k <= n; ++k)
            out.push_back({k, QStringLiteral("05/03/2021"), QStringLiteral("10:00:00"), QStringLiteral("F%1").arg(k)});
        return out;
    };
    // The role limits how many entries appear, and the newest positions at the end are kept. BASIC
    // sees the last 10, so of 25 the first shown is 16. OEM sees the last 60, so of 200 it is 141.
    // The other roles here see the whole list.
    const struct
    {
        AuthRoles role;
        int stored, first, shown;
    } cases[] = {{AuthRoles::BASIC, 25, 16, 10},
                 {AuthRoles::DEALER, 25, 1, 25},
                 {AuthRoles::VELKO_SUPERUSER, 200, 1, 200},
                 {AuthRoles::OEM, 200, 141, 60},
                 {AuthRoles::VELKO_PRODUCTION, 70, 1, 70},
                 {AuthRoles::BASIC, 0, 0, 0}};
    for (const auto& c : cases) {
        auto i = in;
        i.batteryRows = rows(c.stored);
        const Cells cells = DiagnosisReportRows::batteryFaultMemory(i, c.role);
        // Four cells come before the data, the heading and three column titles, and each entry
        // adds three more.
        ASSERT_EQ(cells.size(), 4u + 3u * static_cast<std::size_t>(c.shown));
        EXPECT_EQ(texts(cells).mid(1, 3), (QStringList{"Date", "Time", "Type"}));
        // Without entries there is no cell at index 6, the type of the first entry. For the empty
        // list the size and the titles are all there is to check.
        if (c.shown > 0) {
            EXPECT_EQ(cells[6].text, QStringLiteral("F%1").arg(c.first));
            EXPECT_EQ(cells.back().text, QStringLiteral("F%1").arg(c.stored));
        }
    }

    // Stored as day, month and year, shown with the year first. A day beyond the end of its month
    // is drawn back to the last one, so 31/04/2022 becomes 30 April. A date with day and month
    // zero becomes a dash.
    const struct
    {
        const char *stored, *shown;
    } dates[] = {
        {"05/03/2021", "2021-03-05"}, {"00/00/2000", "-"}, {"31/04/2022", "2022-04-30"}, {"31/02/2021", "2021-02-28"}};
    for (const auto& d : dates) {
        auto i = in;
        i.batteryRows = {{1, QString::fromLatin1(d.stored), QStringLiteral("10:11:12"), QStringLiteral("BusI2C")}};
        const Cells cells = DiagnosisReportRows::batteryFaultMemory(i, AuthRoles::BASIC);
        EXPECT_EQ(texts(cells).mid(4), (QStringList{QString::fromLatin1(d.shown), "10:11:12", "BusI2C"}));
        // The date takes 6 columns and the type 4, which leaves 6 of the 16 for the time.
        EXPECT_EQ(cells[4].span, 6);
        EXPECT_EQ(cells[6].span, 4);
    }
}

TEST_F(DiagnosisReportRowsTest, FaultMemoryRows)
{
    // A reading of -91 from the gearbox or from the chip marks a fault without a snapshot. Either
    // one alone is enough, so each gets its own entry.
    auto noSnapshot = sample::fault(3, 1);
    noSnapshot.temperatureGearbox = -91;
    auto noChip = sample::fault(4, 2);
    noChip.temperatureChip = -91;
    // Collects values that look empty but are not. Zero in date, time and speed is printed as
    // zeros, and negative readings are kept: a torque of -15 becomes -1.5. Just the charge of 165
    // turns into a dash. Type 0 has no name, so its first cell is empty.
    auto noCharge = sample::fault(5, 0);
    noCharge.batterySoc = 165;
    noCharge.date = 0;
    noCharge.time = 0;
    noCharge.temperatureChip = -5;
    noCharge.torquePedals = -15;
    noCharge.bikeSpeed = 0;
    in.faultMemory = {sample::fault(1, 1), noSnapshot, noChip, noCharge};
    const Cells cells = DiagnosisReportRows::faultMemory(in);
    const auto rows = rowsAfterHeading(cells);
    // One row of column titles and the four faults.
    ASSERT_EQ(rows.size(), 5u);
    QStringList header;
    for (const Cell& c : rows[0])
        header << c.text;
    EXPECT_EQ(header, (QStringList{"Type", "Date", "Time", "Temp    Chip", "Temp      GB", "Power     mV",
                                   "Logic     mV", "SOC %", "Total   kms", "Torque Pedals", "Motor   mNm",
                                   "Motor   RPM", "Pedals   RPM", "Speed   km/h", "Support   level"}));
    // The titles share a thin grey line below. The one for the logic voltage has insets of its
    // own, 10 above and 2 below instead of 8 and 10.
    for (const Cell& c : rows[0]) {
        EXPECT_EQ(c.border, (Sides{0, 0.05, 0, 0}));
        EXPECT_EQ(c.borderColor, QColor(220, 220, 220));
        EXPECT_EQ(c.padding, c.text == QLatin1String("Logic     mV") ? (Sides{10, 2, 2, 2}) : (Sides{8, 10, 2, 2}));
    }
    auto rowTexts = [&](std::size_t r) {
        QStringList out;
        for (const Cell& c : rows[r])
            out << c.text;
        return out;
    };
    EXPECT_EQ(rowTexts(1), (QStringList{"1 - Overtemperature Powerboard", "05/03/24", "09:30:05", "41", "35", "36500",
                                        "12100", "80", "1234", "12.3", "1400", "3200", "60.5", "36.0", "2"}));
    // The description stays, and the other 14 columns are dashes.
    EXPECT_EQ(rowTexts(2), QStringList{"1 - Overtemperature Powerboard"} + QStringList(14, QStringLiteral("-")));
    EXPECT_EQ(rowTexts(3).mid(1), QStringList(14, QStringLiteral("-")));
    EXPECT_EQ(rowTexts(4), (QStringList{"", "00/00/00", "00:00:00", "-5", "35", "36500", "12100", "-", "1234", "-1.5",
                                        "1400", "3200", "60.5", "0.0", "2"}));
    // A row has 15 cells for 16 columns, so the description takes two of them and the other cells
    // one each.
    EXPECT_EQ(rows[1][0].span, 2);
    EXPECT_EQ(rows[1][0].padding, (Sides{2, 5, 2, 2}));

    // An empty memory still shows the heading and the 15 column titles, 16 cells together.
    in.faultMemory.clear();
    EXPECT_EQ(DiagnosisReportRows::faultMemory(in).size(), 16u);
}

TEST_F(DiagnosisReportRowsTest, TorvelDataAndBottomBracket)
{
    const Cells t = DiagnosisReportRows::torvelData(in);
    // The heading and five rows of four cells. The checks below go by position, so a cell added in
    // between moves their indexes.
    ASSERT_EQ(t.size(), 21u);
    EXPECT_EQ(t[1].text, QStringLiteral("Motor S/N: 0123456789"));
    // A serial number of zero is a value and is printed as ten zeros. NA is kept for a number that
    // is absent.
    EXPECT_EQ(t[5].text, QStringLiteral("Control Board S/N: 0000000000"));
    EXPECT_EQ(t[6].text, QStringLiteral("Production Date: 01/12/2020"));
    EXPECT_EQ(t[8].text, QStringLiteral("Bike Assembly Date: 05/03/2021"));
    EXPECT_EQ(t[10].text, QStringLiteral("Production Time: 00:00"));
    EXPECT_EQ(t[12].text, QStringLiteral("Bike Assembly Time: 09:05"));
    EXPECT_EQ(t[17].text, QStringLiteral("Power Board Version: 4"));
    // Three empty cells fill the last row after the power board version.
    for (std::size_t k = 18; k < 21; ++k) {
        EXPECT_TRUE(t[k].text.isEmpty());
        EXPECT_EQ(t[k].font, Cell::Font::Default);
    }

    // The bike's serial number and the connector board version read null when absent, while the
    // values in the table below read NA.
    auto partial = in;
    partial.oem.bikeSerialNumber.reset();
    partial.production.connectorBoardVersion.reset();
    const Cells p = DiagnosisReportRows::torvelData(partial);
    EXPECT_EQ(p[7].text, QStringLiteral("Bike S/N: null"));
    EXPECT_EQ(p[2].text, QStringLiteral("Connector Board Version: null"));
    // A date or time is shown whole or not at all. A missing minute turns the entire production
    // time into NA, and a missing year does the same to the assembly date.
    const struct
    {
        void (*clear)(DiagnosisReportInputs&);
        const char* shown;
    } missing[] = {{+[](DiagnosisReportInputs& i) { i.oem.lockerSerialNumber.reset(); }, "Locker S/N: NA"},
                   {+[](DiagnosisReportInputs& i) { i.oem.oemSerialNumber.reset(); }, "OEM S/N: NA"},
                   {+[](DiagnosisReportInputs& i) { i.production.productionMinute.reset(); }, "Production Time: NA"},
                   {+[](DiagnosisReportInputs& i) { i.oem.bikeAssemblyYear.reset(); }, "Bike Assembly Date: NA"}};
    for (const auto& m : missing) {
        auto partial2 = in;
        m.clear(partial2);
        EXPECT_TRUE(texts(DiagnosisReportRows::torvelData(partial2)).contains(QString::fromLatin1(m.shown))) << m.shown;
    }

    EXPECT_EQ(
        texts(DiagnosisReportRows::bottomBracket(in)).mid(1),
        (QStringList{"Production Date: 05/03/2021", "Key S/N: KEY-1", "Bike S/N: BB-BIKE", "Wheel Length: 2150 mm"}));
    auto noOem = in;
    // Emptying the whole record gives null in each of its cells. The wheel length keeps its unit,
    // and the production date is not affected because it comes from another record.
    noOem.bottomBracketOem = {};
    EXPECT_EQ(texts(DiagnosisReportRows::bottomBracket(noOem)).mid(2),
              (QStringList{"Key S/N: null", "Bike S/N: null", "Wheel Length: null mm"}));
    auto noDate = in;
    noDate.bottomBracketProduction.productionMonth.reset();
    EXPECT_EQ(texts(DiagnosisReportRows::bottomBracket(noDate))[1], QStringLiteral("Production Date: NA"));
}

TEST_F(DiagnosisReportRowsTest, BikeUsageInTheUsersUnits)
{
    // Converted values are shown without decimals: 40 °C is 104 °F, and -18 °C is -0.4 °F, which
    // must read 0 and not -0. The last case mixes the systems to show that temperature does not
    // follow distance.
    const struct
    {
        US distance, temperature;
        QStringList expected; // cells 1, 2, 5, 6
    } cases[] = {
        {US::METRIC,
         US::METRIC,
         {"Total Mileage: 100 km", "Max Temp Power B: 40 °C", "Max Temp Control B: -18 °C",
          "Max. Speed with support: 25 km/h"}},
        {US::IMPERIAL,
         US::IMPERIAL,
         {"Total Mileage: 62 Miles", "Max Temp Power B: 104 °F", "Max Temp Control B: 0 °F",
          "Max. Speed with support: 16 miles/h"}},
        {US::METRIC,
         US::IMPERIAL,
         {"Total Mileage: 100 km", "Max Temp Power B: 104 °F", "Max Temp Control B: 0 °F",
          "Max. Speed with support: 25 km/h"}},
    };
    for (const auto& c : cases) {
        const Cells cells = DiagnosisReportRows::bikeUsage(in, units(c.distance, c.temperature));
        ASSERT_EQ(cells.size(), 21u);
        EXPECT_EQ((QStringList{cells[1].text, cells[2].text, cells[5].text, cells[6].text}), c.expected);
    }
    const Cells cells = DiagnosisReportRows::bikeUsage(in, units());
    EXPECT_EQ(cells[3].text, QStringLiteral("Average Power:123 W"));
    // The serial numbers of the bottom brackets stand in the last column, at 4 and 8 and finally
    // at 20. The empty cells 17 to 19 keep the fifth one in that column.
    EXPECT_EQ(cells[4].text, QStringLiteral("S/N BB1: 0001234567"));
    EXPECT_EQ(cells[7].text, QStringLiteral("Total ON Time: 1 h"));
    EXPECT_EQ(cells[8].text, QStringLiteral("S/N BB2: 0000000000"));
    EXPECT_EQ(cells[15].text, QStringLiteral("Total Mileage BB: 80 km"));
    for (std::size_t k = 17; k < 20; ++k)
        EXPECT_TRUE(cells[k].text.isEmpty());
    EXPECT_EQ(cells[20].text, QStringLiteral("S/N BB5: 0000000005"));

    auto i = in;
    // The stored power is in tenths of a watt and loses its decimal toward zero: -15 is -1.5 and
    // shows as -1, where rounding down would give -2.
    i.usage.averagePower = -15;
    // 72000 seconds divided by 3600 are 20 hours.
    i.usage.totalMotorOnTime = 72000;
    i.usage.batteryChargeCycles.reset();
    const Cells other = DiagnosisReportRows::bikeUsage(i, units());
    EXPECT_EQ(other[3].text, QStringLiteral("Average Power:-1 W"));
    EXPECT_EQ(other[7].text, QStringLiteral("Total ON Time: 20 h"));
    EXPECT_EQ(other[11].text, QStringLiteral("Battery Cycles: null"));
    // NA replaces the number alone, so speed and mileage keep their unit. The bottom brackets are
    // counted from 0 in the record, which makes index 4 the one labelled BB5.
    const struct
    {
        void (*clear)(DiagnosisReportInputs&);
        const char* shown;
    } missing[] = {
        {+[](DiagnosisReportInputs& x) { x.usage.maxSpeedUnderCommand.reset(); }, "Max. Speed under command: NA km/h"},
        {+[](DiagnosisReportInputs& x) { x.bottomBracketUsage.totalMileage.reset(); }, "Total Mileage BB: NA km"},
        {+[](DiagnosisReportInputs& x) { x.usage.serialNumberBottomBracket[4].reset(); }, "S/N BB5: NA"}};
    for (const auto& m : missing) {
        auto partial = in;
        m.clear(partial);
        EXPECT_TRUE(texts(DiagnosisReportRows::bikeUsage(partial, units())).contains(QString::fromLatin1(m.shown)))
            << m.shown;
    }
}

TEST_F(DiagnosisReportRowsTest, LiveDataFormsAndAbsentValues)
{
    const auto live = sample::fullLiveData();
    const Cells metric = DiagnosisReportRows::liveData(live, units());
    // The heading and nine rows of four cells.
    ASSERT_EQ(metric.size(), 37u);
    // These positions are multiples of four, so each empty cell closes a row: the third, fifth,
    // sixth and ninth.
    for (std::size_t k : {12u, 20u, 24u, 36u}) {
        EXPECT_TRUE(metric[k].text.isEmpty()) << k;
        EXPECT_EQ(metric[k].font, Cell::Font::Default);
    }
    const QStringList t = texts(metric);
    for (const char* expected :
         {"Temp control board: 40 °C", "Bike speed: 36.0 km/h", "User torque: 12.5 Nm", "User cadence: 60.0 RPM",
          "Battery SOC: 80 %", "Motor set on: YES", "Battery set discharge: ON", "Motor torque: 1500  mNm",
          "Light brightness: 100 %", "Torvel State: Operational", "System active: YES", "Rain mode activated: NO",
          "Battery actual discharge: ON", "Battery Charge State: OFF", "BottomBracket Detected: YES",
          "Remote Detected: NO"})
        EXPECT_TRUE(t.contains(QString::fromUtf8(expected))) << expected;
    const QStringList imperial = texts(DiagnosisReportRows::liveData(live, units(US::IMPERIAL, US::IMPERIAL)));
    EXPECT_TRUE(imperial.contains(QStringLiteral("Temp control board: 104 °F")));
    // 36.0 km/h divided by 1.6 is 22.5. A factor of 0.6214 would give 22.4 and fail here, so
    // changing the conversion changes this text.
    EXPECT_TRUE(imperial.contains(QStringLiteral("Bike speed: 22.5 miles/h")));

    // Takes the other branch of several forms. A charge of 165 becomes a dash but keeps the
    // percent sign, a brightness of 64 out of 255 is 25 %, and a motor value of 1 reads NO. The
    // motor current and the active flag read null when absent, the detection flags NA.
    auto odd = live;
    odd.batterySoc = 165;
    odd.motorOnSet = 1;
    odd.batteryDischargeSetState = 0;
    odd.lightBrightness = 64;
    odd.torvelInternalState = ArvionModule::InternalState::USER_CALIBRATION;
    odd.currentMotor.reset();
    odd.systemActive.reset();
    odd.bottomBracketDetected.reset();
    odd.remoteDetected.reset();
    odd.batteryDetected.reset();
    odd.v12ConnectorBoxDetected.reset();
    const QStringList o = texts(DiagnosisReportRows::liveData(odd, units()));
    for (const char* expected : {"Battery SOC: - %", "Motor set on: NO", "Battery set discharge: OFF",
                                 "Light brightness: 25 %", "Torvel State: USER_CALIBRATION", "Motor current: null mA",
                                 "System active: null", "BottomBracket Detected: NA", "Remote Detected: NA",
                                 "Battery Detected: NA", "12V Connector Box Detected: NA"})
        EXPECT_TRUE(o.contains(QString::fromUtf8(expected))) << expected;

    using Live = gantrel::arvion::torvel::properties::LiveDataValues;
    // These fields read NA when absent; speed and temperature keep the unit behind it. A change
    // that moved one of them to the null form would fail here.
    const struct
    {
        void (*clear)(Live&);
        const char* shown;
    } missing[] = {{+[](Live& l) { l.bikeSpeed.reset(); }, "Bike speed: NA km/h"},
                   {+[](Live& l) { l.temperatureBattery.reset(); }, "Temp battery: NA °C"},
                   {+[](Live& l) { l.batteryChargeState.reset(); }, "Battery Charge State: NA"},
                   {+[](Live& l) { l.torvelInternalState.reset(); }, "Torvel State: NA"}};
    for (const auto& m : missing) {
        auto partial = live;
        m.clear(partial);
        EXPECT_TRUE(texts(DiagnosisReportRows::liveData(partial, units())).contains(QString::fromUtf8(m.shown)))
            << m.shown;
    }
    // No diagnosis test ran: the section says so.
    EXPECT_EQ(texts(DiagnosisReportRows::liveData(std::nullopt, units())),
              (QStringList{"LIVE-DATA SNAPSHOT", "no data"}));
}

} // namespace
