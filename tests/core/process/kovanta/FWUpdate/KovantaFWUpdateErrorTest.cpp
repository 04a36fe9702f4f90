#include "core/process/kovanta/FWUpdate/KovantaFWUpdateError.h"
#include "core/process/kovanta/FWUpdate/KovantaFWUpdateReport.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSet>

namespace {

using gantrel::core::process::ProcessError;
using gantrel::core::process::FWUpdate::KovantaFWUpdateError;
using gantrel::core::process::FWUpdate::KovantaFWUpdateReport;
using gantrel::kovanta::DeviceRole;
using E = KovantaFWUpdateError::E;
using Kind = KovantaFWUpdateError::ErrorType;

TEST(KovantaFWUpdateErrorTest, RowsOfAKindAndAComponent)
{
    const struct
    {
        Kind kind;
        DeviceRole role;
        E row;
        int number;
        ProcessError::ErrorLevel level;
    } cases[] = {
        {Kind::FLASHING_MODULE_APP_FAILED, DeviceRole::BATTERY, E::FLASHING_BATTERY_APP_FAILED, 44,
         ProcessError::ErrorLevel::ERROR},
        {Kind::MODULE_NOT_CONNECTED, DeviceRole::VCU, E::VCU_NOT_DETECTED, 11, ProcessError::ErrorLevel::WARNING},
        {Kind::BUNDLE_HAS_NO_FW_FOR_MODULE_TYPE, DeviceRole::INTEGRATION_CABLE,
         E::BUNDLE_HAS_NO_FW_FOR_INTEGRATION_CABLE_TYPE, 62, ProcessError::ErrorLevel::WARNING},
        {Kind::MODULE_BOOTLOADER_NOT_ACTIVATED, DeviceRole::TS, E::TS_BOOTLOADER_NOT_ACTIVATED, 33,
         ProcessError::ErrorLevel::ERROR},
        {Kind::MODULE_NOT_CONNECTED, DeviceRole::REMOTE, E::UNKNOWN, 1, ProcessError::ErrorLevel::SEVERE},
        {Kind::FLASHING_MODULE_APP_FAILED, DeviceRole::NA, E::UNKNOWN, 1, ProcessError::ErrorLevel::SEVERE},
        {Kind::FLASHING_MODULE_APP_FAILED, DeviceRole::RANGE_EXTENDER, E::UNKNOWN, 1, ProcessError::ErrorLevel::SEVERE},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KovantaFWUpdateError::getE(c.kind, c.role), c.row);
        const KovantaFWUpdateError error(c.row);
        EXPECT_EQ(error.getErrorNumber(), c.number);
        EXPECT_EQ(error.getLevel(), c.level);
    }
    const KovantaFWUpdateError ts(E::TS_BOOTLOADER_NOT_ACTIVATED);
    EXPECT_EQ(ts.getGlobalCode(), QStringLiteral("311033"));
    EXPECT_EQ(ts.getMessage(), QStringLiteral("The torque sensor bootloader could not be activated"));
    QSet<int> numbers;
    for (const auto& row : KovantaFWUpdateError::table())
        numbers.insert(row.errorNumber);
    EXPECT_EQ(numbers.size(), 28) << "numbers are unique";
}

TEST(KovantaFWUpdateErrorTest, ReportIdsOfOneSecondDifferInTheUuidOnly)
{
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(1700000000999);
    const KovantaFWUpdateReport first(at), second(at);
    const QRegularExpression form(QStringLiteral("^[0-9a-f-]{36}-1700000000$"));
    EXPECT_TRUE(form.match(first.getReportId()).hasMatch()) << first.getReportId().toStdString();
    EXPECT_TRUE(form.match(second.getReportId()).hasMatch());
    EXPECT_NE(first.getReportId(), second.getReportId());
    EXPECT_TRUE(first.updateLogs.empty());
    EXPECT_TRUE(first.errors.empty());
}

} // namespace
