// The workbench program headless on a private Xvfb: started as a role, it brings the program's
// main window up with the whole simulated Quorra bike, every simulated module reaches its
// application, the product information page shows the bike's serial number (read from the
// window), a screenshot is saved, and the program ends cleanly; a remote-support session runs
// from the program against the local test service. A family without a simulated bike is refused
// with a clear message. The Kovanta event log stays listed across a change of language.
#include "support/utility/PrivateXServer.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <ostream>

namespace {

const QString kWorkbench = QStringLiteral(GANTREL_TEST_BINARY_DIR "/support/gantrel_workbench");

struct WorkbenchRun
{
    int exitCode = -1;
    bool crashed = true;
    QStringList out;
    QString err;
};

class WorkbenchTest : public ::testing::Test
{
protected:
    WorkbenchRun run(const QStringList& arguments, int timeoutMs = 120000, bool offscreen = false)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), m_home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral(".config")));
        env.insert(QStringLiteral("DISPLAY"), s_x->display());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), offscreen ? QStringLiteral("offscreen") : QStringLiteral("xcb"));
        QProcess process;
        process.setProcessEnvironment(env);
        process.start(kWorkbench, arguments);
        WorkbenchRun result;
        if (!process.waitForStarted(5000) || !process.waitForFinished(timeoutMs)) {
            process.kill();
            process.waitForFinished(2000);
            result.err = QStringLiteral("did not end in time: ") + QString::fromLocal8Bit(process.readAllStandardError());
            return result;
        }
        result.crashed = process.exitStatus() != QProcess::NormalExit;
        result.exitCode = process.exitCode();
        result.out = QString::fromLocal8Bit(process.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        result.err = QString::fromLocal8Bit(process.readAllStandardError());
        return result;
    }

    static QString valueOf(const WorkbenchRun& r, const QString& key)
    {
        for (const QString& line : r.out)
            if (line.startsWith(key + QLatin1Char(' ')))
                return line.mid(key.size() + 1);
        return {};
    }

    // Every value of the key, in order.
    static QStringList valuesOf(const WorkbenchRun& r, const QString& key)
    {
        QStringList values;
        for (const QString& line : r.out)
            if (line.startsWith(key + QLatin1Char(' ')))
                values << line.mid(key.size() + 1);
        return values;
    }

    static void SetUpTestSuite() { s_x = new gantrel::test::PrivateXServer; }
    static void TearDownTestSuite()
    {
        delete s_x;
        s_x = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(QFileInfo(kWorkbench).isExecutable()) << "build the target gantrel_workbench";
        ASSERT_FALSE(s_x->display().isEmpty()) << s_x->error().toStdString();
        ASSERT_TRUE(m_home.isValid());
    }

    static inline gantrel::test::PrivateXServer* s_x = nullptr;
    QTemporaryDir m_home;
};

TEST_F(WorkbenchTest, ConnectsEveryModuleShowsTheSerialAndEndsCleanly)
{
    QTemporaryDir shots;
    ASSERT_TRUE(shots.isValid());
    const WorkbenchRun r =
        run({QStringLiteral("--family"), QStringLiteral("quorra"), QStringLiteral("--role"), QStringLiteral("DEALER"),
             QStringLiteral("--report-after-connect"), QStringLiteral("--screenshot"), shots.path()});
    ASSERT_FALSE(r.crashed) << r.err.toStdString();
    EXPECT_EQ(r.exitCode, 0) << r.out.join('\n').toStdString() << "\n" << r.err.toStdString();
    EXPECT_EQ(valueOf(r, QStringLiteral("role")), QStringLiteral("DEALER"));
    for (const char* module : {"motor", "display", "battery", "torquesensor", "iot", "gearsensor", "rangeextender"})
        EXPECT_EQ(valueOf(r, QStringLiteral("module ") + QLatin1String(module)), QStringLiteral("APP_CONNECTED"))
            << module;
    EXPECT_EQ(valueOf(r, QStringLiteral("page")),
              QStringLiteral("basic::controllers::QorProductInformationDataController"));
    EXPECT_EQ(valueOf(r, QStringLiteral("serial")), QStringLiteral("1234567890123456"));
    const QImage shot(QDir(shots.path()).filePath(QStringLiteral("workbench-quorra-dealer.png")));
    EXPECT_FALSE(shot.isNull());
    EXPECT_GE(shot.width(), 1000);
}

