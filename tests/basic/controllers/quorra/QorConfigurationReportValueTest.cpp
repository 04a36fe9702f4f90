// The configuration's change tables write values in the bike block's report form: a date as
// its date text, a float by its shortest single-precision text, every enumeration the
// parameter tables use by its constant name, an identifier lower case without braces.
#include "basic/controllers/quorra/QorConfigurationParameterSets.h"
#include "core/process/data/JsonValue.h"
#include "quorra/ModuleType.h"
#include "quorra/display/Display.h"
#include "quorra/motor/GearHubType.h"
#include "quorra/motor/LightCommand.h"
#include "utility/TextForms.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QTimeZone>
#include <QUuid>

namespace {

using gantrel::basic::controllers::QorConfigurationParameterSets;
using gantrel::core::data::JsonValue;
namespace qp = gantrel::quorra::parameters;

TEST(QorConfigurationReportValueTest, ChangeTableValuesTakeTheReportForm)
{
    const qint64 moment = QDateTime(QDate(2021, 7, 15), QTime(10, 11, 12), QTimeZone::utc()).toMSecsSinceEpoch();
    const QUuid id = QUuid::fromString(QStringLiteral("{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}"));
    struct Case
    {
        const char* name;
        qp::Value value;
        JsonValue expected;
    };
    const Case cases[] = {
        {"date", qp::Date{moment},
         JsonValue(gantrel::utility::TextForms::formatDateTime(moment,
                                                               gantrel::utility::TextForms::Pattern::DATE_TO_STRING))},
        {"float", qp::Value{0.1f}, JsonValue(0.1)},
        {"light command", qp::EnumValue::of(gantrel::quorra::motor::LightCommand::ON), JsonValue("ON")},
        {"module type", qp::EnumValue::of(gantrel::quorra::ModuleType::MOTOR_G4),
         JsonValue(QString::fromLatin1(
             gantrel::quorra::ModuleTypes::row(gantrel::quorra::ModuleType::MOTOR_G4).name.data(),
             static_cast<qsizetype>(gantrel::quorra::ModuleTypes::row(gantrel::quorra::ModuleType::MOTOR_G4).name.size())))},
        {"control type", qp::EnumValue::of(gantrel::quorra::display::Display::ControlType::RING_DIGITAL),
         JsonValue("RING_DIGITAL")},
        {"uuid", qp::Value{id}, JsonValue("0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9")},
        {"integer", qp::Value{std::int32_t{2260}}, JsonValue(2260)},
        {"absent", qp::Value{}, JsonValue()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QorConfigurationParameterSets::reportValue(c.value), c.expected)
            << c.name << ": " << QorConfigurationParameterSets::reportValue(c.value).toJsonString().toStdString();
}

} // namespace
