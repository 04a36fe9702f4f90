#pragma once
// The Quorra configuration file: motor configuration values, the display's control type and
// layout, the three support modes as one profile and the production fields, exported to XML
// and imported again.
//
// The export takes the values the configuration page would write, keyed by parameter name
// (the motor's "WheelCircumferenceOEM", ..., "MaxWattMode1", ..., the display's "ControlType"
// and "ControlMapping"). Integers, reals and booleans come as such; "HubType" as a GearHubType
// constant or its display text, "ControlType" as a Display::ControlType constant or its name
// ("ROAD", ...), "ControlMapping" as its constant name ("FERROW", "URBAN", "NA").

#include "core/helpers/riding_behaviour/quorra/QorCustomizationProfile.h"
#include "utility/OrderedMap.h"
#include "quorra/parameters/Value.h"

#include <QDomElement>
#include <QHash>
#include <QMap>
#include <QString>

#include <cstdint>
#include <memory>
#include <variant>

namespace gantrel::core::data {

class QuorraXMLDataFile
{
public:
    using Profile = std::shared_ptr<const helpers::riding_behaviour::QorCustomizationProfile>;
    // Nothing (the element was absent), an integer, a real, a boolean, a text or the profile.
    using Value = std::variant<std::monostate, std::int64_t, double, bool, QString, Profile>;
    using Values = utility::OrderedMap<QString, Value>;
    using WriterValues = QHash<QString, quorra::parameters::Value>;

    // Import: reads the file. Both maps are empty when the file cannot be read, is not
    // well-formed (or hostile) XML, or a "configuration" element has no valid profile. A number
    // that does not parse throws NumberFormatError.
    explicit QuorraXMLDataFile(const QString& file);
    // Export: writes the file (".xml" appended unless the path ends with it) and reports the
    // outcome on the console; never throws. exported() tells whether the file was written.
    QuorraXMLDataFile(const QString& file, const WriterValues& motor, const WriterValues& display,
                      const QMap<QString, QString>& extra);

    const Values& getConfigurationValues() const { return m_configurationValues; }
    const Values& getExtraValues() const { return m_extraValues; }
    bool exported() const { return m_exported; }

    static QString targetPath(const QString& file);

private:
    void importFile(const QString& file);
    void exportFile(const QString& file, const WriterValues& motor, const WriterValues& display,
                    const QMap<QString, QString>& extra);
    void readConfiguration(const QDomElement& configuration);
    void readExtra(const QDomElement& extra, double version);

    Values m_configurationValues;
    Values m_extraValues;
    bool m_exported = false;
};

} // namespace gantrel::core::data
