/*
 * Checks how an Event splits its code into module type, role and number, and how flag and severity
 * follow from role and number. One table drives both constructors, from the integer and from its
 * text; a second covers codes whose digits cannot be read. The severity mapper is also called
 * directly, mostly at the edges of its tables.
 */
#include "quorra/Event.h"
#include "quorra/EventSeverityMapper.h"
#include "quorra/QuorraError.h"

#include <gtest/gtest.h>

using gantrel::quorra::DeviceRole;
using gantrel::quorra::Event;
using gantrel::quorra::EventSeverity;
using gantrel::quorra::EventSeverityMapper;
using gantrel::quorra::ModuleType;
using gantrel::quorra::NumberFormatError;

namespace {

// One code with all that an Event must report for it.
struct EventCase
{
    std::uint32_t code;
    // The code in hex, padded with blanks to six characters; a seventh digit is kept.
    const char *text;
    DeviceRole role;
    int ordinal;
    ModuleType type;
    const char *flag; // "" for no flag
    EventSeverity severity;
};

} // namespace

TEST(EventTest, CodesGiveTheirFieldsFlagAndSeverity)
{
    // Counting the text's characters from 0, 1-2 are the module type in decimal, 3 is the role as
    // one hex digit and 4-5 are the number in decimal. So "601312" gives type 01, role 3 and
    // number 12, while the seven digits of "1600101" give type 60, role 0 and number 10. Names and
    // severities end at different numbers: motor event 64 still has a name but no severity, and 65
    // has neither.
    const EventCase cases[] = {
        {0x601312, "601312", DeviceRole::BATTERY, 12, ModuleType::VESSA430_S, "CHARGECELLLOWTEMP", EventSeverity::WARNING},
        {0x604400, "604400", DeviceRole::RANGE_EXTENDER, 0, ModuleType::GLIMRA_HUB, "ComponentOnline",
         EventSeverity::INFO},
        {0x600000, "600000", DeviceRole::NA, 0, ModuleType::MOTOR_G4, "ComponentOnline", EventSeverity::NA},
        {0x12345, " 12345", DeviceRole::BATTERY, 45, ModuleType::TORQUE_SENSOR_1, "", EventSeverity::NA},
        {0x601C05, "601C05", DeviceRole::NA, 5, ModuleType::VESSA430_S, "", EventSeverity::NA},
        {0x601534, "601534", DeviceRole::DISPLAY, 34, ModuleType::VESSA430_S, "DispErrSwConfig", EventSeverity::WARNING},
        {0x601554, "601554", DeviceRole::DISPLAY, 54, ModuleType::VESSA430_S, "NotUsed41", EventSeverity::NA},
        {0x600111, "600111", DeviceRole::MOTOR, 11, ModuleType::MOTOR_G4, "MotorErrFlagHVUndervolt", EventSeverity::INFO},
        {0x600164, "600164", DeviceRole::MOTOR, 64, ModuleType::MOTOR_G4, "NotUsed64", EventSeverity::NA},
        {0x600165, "600165", DeviceRole::MOTOR, 65, ModuleType::MOTOR_G4, "", EventSeverity::NA},
        {0x606201, "606201", DeviceRole::TS, 1, ModuleType::TORQUE_SENSOR, "ANALOG_PERIPHERAL", EventSeverity::CRITICAL},
        {0x699A00, "699A00", DeviceRole::GEAR_SENSOR, 0, ModuleType::NA, "ComponentOnline", EventSeverity::INFO},
        {0x699803, "699803", DeviceRole::IOT, 3, ModuleType::NA, "", EventSeverity::NA},
        {0x1600101, "1600101", DeviceRole::NA, 10, ModuleType::NA, "", EventSeverity::NA},
    };
    for (const EventCase &c : cases) {
        SCOPED_TRACE(c.text);
        // Both constructors must give the same event, so the text form has to accept the leading
        // blank of " 12345" as well.
        for (const Event &e : {Event(c.code), Event(QString::fromLatin1(c.text))}) {
            EXPECT_EQ(e.getCode(), QString::fromLatin1(c.text));
            EXPECT_EQ(e.getDeviceRole(), c.role);
            EXPECT_EQ(e.getEventOrdinal(), c.ordinal);
            EXPECT_EQ(e.getDeviceType(), c.type);
            EXPECT_EQ(e.getEventFlagName(), QString::fromLatin1(c.flag));
            // The flag pointer is null exactly when the name is empty.
            EXPECT_EQ(e.getEventFlag() != nullptr, *c.flag != '\0');
            EXPECT_EQ(e.getEventSeverity(), c.severity);
        }
    }
}

TEST(EventTest, UnreadableFieldsFailNamingTheFirstOne)
{
    // Hex letters are fine as a role but not in the two decimal fields. The blanks that pad a
    // short code matter only where they are read: 0x12345 has one in the unread character 0, but
    // 0x1234 becomes "  1234" and its type reads " 1".
    const std::pair<std::uint32_t, const char *> cases[] = {
        {0x6018A0, "For input string: \"A0\""}, // event number first
        {0x1234, "For input string: \" 1\""},   // blank in the module type
        {0x60A101, "For input string: \"0A\""}, // module type
    };
    for (const auto &[code, message] : cases) {
        SCOPED_TRACE(message);
        try {
            Event e(code);
            ADD_FAILURE() << "built " << e.getCode().toStdString();
        } catch (const NumberFormatError &error) {
            EXPECT_STREQ(error.what(), message);
        }
    }
    // Text is not padded as an integer code is, so four characters are too few.
    EXPECT_THROW(Event(QStringLiteral("6013")), NumberFormatError);
}

TEST(EventTest, SeverityMapperCoversEveryRoleTable)
{
    // Numbers outside a role's table, negative ones included, give NA instead of failing; 33 is
    // the last motor entry with a severity.
    EXPECT_EQ(EventSeverityMapper::map(DeviceRole::MOTOR, 34), EventSeverity::NA);
    EXPECT_EQ(EventSeverityMapper::map(DeviceRole::MOTOR, -1), EventSeverity::NA);
    EXPECT_EQ(EventSeverityMapper::map(DeviceRole::MOTOR, 33), EventSeverity::INFO);
    EXPECT_EQ(EventSeverityMapper::map(DeviceRole::GEAR_SENSOR, 0), EventSeverity::INFO);
    EXPECT_EQ(EventSeverityMapper::map(DeviceRole::IOT, 3), EventSeverity::NA);
    EXPECT_EQ(EventSeverityMapper::map(DeviceRole::NA, 0), EventSeverity::NA);
    EXPECT_EQ(EventSeverityMapper::map(DeviceRole::TS, 14), EventSeverity::ERROR);
    EXPECT_EQ(EventSeverityMapper::map(DeviceRole::TS, 15), EventSeverity::NA);
    EXPECT_EQ(EventSeverityMapper::map(DeviceRole::RANGE_EXTENDER, 24), EventSeverity::INFO);
    EXPECT_EQ(EventSeverityMapper::map(DeviceRole::BATTERY, 25), EventSeverity::NA);
    EXPECT_EQ(EventSeverityMapper::map(DeviceRole::DISPLAY, 53), EventSeverity::ERROR);
    // NA also occurs inside a table: display event 2 has none although 53 does.
    EXPECT_EQ(EventSeverityMapper::map(DeviceRole::DISPLAY, 2), EventSeverity::NA);
}
