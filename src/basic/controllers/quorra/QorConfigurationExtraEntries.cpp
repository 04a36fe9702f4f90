/*
 * Turns the collected inputs into a map of text entries, where a key is present only if its input
 * has something to say. Flags become YES or NO, a number becomes decimal text, and the optional
 * texts pass through isBlank() first, which also makes the later dereference valid. A fixed flag
 * is written only together with the value it belongs to.
 */
#include "basic/controllers/quorra/QorConfigurationExtraEntries.h"

namespace gantrel::basic::controllers {

namespace {

QString yesNo(bool on)
{
    return on ? QStringLiteral("YES") : QStringLiteral("NO");
}

} // namespace

bool QorConfigurationExtraEntries::isBlank(const std::optional<QString>& text)
{
    return !text || text->trimmed().isEmpty();
}

QMap<QString, QString> QorConfigurationExtraEntries::of(const Inputs& in)
{
    QMap<QString, QString> extra;
    // Zero, the optional choice, adds no key; 1 gives online, and 2 or 3 both give local.
    if (in.updateSource == 1)
        extra.insert(QStringLiteral("force_update_source"), QStringLiteral("online"));
    else if (in.updateSource > 1)
        extra.insert(QStringLiteral("force_update_source"), QStringLiteral("local"));
    if (!isBlank(in.bikeName)) {
        extra.insert(QStringLiteral("bike_name"), *in.bikeName);
        extra.insert(QStringLiteral("bike_name_fixed"), yesNo(in.bikeNameFixed));
    }
    if (in.productionFacility) {
        extra.insert(QStringLiteral("bike_assembly_facility"), QString::number(*in.productionFacility));
        extra.insert(QStringLiteral("bike_assembly_facility_fixed"), yesNo(in.facilityFixed));
    }
    if (in.keySerialNumber)
        extra.insert(QStringLiteral("key_serial_number"), QString());
    if (!isBlank(in.iotMinVersion))
        extra.insert(QStringLiteral("iot_min_version"), *in.iotMinVersion);
    const struct
    {
        const std::optional<QString>& name;
        const std::optional<QString>& value;
        bool fixed;
        const char* n;
    } fields[] = {{in.oemFieldName1, in.oemFieldValue1, in.field1Fixed, "1"},
                  {in.oemFieldName2, in.oemFieldValue2, in.field2Fixed, "2"}};
    for (const auto& f : fields) {
        // A blank heading skips the whole field. Heading Color with a blank value yields
        // oem_field_name_1 alone, without value or flag.
        if (isBlank(f.name))
            continue;
        const QString n = QLatin1String(f.n);
        extra.insert(QStringLiteral("oem_field_name_") + n, *f.name);
        if (!isBlank(f.value)) {
            extra.insert(QStringLiteral("oem_field_value_") + n, *f.value);
            extra.insert(QStringLiteral("oem_field_fixed_") + n, yesNo(f.fixed));
        }
    }
    return extra;
}

} // namespace gantrel::basic::controllers
