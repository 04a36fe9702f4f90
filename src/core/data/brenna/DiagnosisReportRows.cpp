/*
 * Lays out each report section as a flat list of cells for a table of 16 equal columns. The list
 * carries no row marks: cells fill the table from left to right, so the spans of every printed row
 * have to add up to 16, and blank cells pad the rows that have fewer values. The section functions
 * read only their arguments, so their order is up to the caller. Missing unit values become
 * placeholder texts, while a missing label in the page bundle raises DiagnosisReportError and ends
 * the report.
 */
#include "core/data/brenna/DiagnosisReportRows.h"

#include "core/data/brenna/DiagnosisReportError.h"
#include "core/data/ReportTitleRows.h"
#include "core/helpers/brenna/ValueFormatter.h"
#include "core/helpers/riding_behaviour/brenna/CustomizationProfile.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace gantrel::core::data {

using arvion::ArvionModule;
using helpers::ValueFormatter;
using settings::Settings;
using Cell = DiagnosisReportRows::Cell;
using Cells = DiagnosisReportRows::Cells;
using Sides = DiagnosisReportRows::Sides;

namespace {

// Placeholder for absent counts and absent free texts. Values that pass through given() show NA
// instead, and one section can hold both, so changing this text alters only part of the
// placeholders.
const QString kNull = QStringLiteral("null");

// Sides with the given top and bottom insets, 2 pt left and right.
constexpr Sides topBottom(double top, double bottom)
{
    return Sides{top, bottom, 2, 2};
}
// Larger top inset for the row that directly follows a section heading, to set it off from the
// heading's rule.
constexpr Sides kFirstRow = topBottom(8, 2);

const QString kNA = QStringLiteral("NA");

// The text of a value the unit sent, or "NA" when it has not sent it: the report shows what is
// there rather than failing on one missing value.
template <typename T, typename Format>
QString given(const std::optional<T>& value, Format&& format)
{
    // The formatter runs only for a present value, so it needs no handling of absence. Units are
    // appended by the callers afterwards, which is why a missing distance prints as NA followed by
    // the unit label.
    return value ? QString(format(*value)) : kNA;
}

// Presence is what is tested, not the number: a value of 0 prints as 0 and only an absent one as
// null.
QString count(const std::optional<std::int32_t>& value)
{
    return value ? QString::number(*value) : kNull;
}
QString count64(const std::optional<std::int64_t>& value)
{
    return value ? QString::number(*value) : kNull;
}
// Three outcomes: absent gives NA, so a flag the unit has not sent is not mistaken for NO.
QString yesNo(const std::optional<bool>& value)
{
    return value ? (*value ? QStringLiteral("YES") : QStringLiteral("NO")) : QStringLiteral("NA");
}
QString onOff(bool value)
{
    return value ? QStringLiteral("ON") : QStringLiteral("OFF");
}
// Only the low byte counts, so 0x5A and 0x015A both match while 0 and 1 do not. Any other code
// reads as off or no in the callers.
bool isCode5A(std::int32_t value)
{
    return (value & 0xFF) == 0x5A;
}

// A null bundle and an unknown key end the same way, with an exception that names the key; a
// report is not written with a unit label left out.
QString label(const helpers::BundlePtr& bundle, const char* key)
{
    const QString k = QString::fromLatin1(key);
    const auto text = bundle ? bundle->get(k) : std::nullopt;
    if (!text)
        throw DiagnosisReportError("The page bundle has no text for " + k.toStdString());
    return *text;
}

// A version number in hundredths (2.11 -> 211, 2.2 -> 220), so 2.11 and 2.2 compare exactly.
long long hundredths(double version)
{
    // Rounds instead of truncating, because a product such as version times 100 may land just
    // below the whole number and would then lose one and fail a threshold test.
    return std::llround(version * 100.0);
}

// A row of text cells of equal span.
void addRow(Cells& out, const QStringList& texts, int span, Sides padding = Sides{})
{
    // Despite the name, no row is closed here. Twelve texts of span 4 fill three table rows, and a
    // number of texts that does not fill the last row must be completed with blank cells by the
    // caller.
    for (const QString& t : texts)
        out.push_back(DiagnosisReportRows::text(t, span, padding));
}

} // namespace

// ---- units ------------------------------------------------------------------------------------

QString DiagnosisReportRows::Units::getDistanceUnitsString() const
{
    // Any distance setting other than METRIC selects the mile label.
    return label(bundle, distance == Settings::UNIT_SYSTEM::METRIC ? "units.km" : "units.mile");
}

// Speed has no setting of its own and follows the distance system, so kilometres go with km/h and
// miles with miles per hour.
QString DiagnosisReportRows::Units::getSpeedUnitsString() const
{
    return label(bundle, distance == Settings::UNIT_SYSTEM::METRIC ? "units.km_h" : "units.mile_h");
}

// Temperature has its own setting, so a report may combine miles with Celsius.
QString DiagnosisReportRows::Units::getTemperatureUnitsString() const
{
    return label(bundle, temperature == Settings::UNIT_SYSTEM::METRIC ? "units.celsius" : "units.fahrenheit");
}

// ---- building blocks --------------------------------------------------------------------------

Cell DiagnosisReportRows::heading(const QString& title)
{
    // The insets run top, bottom, left, right. The border is a single rule of width 1 below the
    // title, and the span is left at the Cell default.
    Cell c;
    c.text = title;
    c.font = Cell::Font::Heading;
    c.padding = Sides{15, 10, 2, 2};
    c.border = Sides{0, 1, 0, 0};
    return c;
}