TEST_F(WorkbenchTest, ASilencedModuleStaysAwayAndTheRestConnects)
{
    const WorkbenchRun r = run({QStringLiteral("--faults"), QStringLiteral("silent:battery,late-log"),
                                QStringLiteral("--report-after-connect")});
    ASSERT_FALSE(r.crashed) << r.err.toStdString();
    EXPECT_EQ(r.exitCode, 0) << r.out.join('\n').toStdString() << "\n" << r.err.toStdString();
    EXPECT_EQ(valueOf(r, QStringLiteral("role")), QStringLiteral("BASIC"));
    EXPECT_EQ(valueOf(r, QStringLiteral("module battery")), QStringLiteral("SILENT"));
    EXPECT_EQ(valueOf(r, QStringLiteral("module motor")), QStringLiteral("APP_CONNECTED"));
    EXPECT_EQ(valueOf(r, QStringLiteral("serial")), QStringLiteral("1234567890123456"));
}

// A remote-support session run from the program itself: the workbench starts the local
// remote-support test service and points the program's remote.* settings at it; the about
// window's panel is opened, the request accepted and the chat answered through the widgets, and
// the test service, as the supporter, reads the simulated torque sensor's serial number and
// hardware revision through the session. Closing the window hands the bike back to the program.
TEST_F(WorkbenchTest, ASupporterReadsTheBikeThroughASessionAcceptedInTheAboutWindow)
{
    QTemporaryDir shots;
    ASSERT_TRUE(shots.isValid());
    const WorkbenchRun r = run({QStringLiteral("--remote-session"), QStringLiteral("--screenshot"), shots.path()},
                               240000);
    ASSERT_FALSE(r.crashed) << r.err.toStdString();
    ASSERT_EQ(r.exitCode, 0) << r.out.join('\n').toStdString() << "\n" << r.err.toStdString();
    EXPECT_EQ(valuesOf(r, QStringLiteral("remote panel")), (QStringList{"enterNameStepBox", "chatBox"}));
    EXPECT_FALSE(valueOf(r, QStringLiteral("remote user")).isEmpty());
    EXPECT_EQ(valueOf(r, QStringLiteral("remote request from")), QStringLiteral("Eve"));
    EXPECT_EQ(valueOf(r, QStringLiteral("remote relay")), QStringLiteral("ACTIVE"));
    // Serial number 20230517 and hardware revision 3, little-endian, as the bike holds them; the
    // program's own product page read the same serial number before the session.
    EXPECT_EQ(valuesOf(r, QStringLiteral("remote read")), (QStringList{"09 75b13401", "04 03000000"}));
    EXPECT_EQ(valueOf(r, QStringLiteral("remote page torque-sensor serial")), QStringLiteral("20230517"));
    EXPECT_EQ(valueOf(r, QStringLiteral("remote supporter got")),
              QStringLiteral("Thanks, the bike is on the stand and switched on."));
    const QStringList chat = valuesOf(r, QStringLiteral("remote chat"));
    ASSERT_EQ(chat.size(), 2) << r.out.join('\n').toStdString();
    EXPECT_TRUE(chat[0].contains(QStringLiteral(" : Eve >> Hello, this is Eve"))) << chat[0].toStdString();
    EXPECT_TRUE(chat[1].contains(QStringLiteral(" : Anna >> Thanks, the bike is on the stand"))) << chat[1].toStdString();
    EXPECT_EQ(valueOf(r, QStringLiteral("remote closed, relay")), QStringLiteral("OFF"));
    for (const char* module : {"motor", "torquesensor", "display", "battery"})
        EXPECT_EQ(valueOf(r, QStringLiteral("remote after module ") + QLatin1String(module)), QStringLiteral("APP_CONNECTED"))
            << module;
    const QStringList sessionShots =
        QDir(shots.path()).entryList({QStringLiteral("workbench-quorra-basic-en-remote-*-session.png")});
    ASSERT_EQ(sessionShots.size(), 1) << QDir(shots.path()).entryList().join(' ').toStdString();
    EXPECT_FALSE(QImage(QDir(shots.path()).filePath(sessionShots.front())).isNull());
}

