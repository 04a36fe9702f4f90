#include "core/helpers/quorra/QorReport.h"

#include <gtest/gtest.h>

using gantrel::core::helpers::QorReport;
using gantrel::quorra::Event;
using gantrel::quorra::eventlog::Log;

TEST(QorReportTest, KeepsCopiesOfTheListAndTheMapButTheCallersEventLog)
{
    QStringList entries{QStringLiteral("first")};
    QorReport::ExtraData extra{{QStringLiteral("MotorFlashState"), std::int64_t{3}}, {QStringLiteral("TSFirmware"), 1.5}};
    const QList<Log> logs{Log(Event(QStringLiteral("600101")))};

    const QorReport report(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, std::nullopt, std::nullopt,
                           std::nullopt, std::nullopt, std::nullopt, entries, extra, logs);
    entries.append(QStringLiteral("later"));
    extra.insert(QStringLiteral("later"), std::int64_t{1});
    extra[QStringLiteral("MotorFlashState")] = std::int64_t{9};

    EXPECT_EQ(report.getAdditionalEntries(), QStringList{QStringLiteral("first")});
    ASSERT_EQ(report.getExtraData().size(), 2);
    EXPECT_EQ(report.getExtraData().value(QStringLiteral("MotorFlashState")), QorReport::ExtraValue{std::int64_t{3}});
    EXPECT_EQ(report.getExtraData().value(QStringLiteral("TSFirmware")), QorReport::ExtraValue{1.5});
    ASSERT_TRUE(report.getEventLogs().has_value());
    ASSERT_EQ(report.getEventLogs()->size(), 1);
    EXPECT_EQ(report.getEventLogs()->front().getEvent().getCode(), QStringLiteral("600101"));

    EXPECT_EQ(report.getMotorParameters(), nullptr);
    EXPECT_EQ(report.getRangeExtParameters(), nullptr);
    EXPECT_EQ(report.getTsParameters(), nullptr);
    EXPECT_FALSE(report.getAvzCalibrationResult().has_value());
    EXPECT_FALSE(report.getAvgRsnTorque().has_value());
}

TEST(QorReportTest, AnAbsentEventLogStaysAbsent)
{
    const QorReport report(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, std::nullopt, std::nullopt,
                           std::nullopt, std::nullopt, std::nullopt, {}, {}, std::nullopt);
    EXPECT_FALSE(report.getEventLogs().has_value());
    EXPECT_TRUE(report.getAdditionalEntries().isEmpty());
    EXPECT_TRUE(report.getExtraData().isEmpty());
}