Cell DiagnosisReportRows::text(const QString& text, int span)
{
    return DiagnosisReportRows::text(text, span, Sides{});
}

Cell DiagnosisReportRows::text(const QString& text, int span, Sides padding)
{
    Cell c;
    c.text = text;
    c.span = span;
    c.padding = padding;
    return c;
}

// Holds a place in the grid with two blanks instead of an empty text. It uses the Default face,
// which the PDF export maps to its fallback font.
Cell DiagnosisReportRows::filler(int span)
{
    Cell c = text(QStringLiteral("  "), span);
    c.font = Cell::Font::Default;
    return c;
}

// Keeps a grid position without any text. Removing one of these cells would move every later cell
// of the section one place to the left.
Cell DiagnosisReportRows::empty(int span)
{
    Cell c = text(QString(), span);
    c.font = Cell::Font::Default;
    return c;
}

// Carries the same thin rule below as ruledValue, so the fault table's header and entries are
// drawn as one ruled grid; only the insets differ.
Cell DiagnosisReportRows::ruledHeader(const QString& text, int span)
{
    Cell c = DiagnosisReportRows::text(text, span, topBottom(8, 10));
    c.border = Sides{0, 0.05, 0, 0};
    c.borderColor = RULE;
    return c;
}

Cell DiagnosisReportRows::ruledValue(const QString& text, int span)
{
    Cell c = DiagnosisReportRows::text(text, span, topBottom(2, 5));
    c.border = Sides{0, 0.05, 0, 0};
    c.borderColor = RULE;
    return c;
}

// ---- shared texts -----------------------------------------------------------------------------

QString DiagnosisReportRows::serialText(std::int64_t value)
{
    // The text is ten characters wide in both branches: 42 becomes 0000000042 and -42 becomes
    // -000000042, with the sign taking one of the ten places. Longer numbers are not cut.
    if (value < 0) {
        // The magnitude of the smallest value does not fit; its digits are those of -(v + 1) + 1.
        const QString digits = QString::number(static_cast<quint64>(-(value + 1)) + 1u);
        // Padding is applied to the digits before the sign is put in front; padding the signed
        // text would place zeros before the minus.
        return QLatin1Char('-') + digits.rightJustified(9, QLatin1Char('0'));
    }
    return QString::number(value).rightJustified(10, QLatin1Char('0'));
}

QString DiagnosisReportRows::twoDecimals(double value)
{
    // Uses the application's default locale, so the decimal sign follows it: 2.5 prints as 2.50 or
    // 2,50. Grouping is switched off so that 1234.5 gets no thousands separator.
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(value, 'f', 2);
}

QString DiagnosisReportRows::roleText(auth::AuthRoles role)
{
    // Two roles print a shortened name and the rest use the name from the role table. That name is
    // passed with its length, so it need not end in a zero byte.
    switch (role) {
    case auth::AuthRoles::VELKO_SUPERUSER:
        return QStringLiteral("SUPERUSER");
    case auth::AuthRoles::VELKO_SERVICE:
        return QStringLiteral("SERVICE");
    default: {
        const auto name = auth::row(role).name;
        return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
    }
    }
}

// The number of newest battery entries a role gets to see. A result of -1 means no limit and must
// be tested before it is used as a count; roles not named here get 60.
int DiagnosisReportRows::batteryRowLimit(auth::AuthRoles role)
{
    switch (role) {
    case auth::AuthRoles::BASIC:
        return 10;
    case auth::AuthRoles::VELKO_PRODUCTION:
    case auth::AuthRoles::VELKO_SUPERUSER:
        return -1;
    default:
        return 60;
    }
}

// ---- title and comment ------------------------------------------------------------------------

Cells DiagnosisReportRows::title(auth::AuthRoles role, const QDateTime& now, const QString& version)
{
    // Span 1 fits the one-column table that the export builds for nested cells; it is not a span
    // in the 16-column grid.
    auto line = [](const QString& t, Cell::Font font) {
        Cell c = text(t, 1, topBottom(2, 5));
        c.font = font;
        return c;
    };
    Cell block;
    // The four lines travel inside one outer cell, so the title block stays a single cell of the
    // report table and the lines stack inside it.
    block.padding = Sides{2, 2, 0, 2};
    block.nested = {line(QStringLiteral("VELKO BRENNA DIAGNOSIS REPORT"), Cell::Font::Title),
                    line(QStringLiteral("Generated by ") + roleText(role), Cell::Font::Text),
                    line(ReportTitleRows::titleDate(now), Cell::Font::Text),
                    line(ReportTitleRows::versionLine(version), Cell::Font::Text)};
    return {block};
}

Cells DiagnosisReportRows::userComment(const QString& comment)
{
    // The comment takes the full width of the table. The caller leaves this section out when the
    // comment is blank, so no check is made here.
    return {heading(QStringLiteral("USER COMMENT")),
            text(ReportTitleRows::commentText(comment), kColumns, Sides{10, 10, 5, 2})};
}

// ---- system overview and remote ---------------------------------------------------------------