// The Brenna family: the simulated unit is plugged into the program's device scanner and the
// window shows the family as connected with the unit's software.
TEST_F(WorkbenchTest, PlugsTheSimulatedTorvelUnitIn)
{
    const WorkbenchRun r =
        run({QStringLiteral("--family"), QStringLiteral("brenna"), QStringLiteral("--report-after-connect")});
    ASSERT_FALSE(r.crashed) << r.err.toStdString();
    EXPECT_EQ(r.exitCode, 0) << r.out.join('\n').toStdString() << "\n" << r.err.toStdString();
    EXPECT_EQ(valueOf(r, QStringLiteral("unit")), QStringLiteral("APPLICATION"));
    EXPECT_EQ(valueOf(r, QStringLiteral("family")), QStringLiteral("BRENNA"));
    EXPECT_EQ(valueOf(r, QStringLiteral("product version")), QStringLiteral("2.21"));
}

// The Kovanta family, listed for this run, with a maker's role: the whole simulated Kovanta bike
// on the program's TCP CAN simulator, bound through the CAN set-up dialog's Kovanta row; every
// component reaches its application and the family chooser offers KV1.
TEST_F(WorkbenchTest, BindsTheKovantaBikeThroughTheKovantaRowAndOffersKV1)
{
    const WorkbenchRun r = run({QStringLiteral("--family"), QStringLiteral("kovanta"), QStringLiteral("--role"),
                                QStringLiteral("VELKO_SERVICE"), QStringLiteral("--report-after-connect")});
    ASSERT_FALSE(r.crashed) << r.err.toStdString();
    EXPECT_EQ(r.exitCode, 0) << r.out.join('\n').toStdString() << "\n" << r.err.toStdString();
    EXPECT_EQ(valueOf(r, QStringLiteral("kovanta-row")), QStringLiteral("BOUND"));
    for (const char* component :
         {"driveunit", "torquesensor", "battery", "vcu", "connectorbracket", "remote", "integrationcable"})
        EXPECT_EQ(valueOf(r, QStringLiteral("module ") + QLatin1String(component)), QStringLiteral("APP_CONNECTED"))
            << component;
    EXPECT_TRUE(valueOf(r, QStringLiteral("chooser")).split(QLatin1Char(',')).contains(QStringLiteral("KV1")))
        << valueOf(r, QStringLiteral("chooser")).toStdString();
}

// Every page of a family, then the settings, about and CAN set-up windows, walked offscreen as
// a maker (who sees every entry): under German no visible text is the English text of a key
// that has a German one. The English walk shows the check sees those texts when they are there.
struct LanguageWalk
{
    const char* family;
    const char* language;
};

void PrintTo(const LanguageWalk& walk, std::ostream* os)
{
    *os << walk.family << ' ' << walk.language;
}

class WorkbenchLanguageTest : public WorkbenchTest, public ::testing::WithParamInterface<LanguageWalk>
{
};

TEST_P(WorkbenchLanguageTest, NoEnglishTextWhereTheLanguageHasItsOwn)
{
    const LanguageWalk walk = GetParam();
    const WorkbenchRun r = run({QStringLiteral("--family"), QLatin1String(walk.family), QStringLiteral("--role"),
                                QStringLiteral("VELKO_SUPERUSER"), QStringLiteral("--language"),
                                QLatin1String(walk.language), QStringLiteral("--untranslated")},
                               240000, true);
    ASSERT_FALSE(r.crashed) << r.err.toStdString();
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    QStringList found;
    for (const QString& line : r.out)
        if (line.startsWith(QLatin1String("untranslated ")))
            found << line;
    const QStringList counts = valueOf(r, QStringLiteral("compared")).split(QLatin1Char(' '));
    ASSERT_EQ(counts.size(), 3) << r.out.join('\n').toStdString();
    EXPECT_GT(counts[0].toInt(), 100) << "the walk saw the pages' texts";
    EXPECT_GT(counts[2].toInt(), 500) << "the German bundle's texts are watched";
    if (QLatin1String(walk.language) == QLatin1String("en"))
        EXPECT_GT(found.size(), 20) << "the English pages show the watched texts";
    else
        EXPECT_TRUE(found.isEmpty()) << found.join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Families, WorkbenchLanguageTest,
                         ::testing::Values(LanguageWalk{"quorra", "de"}, LanguageWalk{"brenna", "de"},
                                           LanguageWalk{"kovanta", "de"}, LanguageWalk{"quorra", "en"}),
                         [](const ::testing::TestParamInfo<LanguageWalk>& info) {
                             return std::string(info.param.family) + "_" + info.param.language;
                         });

