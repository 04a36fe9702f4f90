#include "core/process/quorra/FWUpdate/UpdaterFixture.h"
#include "core/process/ProcessContext.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <limits>

namespace gantrel::core::process::FWUpdate::test {
namespace {

using quorra::DeviceRole;
using Status = ProcessStep::STEP_STATUS;

class QorFWUpdaterTest : public UpdaterFixture
{
protected:
    void TearDown() override
    {
        ProcessContext::resetForTesting();
        UpdaterFixture::TearDown();
    }

    std::vector<Status> statuses(const QorFWUpdater& updater)
    {
        std::vector<Status> out;
        for (const auto& step : updater.getSteps())
            out.push_back(step->getStatus());
        return out;
    }
};

TEST_F(QorFWUpdaterTest, StepsAreTheEightOfTheUpdate)
{
    auto updater = makeUpdater();
    const std::vector<QString> names{
        "IDLE START",     "CHECKING BUNDLE",        "FLASHING DISPLAY",        "FLASHING BATTERY",
        "FLASHING MOTOR", "FLASHING TORQUE SENSOR", "FLASHING RANGE EXTENDER", "IDLE STOP"};
    ASSERT_EQ(updater->getSteps().size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(updater->getSteps()[i]->getNumber(), static_cast<int>(i));
        EXPECT_EQ(updater->getSteps()[i]->getName(), names[i]);
    }
    EXPECT_EQ(updater->getState(), State::IDLE);
    EXPECT_EQ(updater->getResults().size(), 5u);
}

TEST_F(QorFWUpdaterTest, StartKindsDecideSkippedStepsResultsAndEnd)
{
    const auto bundle = std::make_shared<const quorra::FirmwareBundle>(bundleFile());
    ASSERT_TRUE(bundle->isValid());
    const Status P = Status::PASSED, S = Status::SKIPPED, N = Status::NA;
    struct Case
    {
        const char* name;
        std::function<bool(QorFWUpdater&, std::shared_ptr<QorFirmwareUpdateCaller>)> start;
        std::vector<Status> steps;
        std::map<DeviceRole, Result> results;
        std::vector<QString> errors;
        std::vector<State> states;
    };
    const Result NA = Result::NA, SK = Result::SKIPPED;
    const std::vector<Case> cases{
        {"whole bundle passes absent modules over",
         [&](QorFWUpdater& u, auto c) { return u.start(c, bundle, false); },
         {P, P, P, P, P, P, P, P},
         {{DeviceRole::DISPLAY, NA},
          {DeviceRole::BATTERY, NA},
          {DeviceRole::MOTOR, NA},
          {DeviceRole::TS, NA},
          {DeviceRole::RANGE_EXTENDER, NA}},
         {},
         {State::START, State::FINISHED, State::FINISHED_SUCCESSFULLY, State::IDLE}},
        {"selective start of no module",
         [&](QorFWUpdater& u, auto c) { return u.start(c, bundle, false, false, false, false, false, true, false); },
         {P, P, S, S, S, S, S, P},
         {{DeviceRole::DISPLAY, SK},
          {DeviceRole::BATTERY, SK},
          {DeviceRole::MOTOR, SK},
          {DeviceRole::TS, SK},
          {DeviceRole::RANGE_EXTENDER, SK}},
         {},
         {State::START, State::FINISHED, State::FINISHED_SUCCESSFULLY, State::IDLE}},
        {"selective start records an absent motor",
         [&](QorFWUpdater& u, auto c) { return u.start(c, bundle, false, true, false, false, false, true, false); },
         {P, P, S, S, P, S, S, P},
         {{DeviceRole::DISPLAY, SK},
          {DeviceRole::BATTERY, SK},
          {DeviceRole::MOTOR, SK},
          {DeviceRole::TS, SK},
          {DeviceRole::RANGE_EXTENDER, SK}},
         {"310031"},
         {State::START, State::FINISHED, State::FINISHED_SUCCESSFULLY, State::IDLE}},
        {"single torque-sensor image",
         [&](QorFWUpdater& u, auto c) {
             return u.start(c, QByteArray(64, 'x'), quorra::ModuleType::TORQUE_SENSOR, quorra::FirmwareType::APP, 1,
                            false);
         },
         {P, S, S, S, S, P, S, P},
         {{DeviceRole::DISPLAY, SK},
          {DeviceRole::BATTERY, SK},
          {DeviceRole::MOTOR, SK},
          {DeviceRole::TS, SK},
          {DeviceRole::RANGE_EXTENDER, SK}},
         {}, // an absent torque sensor is an error only while the motor runs its application
         {State::START, State::FINISHED, State::FINISHED_SUCCESSFULLY, State::IDLE}},
        {"unreadable firmware file fails before the module is touched",
         [&](QorFWUpdater& u, auto c) {
             return u.start(c, std::filesystem::path(m_dir.filePath("missing.bin").toStdString()),
                            quorra::ModuleType::MOTOR_G4, quorra::FirmwareType::APP,
                            std::numeric_limits<std::int64_t>::max(), false);
         },
         {P, S, S, S, Status::FAILED, N, N, N},
         {{DeviceRole::DISPLAY, SK},
          {DeviceRole::BATTERY, SK},
          {DeviceRole::MOTOR, Result::FAILED},
          {DeviceRole::TS, SK},
          {DeviceRole::RANGE_EXTENDER, SK}},
         {"310038"},
         {State::START, State::FINISHED_WITH_ERROR, State::IDLE}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto updater = makeUpdater();
        int onlineChecks = 0;
        QorFWUpdater::setOnlineCheckStarter([&] { ++onlineChecks; });
        auto caller = std::make_shared<RecordingCaller>();
        ASSERT_TRUE(c.start(*updater, caller));
        ASSERT_TRUE(waitIdle(*updater));
        EXPECT_EQ(statuses(*updater), c.steps);
        EXPECT_EQ(updater->getResults(), c.results);
        EXPECT_EQ(errorCodes(*updater), c.errors);
        EXPECT_EQ(caller->states(), c.states);
        EXPECT_EQ(onlineChecks, 1);
        EXPECT_EQ(updater->getCaller(), nullptr);
        EXPECT_FALSE(updater->isDowngrade());
        QorFWUpdater::setOnlineCheckStarter({});
    }
}

// A failed run prints each stored error once as an error line on the on-screen console (the
// window names none) and once on standard output.
TEST_F(QorFWUpdaterTest, AFailedRunPrintsItsErrorsOnTheConsole)
{
    auto updater = makeUpdater();
    auto caller = std::make_shared<RecordingCaller>();
    // An empty image fails the motor's step before the module is touched.
    ASSERT_TRUE(updater->start(caller, QByteArray(), quorra::ModuleType::MOTOR_G4, quorra::FirmwareType::APP,
                               std::numeric_limits<std::int64_t>::max(), false));
    ASSERT_TRUE(waitIdle(*updater));
    ASSERT_EQ(caller->states(), (std::vector<State>{State::START, State::FINISHED_WITH_ERROR, State::IDLE}));
    ASSERT_EQ(errorCodes(*updater), std::vector<QString>{"310038"});
    const QString line = QStringLiteral("Error 310038: Flashing motor firmware failed");
    EXPECT_EQ(m_console->lines().count(QStringLiteral("E ") + line), 1) << m_console->lines().join('\n').toStdString();
    EXPECT_EQ(m_console->standardLines().count(QStringLiteral("1 ") + line), 1)
        << m_console->standardLines().join('\n').toStdString();
}

TEST_F(QorFWUpdaterTest, SetStateAnnouncesOnlyChanges)
{
    auto updater = makeUpdater();
    int changed = 0;
    auto source = std::shared_ptr<utility::Observable>(updater, updater.get());
    updater->observe(source, [&] { ++changed; });
    updater->setState(State::IDLE);
    EXPECT_EQ(changed, 0);
    updater->setState(State::START);
    updater->setState(State::START);
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(updater->getState(), State::START);
    updater->destroy();
}

TEST_F(QorFWUpdaterTest, ReportIsUploadedUnderRoleAndStartIdOnlyForNonCloudCallers)
{
    const auto bundle = std::make_shared<const quorra::FirmwareBundle>(bundleFile());
    struct Case
    {
        std::optional<auth::AuthRoles> role;
        bool cloudReporter;
        const char* rolePart; // nullptr: nothing uploaded
    };
    const Case cases[] = {
        {auth::AuthRoles::BASIC, false, "BASIC"},
        {auth::AuthRoles::VELKO_SUPERUSER, false, "SUPERUSER"},
        {auth::AuthRoles::VELKO_SERVICE, false, "SERVICE"},
        {auth::AuthRoles::VELKO_PRODUCTION, false, "VELKO_PRODUCTION"},
        {std::nullopt, false, "null"},
        {auth::AuthRoles::VELKO_SERVICE, true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rolePart ? c.rolePart : "cloud reporter");
        ProcessContext::Providers providers;
        if (c.role)
            providers.role = [role = *c.role] { return role; };
        ProcessContext::install(providers);
        {
            std::lock_guard lock(m_uploader.mutex);
            m_uploader.uploads.clear();
        }
        auto updater = makeUpdater();
        auto caller = std::make_shared<RecordingCaller>(c.cloudReporter);
        QString startId;
        caller->onState = [&](State s) {
            if (s == State::START)
                startId = updater->getCurrentReport().getReportId();
        };
        ASSERT_TRUE(updater->start(caller, bundle, false, false, false, false, false, true, false));
        ASSERT_TRUE(waitIdle(*updater));
        caller->onState = nullptr;
        const QJsonObject finalReport =
            QJsonDocument::fromJson(updater->getCurrentReport().toJSONString().toUtf8()).object();
        if (!c.rolePart) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            std::lock_guard lock(m_uploader.mutex);
            EXPECT_TRUE(m_uploader.uploads.empty());
            EXPECT_FALSE(finalReport.contains(QStringLiteral("Gantrel")));
            EXPECT_FALSE(finalReport.contains(QStringLiteral("Bike")));
            continue;
        }
        ASSERT_TRUE(m_uploader.waitForOne());
        std::lock_guard lock(m_uploader.mutex);
        ASSERT_EQ(m_uploader.uploads.size(), 1u);
        EXPECT_EQ(m_uploader.uploads[0].name,
                  QStringLiteral("process_310/") + c.rolePart + "/" + startId + QStringLiteral(".json"));
        EXPECT_NE(updater->getCurrentReport().getReportId(), startId);
        const QJsonObject uploaded = QJsonDocument::fromJson(m_uploader.uploads[0].content.toUtf8()).object();
        EXPECT_TRUE(uploaded.contains(QStringLiteral("Gantrel")));
        EXPECT_TRUE(uploaded.contains(QStringLiteral("Bike")));
        EXPECT_EQ(uploaded.value(QStringLiteral("Version")).toString(), QStringLiteral("1.0"));
        EXPECT_EQ(uploaded, finalReport);
    }
}

} // namespace
} // namespace gantrel::core::process::FWUpdate::test
