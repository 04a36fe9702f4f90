#pragma once
// The text export of a Torvel unit's fault memory: a title line, a rule, 25 column titles and
// one line per fault, comma-separated, LF line ends, in the system's default encoding; a field
// holding a comma, a quote or a line break is quoted as RFC 4180 says.
#include "arvion/torvel/properties/Fault.h"
#include "core/helpers/MessageBundle.h"
#include "core/settings/Settings.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>

namespace gantrel::core::data {

class TorvelCSVDataFile
{
public:
    // The fault type left out when the export is asked to skip it.
    static constexpr std::int32_t kSkippedFaultType = 0x4A;

    TorvelCSVDataFile() = delete;

    // The whole text. Throws DiagnosisReportError when the bundle lacks the speed label.
    static QString exportFaultMemoryCSV(const QList<arvion::torvel::properties::Fault>& faults,
                                        const helpers::MessageBundle& bundle,
                                        settings::Settings::UNIT_SYSTEM distanceUnits, bool skip4A);

    // Builds the text, then writes it through a temporary file renamed into place. Prints
    // "Fault memory exported to: " and the path, or "There was an error exporting the fault
    // memory" on the console; a failure of any kind leaves an existing file as it was. Returns
    // whether the file was written. Settings absent: the application's.
    static bool exportFaultMemoryCSV(const QString& path, const QList<arvion::torvel::properties::Fault>& faults,
                                     const helpers::BundlePtr& bundle, bool skip4A,
                                     std::shared_ptr<const settings::Settings> settings = nullptr);

    // The same for the unit model's fault memory.
    template <typename Unit>
    static bool exportFaultMemoryCSV(const QString& path, Unit& torvel, const helpers::BundlePtr& bundle, bool skip4A)
    {
        return exportFaultMemoryCSV(path, torvel.getFaultMemory().getFaultMemory(), bundle, skip4A);
    }

    // "units.mile_h" unless the distance units are metric, then "units.km_h".
    static QString get_speed_units_string(const helpers::MessageBundle& bundle,
                                          settings::Settings::UNIT_SYSTEM distanceUnits);

    static inline const QString SUCCESS_TEXT = QStringLiteral("Fault memory exported to: ");
    static inline const QString ERROR_TEXT = QStringLiteral("There was an error exporting the fault memory");
};

} // namespace gantrel::core::data