struct Refusal
{
    QStringList arguments;
    int exitCode;
    const char* message;
};

// The Kovanta event log read from the bike in the program's window, then the language changed to
// German in the settings: the page says it in German and still lists every record.
TEST_F(WorkbenchTest, ALanguageSwitchKeepsTheKovantaRecordsRead)
{
    QTemporaryDir shots;
    ASSERT_TRUE(shots.isValid());
    const WorkbenchRun r = run({QStringLiteral("--family"), QStringLiteral("kovanta"), QStringLiteral("--role"),
                                QStringLiteral("VELKO_SUPERUSER"), QStringLiteral("--screenshot"), shots.path(),
                                QStringLiteral("--language-switch")});
    ASSERT_FALSE(r.crashed) << r.err.toStdString();
    ASSERT_EQ(r.exitCode, 0) << r.out.join('\n').toStdString() << "\n" << r.err.toStdString();
    EXPECT_EQ(valueOf(r, QStringLiteral("records before")), QStringLiteral("21"));
    EXPECT_EQ(valueOf(r, QStringLiteral("records after")), QStringLiteral("21"));
    EXPECT_EQ(valueOf(r, QStringLiteral("heading after")), QStringLiteral("PROTOKOLLE"));
    EXPECT_EQ(valueOf(r, QStringLiteral("counter after")), QStringLiteral("Angezeigt: 21 Logs"));
    for (const char* language : {"en", "de"})
        EXPECT_FALSE(
            QImage(QDir(shots.path())
                       .filePath(
                           QStringLiteral("workbench-kovanta-velko_superuser-logs-%1.png").arg(QLatin1String(language))))
                .isNull())
            << language;
}

TEST_F(WorkbenchTest, RefusesWhatItCannotPlay)
{
    const Refusal cases[] = {
        {{QStringLiteral("--family"), QStringLiteral("kovanta"), QStringLiteral("--faults"),
          QStringLiteral("silent:motor")},
         2,
         "unknown fault \"silent:motor\""},
        {{QStringLiteral("--role"), QStringLiteral("PILOT")}, 2, "unknown role \"PILOT\""},
        {{QStringLiteral("--language-switch")}, 2, "--language-switch wants --screenshot DIR"},
        {{QStringLiteral("--family"), QStringLiteral("brenna"), QStringLiteral("--remote-session")},
         2,
         "--remote-session relays the Quorra bike"},
        {{QStringLiteral("--role"), QStringLiteral("VELKO_SERVICE"), QStringLiteral("--remote-session")},
         2,
         "--remote-session wants the role BASIC or DEALER"},
        {{QStringLiteral("--faults"), QStringLiteral("silent:brakes")}, 2, "unknown fault \"silent:brakes\""},
        {{QStringLiteral("--family"), QStringLiteral("brenna"), QStringLiteral("--faults"),
          QStringLiteral("silent:motor")},
         2,
         "unknown Brenna fault \"silent:motor\""},
    };
    for (const Refusal& c : cases) {
        const WorkbenchRun r = run(c.arguments, 30000);
        EXPECT_FALSE(r.crashed) << c.message;
        EXPECT_EQ(r.exitCode, c.exitCode) << c.message << ": " << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QLatin1String(c.message))) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << c.message; // it never built a window
    }
}

} // namespace