Cells DiagnosisReportRows::systemOverview(const DiagnosisReportInputs& in)
{
    const auto& s = in.systemInfo;
    Cells out{heading(QStringLiteral("SYSTEM OVERVIEW"))};
    // Four columns of span 4, one for each component. Every row below keeps the order Torvel,
    // bottom bracket, remote, battery, so a value's position tells which component it belongs to.
    addRow(out,
           {QStringLiteral("Torvel"), QStringLiteral("Bottom bracket"), QStringLiteral("Remote"),
            QStringLiteral("Battery pack")},
           4, topBottom(8, 3));
    const Sides row = topBottom(2, 3);
    addRow(out,
           {QStringLiteral("Type:  ") + given(s.torvelVersion, ValueFormatter::formatTorvelType),
            QStringLiteral("Type:  ") + given(s.bottomBracketVersion, ValueFormatter::formatBottomBracketType),
            QStringLiteral("Type:  ") + given(s.remoteVersion, ValueFormatter::formatRemoteType),
            QStringLiteral("Type:  ") + given(s.batteryVersion, ValueFormatter::formatBatteryType)},
           4, row);
    // The Torvel serial number comes from the production record, the other three from the system
    // information, so one can be absent while the others are shown.
    addRow(out,
           {QStringLiteral("S/N: ") + given(in.production.torvelSerialNumber, serialText),
            QStringLiteral("S/N:  ") + given(s.bottomBracketSerialNumber, serialText),
            QStringLiteral("S/N:  ") + given(s.remoteSerialNumber, serialText),
            QStringLiteral("S/N:  ") + given(s.batterySerialNumber, serialText)},
           4, row);
    addRow(out,
           {QStringLiteral("FW Version:  ") + given(s.torvelSoftwareVersion, twoDecimals),
            QStringLiteral("FW Version:  ") + given(s.bottomBracketSoftwareVersion, twoDecimals),
            QStringLiteral("FW Version:  ") + given(s.remoteSoftwareVersion, twoDecimals),
            QStringLiteral("FW Version:  ") + given(s.batterySoftwareVersion, twoDecimals)},
           4, row);
    // This row has no Torvel entry; the filler keeps the bottom bracket, remote and battery
    // versions under their own columns.
    out.push_back(filler(4));
    addRow(out,
           {QStringLiteral("HW Version: ") + given(s.bottomBracketHardwareVersion, twoDecimals),
            QStringLiteral("HW Version:  ") + given(s.remoteHardwareVersion, twoDecimals),
            QStringLiteral("HW Version:  ") + s.batteryHardwareVersion.value_or(kNull)},
           4, row);
    return out;
}

Cells DiagnosisReportRows::remote(const DiagnosisReportInputs& in)
{
    // An absent bike name prints as null, whereas a name that is present but empty leaves nothing
    // after the label.
    return {heading(QStringLiteral("REMOTE")),
            text(QStringLiteral("Bike Name: ") + in.remoteOem.bikeName.value_or(kNull), kColumns, kFirstRow)};
}

// ---- diagnosis test and battery fault memory --------------------------------------------------

Cells DiagnosisReportRows::diagnosisTest(const DiagnosisReportInputs& in, const helpers::MessageBundle& pageBundle)
{
    Cells out{heading(QStringLiteral("DIAGNOSIS TEST"))};
    const Sides first = topBottom(8, 3);
    // The label takes the left half of the row, and each of the three outcomes below puts its text
    // in the right half: no answer, an answer without faults, or the source of the error.
    out.push_back(text(QStringLiteral("Source"), 8, first));
    if (!in.diagnosisFaults) {
        // The unit never answered a diagnosis request: nothing to show, but no reason to fail.
        out.push_back(text(QStringLiteral("no data"), 8, first));
        return out;
    }
    if (in.diagnosisFaults->isEmpty()) {
        // The text is needed only for a test without faults, so a bundle lacking this key stops
        // the report in that case alone.
        const auto noIssues = pageBundle.get(QStringLiteral("diagnosis.diagnosis_test.no_issues"));
        if (!noIssues)
            throw DiagnosisReportError("The page bundle has no text for diagnosis.diagnosis_test.no_issues");
        out.push_back(text(*noIssues, 8, first));
        return out;
    }
    out.push_back(text(ValueFormatter::formatSourceOfError(in.sourceOfError), 8, first));
    const Sides row = topBottom(2, 3);
    // Each fault adds one row with severity on the left and meaning on the right. An unknown code
    // yields an empty text instead of no cell, because a missing half would shift all later faults
    // across the two columns.
    for (const auto& fault : *in.diagnosisFaults) {
        out.push_back(text(ValueFormatter::formatFaultSeverity(fault.severity).value_or(QString()), 8, row));
        out.push_back(text(ValueFormatter::formatFaultMeaning(fault.faultCode).value_or(QString()), 8, row));
    }
    return out;
}

