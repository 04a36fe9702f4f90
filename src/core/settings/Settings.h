#pragma once
// The technician's personal settings (language, unit systems, animation switch, page name and
// three default folders), kept in the preference node "VELKO/arvionServiceGantrel", with the
// conversions of device values (always metric) into the user's units and back.

#include <QString>
#include <QUrl>
#include <QVariant>

#include <cstddef>
#include <optional>

namespace gantrel::core::settings {

class Settings
{
public:
    enum class UNIT_SYSTEM { METRIC, IMPERIAL };
    enum class UNIT_TYPE { DISTANCE, SPEED, TEMPERATURE };
    enum class ImperialUnit { MILE, MILE_H, INCH, F };
    enum class UNIT { MM, CM, KM, KM_H, C };

    struct UnitRow
    {
        UNIT unit;
        UNIT_TYPE type;
        ImperialUnit imperial;
        const char* labelKey;
        double factor;
        double offset;
        int decimals;
    };
    static const UnitRow& row(UNIT unit);
    static const char* labelKey(ImperialUnit unit);

    // Keys of the node.
    static inline const QString LANGUAGE = QStringLiteral("LANGUAGE");
    static inline const QString DISTANCE_UNITS = QStringLiteral("DISTANCE_UNITS");
    static inline const QString TEMP_UNITS = QStringLiteral("TEMP_UNITS");
    static inline const QString ANIMATION = QStringLiteral("ANIMATION");
    static inline const QString PAGE_NAME = QStringLiteral("PAGE_NAME");
    static inline const QString CONFIGS_LOCATION = QStringLiteral("CONFIGS_LOCATION");
    static inline const QString FIRMWARES_LOCATION = QStringLiteral("FIRMWARES_LOCATION");
    static inline const QString EXPORTS_LOCATION = QStringLiteral("EXPORTS_LOCATION");
    static inline const QString UNITS = QStringLiteral("UNITS");
    static inline const QString SYS_TYPE = QStringLiteral("SYS_TYPE");

    // Loads every value from the node (migrating the old UNITS key).
    Settings();
    // Loading with the platform text given (tests; "linux-aarch64" switches animation off).
    explicit Settings(const QString& platform);

    // A metric device value (int or double QVariant) in the user's units; unchanged for a
    // metric user.
    QVariant convertToUser(const QVariant& value, UNIT unit) const;
    QVariant convertFromUser(double value, UNIT unit) const;
    QString formatToUser(const QVariant& value, UNIT unit) const;
    QString formatFromUser(double value, UNIT unit) const;
    QString getUnitFormatToUser(UNIT unit) const;
    QString getUnitFormatFromUser(UNIT unit) const;

    static QVariant unitConvertToUser(UNIT unit, const QVariant& value);
    static QVariant unitConvertFromUser(UNIT unit, double value);
    // An int prints as itself, a double in the shortest round-trip form ("15.5", "4.0", "1.0E7").
    static QString numberText(const QVariant& value);

    void set_distance_units(std::optional<int> value);
    void set_temp_units(std::optional<int> value);
    void setConfigsLocation(const std::optional<QUrl>& folder);
    void setFirmwaresLocation(const std::optional<QUrl>& folder);
    void setExportsLocation(const std::optional<QUrl>& folder);
    void setLanguage(const QString& language);
    // Flushes the node; a failure is ignored.
    void persistNow();

    const QString& getLanguage() const { return m_language; }
    bool isAnimation() const { return m_animation; }
    const QString& getPageName() const { return m_pageName; }
    std::optional<int> getDistanceUnits() const { return m_distanceUnits; }
    std::optional<int> getTempUnits() const { return m_tempUnits; }
    UNIT_SYSTEM getDistanceSystem() const { return m_distanceSystem; }
    UNIT_SYSTEM getSpeedSystem() const { return m_speedSystem; }
    UNIT_SYSTEM getTemperatureSystem() const { return m_temperatureSystem; }
    const std::optional<QUrl>& getConfigsLocation() const { return m_configsLocation; }
    const std::optional<QUrl>& getFirmwaresLocation() const { return m_firmwaresLocation; }
    const std::optional<QUrl>& getExportsLocation() const { return m_exportsLocation; }

    // Equality and hash over language, both unit values and the three folders.
    bool operator==(const Settings& other) const;
    std::size_t hash() const;

private:
    void load(const QString& platform);
    UNIT_SYSTEM systemFor(UNIT_TYPE type) const;
    void writeLocation(const QString& key, std::optional<QUrl>& field, const std::optional<QUrl>& folder);

    bool m_animation = true;
    QString m_language = QStringLiteral("en");
    std::optional<int> m_distanceUnits;
    std::optional<int> m_tempUnits;
    UNIT_SYSTEM m_distanceSystem = UNIT_SYSTEM::METRIC;
    UNIT_SYSTEM m_speedSystem = UNIT_SYSTEM::METRIC;
    UNIT_SYSTEM m_temperatureSystem = UNIT_SYSTEM::METRIC;
    std::optional<QUrl> m_configsLocation;
    std::optional<QUrl> m_firmwaresLocation;
    std::optional<QUrl> m_exportsLocation;
    QString m_pageName;
};

} // namespace gantrel::core::settings
