#pragma once
// The cells of every section of the Brenna diagnosis report (text, span, insets, borders, font,
// background), built from the unit's records apart from the drawing, in the order the report's
// 16-column table takes them. A value the report cannot do without throws DiagnosisReportError.
#include "arvion/torvel/properties/LiveData.h"
#include "core/auth/AuthRoles.h"
#include "core/data/brenna/DiagnosisReportInputs.h"
#include "core/helpers/MessageBundle.h"
#include "core/settings/Settings.h"

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace gantrel::core::data {

class DiagnosisReportRows
{
public:
    static constexpr int kColumns = 16;

    struct Sides
    {
        double top = 2;
        double bottom = 2;
        double left = 2;
        double right = 2;
        bool operator==(const Sides&) const = default;
    };

    struct Cell
    {
        // Text: Regular 7 pt; Heading: Middle 10 pt; Title: Bold 14 pt; Default: Helvetica 12 pt.
        enum class Font { Text, Heading, Title, Default };

        QString text;
        int span = kColumns;
        Font font = Font::Text;
        Sides padding;
        // Border widths; every cell sets its own (none unless given).
        Sides border{0, 0, 0, 0};
        QColor borderColor = Qt::black;
        // Invalid: no background.
        QColor background;
        // The title block: a nested one-column table of these cells in place of the text.
        std::vector<Cell> nested;
        bool operator==(const Cell&) const = default;
    };
    using Cells = std::vector<Cell>;

    static inline const QColor HIGHLIGHT = QColor(236, 239, 241);
    static inline const QColor RULE = QColor(220, 220, 220);

    // The unit labels of the page bundle, for the unit systems of the user's settings.
    struct Units
    {
        helpers::BundlePtr bundle;
        settings::Settings::UNIT_SYSTEM distance = settings::Settings::UNIT_SYSTEM::METRIC;
        settings::Settings::UNIT_SYSTEM temperature = settings::Settings::UNIT_SYSTEM::METRIC;

        // "units.km" / "units.mile"; throws DiagnosisReportError when the key is missing.
        QString getDistanceUnitsString() const;
        // "units.km_h" / "units.mile_h".
        QString getSpeedUnitsString() const;
        // "units.celsius" / "units.fahrenheit".
        QString getTemperatureUnitsString() const;
        std::int32_t distanceOrdinal() const { return distance == settings::Settings::UNIT_SYSTEM::METRIC ? 0 : 1; }
        std::int32_t temperatureOrdinal() const
        {
            return temperature == settings::Settings::UNIT_SYSTEM::METRIC ? 0 : 1;
        }
    };

    // ---- building blocks -------------------------------------------------------------------
    static Cell heading(const QString& title);
    static Cell text(const QString& text, int span);
    static Cell text(const QString& text, int span, Sides padding);
    static Cell filler(int span);
    // No characters in the writer's default font: adds no line height.
    static Cell empty(int span);
    static Cell ruledHeader(const QString& text, int span);
    static Cell ruledValue(const QString& text, int span);

    // ---- texts shared by the sections -------------------------------------------------------
    // "%010d": zero-filled to ten characters, the minus sign first.
    static QString serialText(std::int64_t value);
    // "%.2f" in the default locale, without grouping.
    static QString twoDecimals(double value);
    // "SUPERUSER", "SERVICE", otherwise the role's name.
    static QString roleText(auth::AuthRoles role);
    // How many battery rows the role may see (-1: all).
    static int batteryRowLimit(auth::AuthRoles role);

    // ---- sections, in report order -----------------------------------------------------------
    static Cells title(auth::AuthRoles role, const QDateTime& now, const QString& version);
    // Every line feed becomes one blank.
    static Cells userComment(const QString& comment);
    static Cells systemOverview(const DiagnosisReportInputs& in);
    static Cells diagnosisTest(const DiagnosisReportInputs& in, const helpers::MessageBundle& pageBundle);
    static Cells configuration(const DiagnosisReportInputs& in, const Units& units);
    static Cells bikeUsage(const DiagnosisReportInputs& in, const Units& units);
    static Cells torvelData(const DiagnosisReportInputs& in);
    static Cells bottomBracket(const DiagnosisReportInputs& in);
    static Cells remote(const DiagnosisReportInputs& in);
    static Cells liveData(const std::optional<arvion::torvel::properties::LiveDataValues>& snapshot, const Units& units);
    static Cells faultMemory(const DiagnosisReportInputs& in);
    static Cells batteryFaultMemory(const DiagnosisReportInputs& in, auth::AuthRoles role);
};

} // namespace gantrel::core::data