Cells DiagnosisReportRows::batteryFaultMemory(const DiagnosisReportInputs& in, auth::AuthRoles role)
{
    Cells out{heading(QStringLiteral("BATTERY FAULT MEMORY"))};
    // Spans of 6, 6 and 4 fill the 16 columns, and the entries below must use the same split to
    // stay under their headers.
    out.push_back(text(QStringLiteral("Date"), 6, kFirstRow));
    out.push_back(text(QStringLiteral("Time"), 6, kFirstRow));
    out.push_back(text(QStringLiteral("Type"), 4, kFirstRow));
    const qsizetype size = in.batteryRows.size();
    const int limit = batteryRowLimit(role);
    // The smaller of limit and size keeps the start index from going negative. With 75 rows and a
    // limit of 10, n is 10 and the loop runs from 65 to 74; with 4 rows, n is 4 and it starts at
    // 0.
    const qsizetype n = limit < 0 ? size : std::min<qsizetype>(limit, size);
    // Rows are in arrival order, so starting at size - n drops the oldest ones and prints the rest
    // from older to newer. An empty memory leaves just the header cells.
    for (qsizetype i = size - n; i < size; ++i) {
        const auto& row = in.batteryRows[i];
        // Only the date is formatted here; time and flag are printed as the row holds them.
        out.push_back(text(ValueFormatter::formatLocalDate(row.date), 6));
        out.push_back(text(row.time, 6));
        out.push_back(text(row.flag, 4));
    }
    return out;
}

// ---- configuration ----------------------------------------------------------------------------

