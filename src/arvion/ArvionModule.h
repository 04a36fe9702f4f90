#pragma once
// First-generation unit vocabulary: component kinds and variants, the unit's operating states,
// the user-calibration steps and errors, the light-sensor presets, the unit's date value and
// the functions that turn raw record bytes into display values. Stateless; tables are data.

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace gantrel::arvion {

class ArvionModule
{
public:
    // Kind of a component; the code is the position.
    enum class MODULETYPE {
        NA,
        TORVEL,
        BOTTOMBRACKET,
        BATTERY,
        REMOTE,
        V12_CONNECTOR_BOX,
        CONTROLBOARD,
        POWERBOARD,
        CONNECTORBOARD,
        QUORRA_CONTROLLERS,
    };

    // Rows of the component-variant table, in ordinal order.
    enum class MODULE {
        NA,
        ARVION,
        FERROW,
        PALVIN,
        BB_BRENNA,
        BB_BRENNA_G2,
        VESSA_250,
        VESSA_250X,
        REMOTEK,
        REMOTETZ,
        REMOTEKZ,
        REMOTEMZ,
        V12CB,
        CONTROLBOARD,
        POWERBOARD,
    };

    // The unit's operating state, held by its live-data and system-information records.
    enum class InternalState {
        NA,
        START,
        CALIBRATION,
        USER_CALIBRATION,
        OPERATIONAL,
        CRITICAL_ERROR,
        NEEDLE_TEST,
        HEALTH_TEST,
        DEVICE_UPDATE,
    };

    // Step of a running user calibration; the code is the position (NA for any other code).
    enum class UserCalibrationSubState {
        WAIT_PRECONDITIONS,
        WAIT_USER_PEDALING,
        WAIT_CONFIRM_MOTOR_RUN,
        IN_PROGRESS,
        OFFSET_CHECKING,
        DONE,
        NA,
    };

    // Why a user calibration cannot start or did not finish.
    enum class UserCalibrationError {
        NA,
        BB_NOT_DETECTED,
        CADENCE_TOO_LOW,
        BATTERY_SOC_LOW,
        REMOTE_IS_OFF,
        REMOTE_NOT_IN_GREEN_MODE,
        MOTOR_TIMEOUT,
        OFFSET_HIGH_AFTER_CALIBRATION,
        CALIBRATION_NOT_NEEDED,
        BATTERY_ERROR_OR_LOW_36V,
        BIKE_INCLINATION_TOO_MUCH,
        BIKE_UPSIDE_DOWN,
    };

    // Gain presets of the remote's light sensor; the code is the position.
    enum class LIGHT_SENSOR_PRESETS {
        GAIN_1X,
        GAIN_2X,
        GAIN_4X,
        GAIN_8X,
        GAIN_48X,
        GAIN_96X,
    };

    struct ModuleRow
    {
        MODULE module;
        std::string_view name;
        MODULETYPE type;
        int typeOrdinal;
    };
    static constexpr std::array<ModuleRow, 15> kModules{{
        {MODULE::NA, "NA", MODULETYPE::NA, 0},
        {MODULE::ARVION, "ARVION", MODULETYPE::TORVEL, 1},
        {MODULE::FERROW, "FERROW", MODULETYPE::TORVEL, 2},
        {MODULE::PALVIN, "PALVIN", MODULETYPE::TORVEL, 3},
        {MODULE::BB_BRENNA, "BB_BRENNA", MODULETYPE::BOTTOMBRACKET, 1},
        {MODULE::BB_BRENNA_G2, "BB_BRENNA_G2", MODULETYPE::BOTTOMBRACKET, 2},
        {MODULE::VESSA_250, "VESSA_250", MODULETYPE::BATTERY, 1},
        {MODULE::VESSA_250X, "VESSA_250X", MODULETYPE::BATTERY, 2},
        {MODULE::REMOTEK, "REMOTEK", MODULETYPE::REMOTE, 1},
        {MODULE::REMOTETZ, "REMOTETZ", MODULETYPE::REMOTE, 2},
        {MODULE::REMOTEKZ, "REMOTEKZ", MODULETYPE::REMOTE, 3},
        {MODULE::REMOTEMZ, "REMOTEMZ", MODULETYPE::REMOTE, 4},
        {MODULE::V12CB, "V12CB", MODULETYPE::V12_CONNECTOR_BOX, 1},
        {MODULE::CONTROLBOARD, "CONTROLBOARD", MODULETYPE::CONTROLBOARD, 1},
        {MODULE::POWERBOARD, "POWERBOARD", MODULETYPE::POWERBOARD, 2},
    }};

    // Constant names, in ordinal order; the name doubles as a text key.
    static constexpr std::array<std::string_view, 15> kModuleNames{
        "NA",      "ARVION",   "FERROW",   "PALVIN",   "BB_BRENNA", "BB_BRENNA_G2", "VESSA_250", "VESSA_250X",
        "REMOTEK", "REMOTETZ", "REMOTEKZ", "REMOTEMZ", "V12CB",     "CONTROLBOARD", "POWERBOARD"};
    static constexpr std::array<std::string_view, 9> kStateNames{
        "NA",          "START",       "CALIBRATION",  "USER_CALIBRATION", "OPERATIONAL", "CRITICAL_ERROR",
        "NEEDLE_TEST", "HEALTH_TEST", "DEVICE_UPDATE"};
    static constexpr std::array<std::string_view, 10> kModuleTypeNames{
        "NA",           "TORVEL",     "BOTTOMBRACKET",  "BATTERY",           "REMOTE", "V12_CONNECTOR_BOX",
        "CONTROLBOARD", "POWERBOARD", "CONNECTORBOARD", "QUORRA_CONTROLLERS"};

    // The six fixed lists, each beginning with NA.
    static constexpr std::array<MODULE, 4> TORVELS{MODULE::NA, MODULE::ARVION, MODULE::FERROW, MODULE::PALVIN};
    static constexpr std::array<MODULE, 3> BOTTOMBRACKETS{MODULE::NA, MODULE::BB_BRENNA, MODULE::BB_BRENNA_G2};
    static constexpr std::array<MODULE, 3> BATTERIES{MODULE::NA, MODULE::VESSA_250, MODULE::VESSA_250X};
    static constexpr std::array<MODULE, 5> REMOTES{MODULE::NA, MODULE::REMOTEK, MODULE::REMOTETZ, MODULE::REMOTEKZ,
                                                   MODULE::REMOTEMZ};
    static constexpr std::array<MODULE, 2> V12_CONNECTOR_BOXES{MODULE::NA, MODULE::V12CB};
    static constexpr std::array<MODULE, 3> BOARDS{MODULE::NA, MODULE::CONTROLBOARD, MODULE::POWERBOARD};

    struct StateRow
    {
        InternalState state;
        std::uint8_t code;
    };
    // Wire codes of the operating states; every other byte is NA.
    static constexpr std::array<StateRow, 8> kStateCodes{{
        {InternalState::START, 0x00},
        {InternalState::CALIBRATION, 0x11},
        {InternalState::USER_CALIBRATION, 0x22},
        {InternalState::OPERATIONAL, 0xFF},
        {InternalState::CRITICAL_ERROR, 0xEE},
        {InternalState::NEEDLE_TEST, 0xCC},
        {InternalState::HEALTH_TEST, 0xAA},
        {InternalState::DEVICE_UPDATE, 0xDD},
    }};

    static constexpr std::array<std::string_view, 7> kSubStateNames{"WAIT_PRECONDITIONS",
                                                                    "WAIT_USER_PEDALING",
                                                                    "WAIT_CONFIRM_MOTOR_RUN",
                                                                    "IN_PROGRESS",
                                                                    "OFFSET_CHECKING",
                                                                    "DONE",
                                                                    "NA"};
    static constexpr std::array<std::string_view, 12> kCalibrationErrorNames{"NA",
                                                                             "BB_NOT_DETECTED",
                                                                             "CADENCE_TOO_LOW",
                                                                             "BATTERY_SOC_LOW",
                                                                             "REMOTE_IS_OFF",
                                                                             "REMOTE_NOT_IN_GREEN_MODE",
                                                                             "MOTOR_TIMEOUT",
                                                                             "OFFSET_HIGH_AFTER_CALIBRATION",
                                                                             "CALIBRATION_NOT_NEEDED",
                                                                             "BATTERY_ERROR_OR_LOW_36V",
                                                                             "BIKE_INCLINATION_TOO_MUCH",
                                                                             "BIKE_UPSIDE_DOWN"};
    // Bits of the two calibration flag bytes, in list order: byte index (0 first, 1 second), bit.
    struct CalibrationErrorBit
    {
        UserCalibrationError error;
        int byteIndex;
        int bit;
    };
    static constexpr std::array<CalibrationErrorBit, 11> kCalibrationErrorBits{{
        {UserCalibrationError::BB_NOT_DETECTED, 0, 0},
        {UserCalibrationError::CADENCE_TOO_LOW, 0, 1},
        {UserCalibrationError::BATTERY_SOC_LOW, 0, 2},
        {UserCalibrationError::REMOTE_IS_OFF, 0, 3},
        {UserCalibrationError::REMOTE_NOT_IN_GREEN_MODE, 0, 4},
        {UserCalibrationError::MOTOR_TIMEOUT, 0, 5},
        {UserCalibrationError::OFFSET_HIGH_AFTER_CALIBRATION, 0, 6},
        {UserCalibrationError::CALIBRATION_NOT_NEEDED, 0, 7},
        {UserCalibrationError::BATTERY_ERROR_OR_LOW_36V, 1, 0},
        {UserCalibrationError::BIKE_INCLINATION_TOO_MUCH, 1, 1},
        {UserCalibrationError::BIKE_UPSIDE_DOWN, 1, 2},
    }};

    struct PresetRow
    {
        LIGHT_SENSOR_PRESETS preset;
        std::string_view constant;
        std::string_view name;
    };
    static constexpr std::array<PresetRow, 6> kLightSensorPresets{{
        {LIGHT_SENSOR_PRESETS::GAIN_1X, "GAIN_1X", "Gain 1X(1 - 64k lux)"},
        {LIGHT_SENSOR_PRESETS::GAIN_2X, "GAIN_2X", "Gain 2X(0.5 - 32k lux)"},
        {LIGHT_SENSOR_PRESETS::GAIN_4X, "GAIN_4X", "Gain 4X(0.25 - 16k lux)"},
        {LIGHT_SENSOR_PRESETS::GAIN_8X, "GAIN_8X", "Gain 8X(0.125 - 8k lux)"},
        {LIGHT_SENSOR_PRESETS::GAIN_48X, "GAIN_48X", "Gain 48X(0.02 - 1.3k lux)"},
        {LIGHT_SENSOR_PRESETS::GAIN_96X, "GAIN_96X", "Gain 96X(0.01 - 600 lux)"},
    }};

    // A date and time as the unit stores it. Without `gregorian` the fields are printed as they
    // are; with it they are read as a local date and time (rolling over out-of-range fields).
    class Date
    {
    public:
        Date(int year, int month, int day, int hour, int minute, int second, bool gregorian);
        // "dd/MM/yyyy", for example 05/03/2021.
        QString getDate() const;
        // "HH:mm:ss", for example 07:08:09.
        QString getTime() const;
        bool operator==(const Date&) const = default;

        int year = 0;
        int month = 0;
        int day = 0;
        int hour = 0;
        int minute = 0;
        int second = 0;
        bool gregorian = false;
    };

    static QString name(MODULE module);
    static QString name(InternalState state);
    static QString name(MODULETYPE type);
    static QString name(UserCalibrationSubState subState);
    static QString name(UserCalibrationError error);
    // The preset's display text.
    static QString toString(LIGHT_SENSOR_PRESETS preset);

    static MODULETYPE type(MODULE module);
    static int typeOrdinal(MODULE module);
    // The first row of that type code and variant; none when no row matches.
    static std::optional<MODULE> of(int typeCode, int variant);

    // The state of a wire byte; NA for any byte outside the table.
    static InternalState stateOf(int code);
    // The sub-state of a code 0..5; NA otherwise.
    static UserCalibrationSubState subStateOf(int code);
    // The preset at that position; none outside 0..5.
    static std::optional<LIGHT_SENSOR_PRESETS> lightSensorPresetOf(int code);

    // The set errors of the two flag bytes, in table order; higher bits are ignored.
    static std::vector<UserCalibrationError> getAllOf(int firstFlags, int secondFlags);
    // The same, appended to `out` (which a caller may keep with its capacity, so nothing is
    // allocated per frame).
    static void appendAllOf(int firstFlags, int secondFlags, std::vector<UserCalibrationError>& out);

    // 0..25 'A'..'Z', 26..51 'a'..'z', 52..61 '0'..'9', 62 '-', 63 '.'.
    static char base64_to_ascii(int v);
    // The 13 or 14 characters packed into a 12-byte serial field (last byte 1 or 2); the input
    // unchanged for any other last byte; none unless exactly 12 bytes.
    static std::optional<QByteArray> bike_serial_number_process_to_show(const QByteArray& bytes);
    // The bytes as UTF-8 without NUL characters when that is non-empty ASCII; else as many "0"
    // characters as there are bytes.
    static QString formatAsciiToString(const QByteArray& bytes);
    // major, then ".0" or "." and minor: (9, 1) 1.09, (12, 2) 2.12, (10, 1) 1.1.
    static double formatSoftwareVersion(int minor, int major);

    // A version number as major * 100 + minor (2.02 gives 202, 2.1 gives 210), so versions are
    // compared as whole numbers; -1 for a value that is not a number.
    static int versionCode(double version);
    // Whether the version is at least major.minor (a version that is not a number is lower).
    static bool isAtLeast(double version, int major, int minor) { return versionCode(version) >= major * 100 + minor; }
};

} // namespace gantrel::arvion
