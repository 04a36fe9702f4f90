#pragma once
// The extra configuration of an exported configuration file: the production settings the
// extra-parameter dialog hands over (update source, bike name, facility, key serial number,
// IoT minimum version, two additional fields), each with its "fixed" flag, as text entries.
#include <QMap>
#include <QString>

#include <optional>

namespace gantrel::basic::controllers {

class QorConfigurationExtraEntries
{
public:
    QorConfigurationExtraEntries() = delete;

    struct Inputs
    {
        int updateSource = 0; // 0 optional, 1 online, 2 and above local
        std::optional<QString> bikeName;
        std::optional<QString> oemFieldName1, oemFieldValue1, oemFieldName2, oemFieldValue2;
        bool keySerialNumber = false;
        std::optional<int> productionFacility;
        std::optional<QString> iotMinVersion;
        // The four "Set Fix" boxes.
        bool bikeNameFixed = false, facilityFixed = false, field1Fixed = false, field2Fixed = false;
    };

    // The entries, keyed by their file names; blank texts (empty or white space) add nothing,
    // a field value without its heading is dropped.
    static QMap<QString, QString> of(const Inputs& in);

    static bool isBlank(const std::optional<QString>& text);
};

} // namespace gantrel::basic::controllers