Cells DiagnosisReportRows::configuration(const DiagnosisReportInputs& in, const Units& units)
{
    const auto& c = in.configuration;
    // Without the unit's software version the layout of current software is used.
    const double software = in.systemInfo.torvelSoftwareVersion.value_or(in.statusSoftwareVersion);
    // Two versions steer this section. The one chosen above selects the layout, while the status
    // version alone decides on the wheel adjustment and the reactivity values.
    const long long status = hundredths(in.statusSoftwareVersion);
    Cells out{heading(QStringLiteral("CONFIGURATION"))};

    // Below status version 2.11 the text stays at 0.0 % whatever the record holds. From 2.11 on
    // the record counts in tenths of a percent, so 15 prints as 1.5 % and -5 as -0.5 %.
    QString wheelAdjustment = QStringLiteral("0.0 %");
    if (status >= 211)
        wheelAdjustment = c.wheelLengthAdjustment
                              ? QString::number(*c.wheelLengthAdjustment / 10.0, 'f', 1) + QStringLiteral(" %")
                              : kNull + QStringLiteral(" %");
    // The unit label is appended even when the speed is absent, and looking it up throws if the
    // bundle lacks it, so this section depends on the bundle in both layouts.
    const QString speed = (c.maxBikeSpeed ? ValueFormatter::formatMaxSpeed(*c.maxBikeSpeed, units.distanceOrdinal())
                                          : kNull)
                          + QLatin1Char(' ') + units.getSpeedUnitsString();
    // Only the value 1 means inverted; every other value that is present reads as NO.
    const QString inverse = !c.remoteDirection        ? QStringLiteral("NA")
                            : *c.remoteDirection == 1 ? QStringLiteral("YES")
                                                      : QStringLiteral("NO");
    auto watts = [](const std::optional<std::int32_t>& w) {
        return w ? ValueFormatter::formatWattsToPercentage(*w) : kNull;
    };

    // Layout for software below 2.00: version 1.95 gives 195 and lands here, 2.00 gives 200 and
    // does not. It returns early, so the per-mode rows further down are not part of it.
    if (hundredths(software) < 200) {
        addRow(out,
               {QStringLiteral("Shaft Offset: ") + count(c.shaftOffset),
                QStringLiteral("Wheel Length: ") + count(c.wheelDiameter) + QStringLiteral(" mm"),
                QStringLiteral("Wheel Length Adjustment: ") + wheelAdjustment,
                QStringLiteral("Default Support Level: ") + count(c.defaultSupportLevel),
                QStringLiteral("Remote Enabled: ") + yesNo(c.remoteEnabled),
                QStringLiteral("Max Gear Ratio: ") + count(c.bikeMaxGearRatio),
                QStringLiteral("Max Watts L1: ") + watts(c.maxWattsLevel1),
                QStringLiteral("Battery Enabled: ") + yesNo(c.batteryModeEnabled), QStringLiteral("Max Speed: ") + speed,
                QStringLiteral("Max Watts L2: ") + watts(c.maxWattsLevel2) + QStringLiteral(" %"),
                QStringLiteral("Logs Enabled: ") + yesNo(c.logsEnabled),
                QStringLiteral("Max RPM: ") + count(c.maxMotorRpmNoSs),
                QStringLiteral("Max Watts L3: ") + watts(c.maxWattsLevel3) + QStringLiteral(" %"),
                QStringLiteral("Inverse Remote: ") + inverse},
               4);
        // Fourteen cells of span 4 take 56 columns; these 8 complete the fourth row at 64, so the
        // next section starts on a fresh row.
        out.push_back(empty(8));
        return out;
    }

    // An absent remote version compares unequal to REMOTEK, so the touch sensitivity is then still
    // printed.
    const bool remotek = in.systemInfo.remoteVersion == ArvionModule::MODULE::REMOTEK;
    // For a REMOTEK remote the cell is blanked, not dropped, which keeps the eight cells of the
    // group below at two full rows.
    const QString touch = remotek ? QStringLiteral(" ")
                                  : QStringLiteral("Touch sensitivity: ") + count(c.touchSensitivityPercentage)
                                        + QStringLiteral("% (") + count(c.remoteRawTouchSensitivity) + QLatin1Char(')');
    addRow(out,
           {QStringLiteral("Shaft Offset: ") + count(c.shaftOffset),
            QStringLiteral("Wheel Length: ") + count(c.wheelDiameter) + QStringLiteral(" mm"),
            QStringLiteral("Wheel Length Adjustment: ") + wheelAdjustment,
            QStringLiteral("Battery Enabled: ") + yesNo(c.batteryModeEnabled)},
           4, kFirstRow);
    addRow(out,
           {QStringLiteral("Remote Enabled: ") + yesNo(c.remoteEnabled),
            QStringLiteral("Max Gear Ratio: ") + count(c.bikeMaxGearRatio),
            QStringLiteral("Logs Enabled: ") + yesNo(c.logsEnabled), QStringLiteral("Inverse Remote: ") + inverse,
            QStringLiteral("Max Speed: ") + speed,
            QStringLiteral("12V Connector Box Enabled: ") + yesNo(c.v12ConnectorBoxEnabled), touch,
            QStringLiteral("Max RPM: ") + count(c.maxMotorRpmNoSs)},
           4);

    // Status version 2.20 gives 220 and turns reactivity on, 2.11 gives 211 and leaves it off. The
    // same flag goes to the profile and to the text below, so both follow one decision.
    const bool withReactivity = status >= 220;
    // The profile is built from a record object, while the inputs hold only the copied modes. They
    // are loaded into a local record, so the unit's own data is neither read again nor changed.
    arvion::torvel::properties::RidingBehaviourData record;
    record.update(in.ridingBehaviour);
    const helpers::riding_behaviour::CustomizationProfile profile(record, withReactivity);
    using MODE = helpers::riding_behaviour::SupportSetting::MODE;
    // A level outside 1..3 (or none) names no mode, so no row is highlighted.
    const int level = c.defaultSupportLevel.value_or(0);
    // The level column ties each mode to the default support level: level 2 highlights the MERREN
    // row. The order of the entries is also the order of the printed rows.
    const struct
    {
        MODE mode;
        const char* name;
        int level;
    } modes[] = {{MODE::AUVEL, "AUVEL", 1}, {MODE::MERREN, "MERREN", 2}, {MODE::BRAXO, "BRAXO", 3}};
    for (const auto& m : modes) {
        const auto& setting = profile.getSupportSettings()->at(m.mode);
        const QString name = QString::fromLatin1(m.name);
        // Without reactivity support the column shows FNC, so the row keeps its four cells.
        const QString reactivity = withReactivity ? QString::number(setting.getReactivity()) + QStringLiteral(" %")
                                                  : QStringLiteral(" FNC");
        Cells row{
            text(name + QStringLiteral(" MaxPower: ") + QString::number(setting.getMaxPower()) + QStringLiteral(" W"), 4),
            text(name + QStringLiteral(" Support Relation: ") + QString::number(setting.getSupportFactor())
                     + QStringLiteral(" W"),
                 4),
            text(name + QStringLiteral(" Ramp Up: ") + QString::number(setting.getRampUp()) + QStringLiteral(" %"), 4),
            text(name + QStringLiteral(" Reactivity: ") + reactivity, 4)};
        // One cell in each row gets the larger bottom inset: the first for AUVEL and MERREN, the
        // second for BRAXO.
        if (m.mode != MODE::BRAXO)
            row[0].padding.bottom = 6;
        else
            row[1].padding.bottom = 6;
        // All four cells are coloured, so the highlight covers the whole row. This has to happen
        // before the insert, which copies the cells into the section.
        if (m.level == level)
            for (Cell& cell : row)
                cell.background = HIGHLIGHT;
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

// ---- bike usage, Torvel and bottom bracket ----------------------------------------------------

Cells DiagnosisReportRows::bikeUsage(const DiagnosisReportInputs& in, const Units& units)
{
    const auto& u = in.usage;
    // The three unit labels are fetched once, before any cell is made, so a missing label throws
    // even when every usage value is absent.
    const QString distanceLabel = QLatin1Char(' ') + units.getDistanceUnitsString();
    const QString temperatureLabel = QLatin1Char(' ') + units.getTemperatureUnitsString();
    const QString speedLabel = QLatin1Char(' ') + units.getSpeedUnitsString();
    // Converts to the chosen distance unit before printing. The label is added outside given(), so
    // it follows NA as well.
    auto distance = [&](const std::optional<std::int32_t>& v, const char*) {
        return given(v,
                     [&](std::int32_t x) {
                         return QString::number(ValueFormatter::format_distance(x, 0, units.distanceOrdinal()));
                     })
               + distanceLabel;
    };
    auto temperature = [&](const std::optional<std::int32_t>& v, const char*) {
        return given(v,
                     [&](std::int32_t x) {
                         return QString::number(ValueFormatter::format_temperature(x, 0, units.temperatureOrdinal()));
                     })
               + temperatureLabel;
    };
    auto speed = [&](const std::optional<std::int32_t>& v, const char*) {
        return given(v, [&](std::int32_t x) { return ValueFormatter::formatMaxSpeed(x, units.distanceOrdinal()); })
               + speedLabel;
    };
    // Takes a zero-based slot but prints it one-based: serial(0) is labelled BB1 and serial(4)
    // BB5. The index is not checked, so it has to stay within the serial number array.
    auto serial = [&](int i) {
        return QStringLiteral("S/N BB%1: ").arg(i + 1)
               + given(u.serialNumberBottomBracket[static_cast<std::size_t>(i)], serialText);
    };
    Cells out{heading(QStringLiteral("BIKE USAGE"))};
    addRow(out,
           {QStringLiteral("Total Mileage: ") + distance(u.totalMileage, "total_mileage"),
            QStringLiteral("Max Temp Power B: ") + temperature(u.maxTempPowerBoard, "max_temp_power_board"),
            QStringLiteral("Average Power:") + given(u.averagePower, ValueFormatter::formatAveragePower)
                + QStringLiteral(" W"),
            serial(0)},
           4, kFirstRow);
    // Twelve cells make three rows read across, so related values stand four entries apart. Each
    // fourth cell is a bottom bracket serial number, which lines them up in the last column;
    // insert or remove whole rows to keep that.
    addRow(out,
           {QStringLiteral("Max Temp Control B: ") + temperature(u.maxTempControlBoard, "max_temp_control_board"),
            QStringLiteral("Max. Speed with support: ") + speed(u.maxSpeedWithSupport, "max_speed_with_support"),
            QStringLiteral("Total ON Time: ") + given(u.totalMotorOnTime, ValueFormatter::formatMotorOnTimeToh)
                + QStringLiteral(" h"),
            serial(1),
            QStringLiteral("Min. Temp Control B: ") + temperature(u.minTempControlBoard, "min_temp_control_board"),
            QStringLiteral("Max. Speed without support: ") + speed(u.maxSpeedWithoutSupport, "max_speed_without_support"),
            QStringLiteral("Battery Cycles: ") + count(u.batteryChargeCycles), serial(2),
            QStringLiteral("Max Temp Gear Box: ") + temperature(u.maxTempGearbox, "max_temp_gearbox"),
            QStringLiteral("Max. Speed under command: ") + speed(u.maxSpeedUnderCommand, "max_speed_under_command"),
            QStringLiteral("Total Mileage BB: ")
                + distance(in.bottomBracketUsage.totalMileage, "total_mileage of the bottom bracket"),
            serial(3)},
           4);
    // Three blanks push the fifth serial number into the last column, under the other four.
    out.push_back(empty(4));
    out.push_back(empty(4));
    out.push_back(empty(4));
    out.push_back(text(serial(4), 4));
    return out;
}

Cells DiagnosisReportRows::torvelData(const DiagnosisReportInputs& in)
{
    const auto& p = in.production;
    const auto& o = in.oem;
    auto serial = [](const std::optional<std::int64_t>& v, const char*) { return given(v, serialText); };
    // All three parts are needed, and one absent part turns the whole date into NA. Presence is
    // tested, so a part holding 0 still goes to the formatter.
    auto date = [](const std::optional<std::int32_t>& d, const std::optional<std::int32_t>& m,
                   const std::optional<std::int32_t>& y,
                   const char*) { return d && m && y ? ValueFormatter::formatDate(*d, *m, *y) : kNA; };
    // Midnight is a valid time here: hour 0 and minute 0 are both present and get formatted, not
    // replaced by NA.
    auto time = [](const std::optional<std::int32_t>& h, const std::optional<std::int32_t>& m, const char*) {
        return h && m ? ValueFormatter::formatTime(*h, *m) : kNA;
    };
    Cells out{heading(QStringLiteral("TORVEL"))};
    addRow(out,
           {QStringLiteral("Motor S/N: ") + serial(p.motorSerialNumber, "motor_serial_number"),
            QStringLiteral("Connector Board Version: ") + count(p.connectorBoardVersion),
            QStringLiteral("OEM S/N: ") + serial(o.oemSerialNumber, "oem_serial_number"),
            QStringLiteral("Locker S/N: ") + serial(o.lockerSerialNumber, "locker_serial_number")},
           4, kFirstRow);
    // The four columns hold, from left to right, the boards, the production data, the serial
    // numbers of fitted parts and the bike assembly data. The thirteen entries are listed row by
    // row, so each column is spread over every fourth one.
    addRow(out,
           {QStringLiteral("Control Board S/N: ") + serial(p.controlBoardSerialNumber, "control_board_serial_number"),
            QStringLiteral("Production Date: ")
                + date(p.productionDay, p.productionMonth, p.productionYear, "the production date"),
            QStringLiteral("Bike S/N: ") + o.bikeSerialNumber.value_or(kNull),
            QStringLiteral("Bike Assembly Date: ")
                + date(o.bikeAssemblyDay, o.bikeAssemblyMonth, o.bikeAssemblyYear, "the bike assembly date"),
            QStringLiteral("Power Board S/N: ") + serial(p.powerBoardSerialNumber, "power_board_serial_number"),
            QStringLiteral("Production Time: ") + time(p.productionHour, p.productionMinute, "the production time"),
            QStringLiteral("Bottom Bracket S/N: ") + serial(o.bottomBracketSerialNumber, "bottom_bracket_serial_number"),
            QStringLiteral("Bike Assembly Time: ")
                + time(o.bikeAssemblyHour, o.bikeAssemblyMinute, "the bike assembly time"),
            QStringLiteral("Control Board Version: ") + count(p.controlBoardVersion),
            QStringLiteral("Production Facility: ") + count(p.productionFacility),
            QStringLiteral("Remote S/N: ") + serial(o.remoteSerialNumber, "remote_serial_number"),
            QStringLiteral("Bike Assembly Facility: ") + count64(o.bikeAssemblyFacility),
            QStringLiteral("Power Board Version: ") + count(p.powerBoardVersion)},
           4);
    // Thirteen entries leave the last row with one cell of four; these three blanks complete it.
    out.push_back(empty(4));
    out.push_back(empty(4));
    out.push_back(empty(4));
    return out;
}

Cells DiagnosisReportRows::bottomBracket(const DiagnosisReportInputs& in)
{
    const auto& p = in.bottomBracketProduction;
    const auto& o = in.bottomBracketOem;
    Cells out{heading(QStringLiteral("BOTTOM BRACKET"))};
    // Two cells of span 8 make a row here, half the table each. The date follows the same rule as
    // in the Torvel section: one absent part gives NA.
    addRow(out,
           {QStringLiteral("Production Date: ")
                + (p.productionDay && p.productionMonth && p.productionYear
                       ? ValueFormatter::formatDate(*p.productionDay, *p.productionMonth, *p.productionYear)
                       : kNA),
            QStringLiteral("Key S/N: ") + o.keySerialNumber.value_or(kNull)},
           8, kFirstRow);
    addRow(out,
           {QStringLiteral("Bike S/N: ") + o.bikeSerialNumber.value_or(kNull),
            QStringLiteral("Wheel Length: ") + count64(o.wheelLength) + QStringLiteral(" mm")},
           8);
    return out;
}

// ---- live-data snapshot -----------------------------------------------------------------------

Cells DiagnosisReportRows::liveData(const std::optional<arvion::torvel::properties::LiveDataValues>& snapshot,
                                    const Units& units)
{
    if (!snapshot) // no diagnosis test ran: the section says so and the report goes on
        return {heading(QStringLiteral("LIVE-DATA SNAPSHOT")), text(QStringLiteral("no data"), kColumns, kFirstRow)};
    const auto& l = *snapshot;
    const QString temperatureLabel = QLatin1Char(' ') + units.getTemperatureUnitsString();
    const QString speedLabel = QLatin1Char(' ') + units.getSpeedUnitsString();
    // Converts to the chosen temperature unit; an absent reading prints as NA with the unit label
    // still behind it.
    auto temperature = [&](const std::optional<std::int32_t>& v, const char*) {
        return given(v,
                     [&](std::int32_t x) {
                         return QString::number(ValueFormatter::format_temperature(x, 0, units.temperatureOrdinal()));
                     })
               + temperatureLabel;
    };
    // Absent gives null, a low byte of 0x5A gives the yes text and anything else the no text. A
    // plain 1 therefore reads as NO.
    auto flag = [](const std::optional<std::int32_t>& v, const QString& yes, const QString& no) {
        return v ? (isCode5A(*v) ? yes : no) : kNull;
    };
    const QString yes = QStringLiteral("YES"), no = QStringLiteral("NO");
    // A low byte of 0xA5 marks a charge level without a value and prints as a dash. The mask
    // accepts it in both forms, as 165 and as the signed byte -91; other numbers print unchanged.
    const QString socText = given(l.batterySoc, [](std::int32_t soc) {
        return (soc & 0xFF) == 0xA5 ? QStringLiteral("-") : QString::number(soc);
    });
    // For states sent as a code byte. The states passed straight to onOff are true or false
    // already and must not go through this test.
    const auto onOffCode = [](std::int32_t v) { return onOff(isCode5A(v)); };

    Cells out{heading(QStringLiteral("LIVE-DATA SNAPSHOT"))};
    addRow(out,
           {QStringLiteral("Voltage 12V: ") + count(l.voltageLogic) + QStringLiteral(" mV"),
            QStringLiteral("Motor set max. RPMs: ") + count(l.maxRpmMotorSet),
            QStringLiteral("Temp control board: ") + temperature(l.temperatureControlBoard, "temperature_control_board"),
            QStringLiteral("User torque: ") + given(l.torqueUser, ValueFormatter::formatTorque) + QStringLiteral(" Nm")},
           4, kFirstRow);
    // Seven entries and the blank after them make two rows. The blanks in this section each end a
    // group, so a new value can take the place of one without moving the rest.
    addRow(
        out,
        {QStringLiteral("Voltage 36V: ") + count(l.voltagePower) + QStringLiteral(" mV"),
         QStringLiteral("Motor set torque: ") + count(l.torqueMotorSet) + QStringLiteral(" mNm"),
         QStringLiteral("Temp planetary gear: ") + temperature(l.temperatureGearbox, "temperature_gearbox"),
         QStringLiteral("User cadence: ") + given(l.cadenceUser, ValueFormatter::formatCadence) + QStringLiteral(" RPM"),
         QStringLiteral("Battery SOC: ") + socText + QStringLiteral(" %"),
         QStringLiteral("Motor power factor: ") + count(l.powerFactorMotor),
         QStringLiteral("Temp power board: ") + temperature(l.temperaturePowerBoard, "temperature_power_board")},
        4);
    out.push_back(empty(4));
    // The set discharge state and the motor set flag are decoded through the 0x5A test, the first
    // as ON or OFF and the second as YES or NO.
    addRow(out,
           {QStringLiteral("Remaining battery: ") + count(l.batteryRemainingCapacity) + QStringLiteral(" mAh"),
            QStringLiteral("Support level: ") + count(l.supportLevelSet),
            QStringLiteral("Temp battery: ") + temperature(l.temperatureBattery, "temperature_battery"),
            QStringLiteral("Bike speed: ")
                + given(l.bikeSpeed, [&](auto x) { return ValueFormatter::formatSpeed(x, units.distanceOrdinal()); })
                + speedLabel,
            QStringLiteral("Battery set discharge: ") + given(l.batteryDischargeSetState, onOffCode),
            QStringLiteral("Motor set on: ") + flag(l.motorOnSet, yes, no),
            QStringLiteral("Torvel State: ") + given(l.torvelInternalState, ValueFormatter::formatTorvelState)},
           4);
    out.push_back(empty(4));
    // The actual discharge state is a plain boolean, unlike the set state above. Three entries
    // need the one blank that follows to fill their row.
    addRow(out,
           {QStringLiteral("Battery actual discharge: ") + given(l.batteryDischargeState, onOff),
            QStringLiteral("Motor current: ") + count(l.currentMotor) + QStringLiteral(" mA"),
            QStringLiteral("BottomBracket Detected: ") + yesNo(l.bottomBracketDetected)},
           4);
    out.push_back(empty(4));
    // Eleven entries and the closing blank make three rows. Detection flags show NA when absent,
    // but the flags decoded by their code byte show null.
    addRow(out,
           {QStringLiteral("Battery current delivery: ") + count(l.batteryCurrentDelivery) + QStringLiteral(" mA"),
            QStringLiteral("Motor torque: ") + count(l.torqueMotor) + QStringLiteral("  mNm"),
            QStringLiteral("Remote Detected: ") + yesNo(l.remoteDetected),
            QStringLiteral("System active: ") + flag(l.systemActive, yes, no),
            QStringLiteral("Battery Charge State: ") + given(l.batteryChargeState, onOff),
            QStringLiteral("Motor RPMs: ") + count(l.rpmsMotor) + QStringLiteral(" RPM"),
            QStringLiteral("Battery Detected: ") + yesNo(l.batteryDetected),
            QStringLiteral("Light brightness: ")
                + (l.lightBrightness ? ValueFormatter::formatLightBrightnesstoPercentage(*l.lightBrightness) : kNull)
                + QStringLiteral(" %"),
            QStringLiteral("Motor power: ") + count(l.motorOutputPower) + QStringLiteral(" W"),
            QStringLiteral("12V Connector Box Detected: ") + yesNo(l.v12ConnectorBoxDetected),
            QStringLiteral("Rain mode activated: ") + flag(l.rainModeActivated, yes, no)},
           4);
    // Completes the last row, so the fault memory heading starts at the left edge.
    out.push_back(empty(4));
    return out;
}

// ---- fault memory -----------------------------------------------------------------------------

Cells DiagnosisReportRows::faultMemory(const DiagnosisReportInputs& in)
{
    Cells out{heading(QStringLiteral("FAULT MEMORY"))};
    static const char* const headers[] = {"Type",         "Date",          "Time",           "Temp    Chip",
                                          "Temp      GB", "Power     mV",  "Logic     mV",   "SOC %",
                                          "Total   kms",  "Torque Pedals", "Motor   mNm",    "Motor   RPM",
                                          "Pedals   RPM", "Speed   km/h",  "Support   level"};
    // Type spans two columns and the other fourteen headers one each, which gives the 16 columns
    // of the grid.
    for (const char* h : headers) {
        const QString title = QString::fromLatin1(h);
        Cell c = ruledHeader(title, title == QLatin1String("Type") ? 2 : 1);
        // The match is on the exact text with its inner blanks, so rewording this header in the
        // list above also requires a change here, or its special insets are lost.
        if (title == QLatin1String("Logic     mV"))
            c.padding = topBottom(10, 2);
        out.push_back(c);
    }
    // Chip or gearbox temperature 0xA5 marks an entry without recorded values.
    constexpr std::int32_t kNoData = -91;
    for (const auto& f : in.faultMemory) {
        // The type is printed even for an entry without recorded values. An unknown fault type
        // leaves the cell empty but present, which keeps the row at 16 columns.
        out.push_back(ruledValue(ValueFormatter::formatFaultMeaning(f.type).value_or(QString()), 2));
        // As a signed byte, 0xA5 is 165 - 256 = -91, the form the temperatures have here. One of
        // the two readings is enough to mark the entry.
        const bool noData = f.temperatureChip == kNoData || f.temperatureGearbox == kNoData;
        // These fourteen values must stay in the order of the headers after Type, since only the
        // position links them. Speed is formatted with a fixed unit argument under a fixed km/h
        // header, so this table does not follow the user's unit settings. A charge level of 165
        // blanks its own column only.
        const QStringList values{ValueFormatter::formatShortDate(f.date),
                                 ValueFormatter::formatTime(f.time),
                                 QString::number(f.temperatureChip),
                                 QString::number(f.temperatureGearbox),
                                 QString::number(f.voltagePower),
                                 QString::number(f.voltageLogic),
                                 f.batterySoc == 165 ? QStringLiteral("-") : QString::number(f.batterySoc),
                                 QString::number(f.totalKm),
                                 ValueFormatter::formatTorque(f.torquePedals),
                                 QString::number(f.motorRealTorque),
                                 QString::number(f.motorRpm),
                                 ValueFormatter::formatCadence(f.cadencePedals),
                                 ValueFormatter::formatSpeed(f.bikeSpeed, 0),
                                 QString::number(f.supportLevel)};
        // For a marked entry every value becomes a dash, date and time included, so the row still
        // has all its cells.
        for (const QString& v : values)
            out.push_back(ruledValue(noData ? QStringLiteral("-") : v, 1));
    }
    return out;
}

} // namespace gantrel::core::data
