#include "core/process/quorra/FWUpdate/QorFWUpdateError.h"
#include "core/process/quorra/FWUpdate/QorFWUpdateReport.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace gantrel::core::process::FWUpdate {
namespace {

using E = QorFWUpdateError::E;
using Level = ProcessError::ErrorLevel;

TEST(QorFWUpdateErrorTest, TableRowsGiveCodeLevelAndMessage)
{
    ASSERT_EQ(QorFWUpdateError::table().size(), 49u);
    for (std::size_t i = 0; i < QorFWUpdateError::table().size(); ++i)
        EXPECT_EQ(static_cast<std::size_t>(QorFWUpdateError::table()[i].value), i);

    struct Case
    {
        E row;
        const char* code;
        Level level;
        const char* message;
    };
    const Case cases[] = {
        {E::EXIT_BY_USER, "310000", Level::SEVERE, "Exit by user"},
        {E::UPDATE_SERVER_DOWN, "310011", Level::SEVERE, "Update server is down"},
        {E::ONLINE_BUNDLE_OUTDATED, "310013", Level::SEVERE, "The bundle could not be found , please recheck again"},
        {E::DISPLAY_NOT_DETECTED, "310021", Level::WARNING, "The display was not detected"},
        {E::FLASHING_MOTOR_APP_FAILED, "310038", Level::ERROR, "Flashing motor firmware failed"},
        {E::POST_DOWNGRADE_ACTIONS_FAILED, "310040", Level::WARNING, "Performing after downgrade actions failed"},
        {E::FLASHING_RE_APP_FAILED, "310068", Level::ERROR, "Flashing range extender firmware failed"},
    };
    for (const Case& c : cases) {
        const QorFWUpdateError error(c.row, {QStringLiteral("detail")});
        EXPECT_EQ(error.getGlobalCode(), QString::fromLatin1(c.code));
        EXPECT_EQ(error.getLevel(), c.level) << c.code;
        EXPECT_EQ(error.getMessage(), QString::fromLatin1(c.message));
        EXPECT_EQ(error.getCategory(), -1);
        EXPECT_EQ(error.getDetails().size(), 1u);
    }
    EXPECT_EQ(QorFWUpdateError(E::FLASHING_MOTOR_APP_FAILED).toString(),
              QStringLiteral("Error 310038: Flashing motor firmware failed"));
}

QJsonObject parsed(const QorFWUpdateReport& report)
{
    const QJsonDocument doc = QJsonDocument::fromJson(report.toJSONString().toUtf8());
    EXPECT_TRUE(doc.isObject()) << report.toJSONString().toStdString();
    return doc.object();
}

TEST(QorFWUpdateReportTest, EmptyReportHasVersionAndResultsOnly)
{
    for (const bool emptyErrorList : {false, true}) {
        QorFWUpdateReport report;
        if (emptyErrorList) {
            report.results.emplace();
            report.errors.emplace();
        }
        EXPECT_EQ(report.toJSONString(), QStringLiteral(R"({"Version":"1.0","Results":[]})"));
    }
}

TEST(QorFWUpdateReportTest, WritesImagesAndErrorsWithoutDetails)
{
    QorFWUpdateReport report;
    report.results = std::vector<QorFWUpdateLog>{
        QorFWUpdateLog(quorra::FirmwareArticle::MOTOR_G4_APP, std::nullopt, 0x02068000, true),
        QorFWUpdateLog(quorra::FirmwareArticle::TS_APP, 0x02070000, std::nullopt, false),
    };
    report.errors = std::vector<ProcessError>{QorFWUpdateError(E::FLASHING_RE_APP_FAILED, {QStringLiteral("secret")}),
                                              QorFWUpdateError(E::EXIT_BY_USER)};
    const QString text = report.toJSONString();
    EXPECT_FALSE(text.contains(QStringLiteral("secret")));
    const QJsonObject json = parsed(report);
    EXPECT_EQ(json.keys().size(), 3);
    const QJsonArray results = json.value(QStringLiteral("Results")).toArray();
    ASSERT_EQ(results.size(), 2);
    const QJsonObject first = results.at(0).toObject();
    EXPECT_EQ(first.value(QStringLiteral("DeviceType")).toString(), QStringLiteral("Motor"));
    EXPECT_EQ(first.value(QStringLiteral("FirmwareType")).toString(), QStringLiteral("APPLICATION"));
    EXPECT_EQ(first.value(QStringLiteral("fromVersion")).toString(), QStringLiteral("???"));
    EXPECT_NE(first.value(QStringLiteral("toVersion")).toString(), QStringLiteral("???"));
    EXPECT_TRUE(first.value(QStringLiteral("Succeeded")).toBool());
    const QJsonObject second = results.at(1).toObject();
    EXPECT_EQ(second.value(QStringLiteral("DeviceType")).toString(), QStringLiteral("Torque Sensor"));
    EXPECT_EQ(second.value(QStringLiteral("toVersion")).toString(), QStringLiteral("???"));
    EXPECT_FALSE(second.value(QStringLiteral("Succeeded")).toBool());

    const QJsonArray errors = json.value(QStringLiteral("Errors")).toArray();
    ASSERT_EQ(errors.size(), 2);
    EXPECT_EQ(errors.at(0).toObject(),
              (QJsonObject{
                  {"Code", "310068"}, {"Level", "ERROR"}, {"Description", "Flashing range extender firmware failed"}}));
    EXPECT_EQ(errors.at(1).toObject(),
              (QJsonObject{{"Code", "310000"}, {"Level", "SEVERE"}, {"Description", "Exit by user"}}));
}

TEST(QorFWUpdateReportTest, ReportIdIsUuidAndEpochSeconds)
{
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(1700000000999);
    const QorFWUpdateReport a(at);
    const QorFWUpdateReport b(at);
    EXPECT_TRUE(a.getReportId().endsWith(QStringLiteral("-1700000000")));
    EXPECT_EQ(a.getReportId().size(), 36 + 1 + 10);
    EXPECT_EQ(a.getReportId(), a.getReportId().toLower());
    EXPECT_NE(a.getReportId(), b.getReportId());
}

} // namespace
} // namespace gantrel::core::process::FWUpdate
