// The diagnosis test of the Brenna diagnosis page against a simulated unit: the order of what
// it asks, a delayed answer, no answer, no live data, the result texts and boxes, the live-data
// snapshot's refresh by motor speed, the battery verdict across tests, and a unit gone before
// ACCEPT.
#include "basic/controllers/brenna/DiagnosisPageFixture.h"

#include <QTest>

#include <gtest/gtest.h>

namespace gantrel::test::diagnosispage {
namespace {

using arvion::SimulatedTorvelUnit;

QByteArray request(std::uint8_t group, std::uint8_t item)
{
    return QByteArray(1, static_cast<char>(group)) + QByteArray(1, static_cast<char>(item));
}

class DiagnosisTestRunPageTest : public DiagnosisPageFixture
{
protected:
    void start()
    {
        click("btnRunDiagnosisTest");
        ASSERT_TRUE(page().testDialog()->isOpen());
        click("diagnosis_test_accept");
        EXPECT_FALSE(page().testDialog()->isOpen());
        EXPECT_TRUE(page().isWaiting());
    }

    // Runs a test the unit answers with this diagnosis payload while it streams live data.
    void runAnswered(const QString& diagnosis)
    {
        unit().setLiveData({frame(QStringLiteral("live rpm=100"))});
        unit().setAnswer(7, 8, frame(diagnosis));
        start();
        ASSERT_TRUE(settled());
        ASSERT_TRUE(page().diagnosisResultReceived());
    }

    bool shown(const char* name) { return page().control(QLatin1String(name))->isVisibleTo(m_root.get()); }

    static int indexOf(const std::vector<QByteArray>& frames, const QByteArray& request)
    {
        const auto it = std::find(frames.begin(), frames.end(), request);
        return it == frames.end() ? -1 : static_cast<int>(it - frames.begin());
    }
};

TEST_F(DiagnosisTestRunPageTest, DelayedAnswerIsShownAndTheStreamStops)
{
    unit().setLiveData({frame(QStringLiteral("live rpm=100"))});
    unit().setAnswers(
        7, 8, {SimulatedTorvelUnit::answer(7, 8, frame(QStringLiteral("diagnosis state=2 c1=2 c11=0x31")), 500ms)});
    open();
    start();
    EXPECT_EQ(label("lblOngoingTest")->text(), QStringLiteral("On-going test ... "));
    ASSERT_TRUE(settled());

    EXPECT_EQ(label("lblOngoingTest")->text(), QStringLiteral("Test Result:"));
    const QStringList lines = label("labelErrorCodes")->text().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 3) << label("labelErrorCodes")->text().toStdString();
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Soft Fault: 2 - "))) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("Hard Fault: 49 - "))) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].isEmpty());
    EXPECT_TRUE(shown("hboxSource"));
    EXPECT_TRUE(shown("vboxDiagnosisTestAdvise"));
    EXPECT_FALSE(label("lblDiagnosisTestAdvise")->text().isEmpty());
    EXPECT_TRUE(button("btnSaveDiagnosisReport")->isEnabled());
    ASSERT_TRUE(page().liveDataSnapShot().has_value());
    EXPECT_EQ(page().liveDataSnapShot()->rpmsMotor, std::optional<std::int32_t>(100));

    // Twelve reads, the battery memory, the stream, the diagnosis, then the stream's end.
    const auto frames = m_sim->takeFrames();
    const std::vector<QByteArray> reads{request(6, 1), request(1, 2), request(2, 2), request(6, 2),
                                        request(2, 4), request(2, 6), request(1, 4), request(6, 4),
                                        request(3, 2), request(1, 6), request(3, 6), request(1, 8)};
    ASSERT_GE(frames.size(), reads.size() + 4);
    EXPECT_EQ(std::vector<QByteArray>(frames.begin(), frames.begin() + 12), reads);
    const int bms = indexOf(frames, request(7, 9));
    const int live = indexOf(frames, request(4, 1));
    const int diagnosis = indexOf(frames, request(7, 8));
    const int stop = indexOf(frames, request(4, 2));
    EXPECT_TRUE(bms == 12 && live > bms && diagnosis > live && stop > diagnosis)
        << bms << " " << live << " " << diagnosis << " " << stop;
    EXPECT_TRUE(eventually([&] { return !unit().isStreaming(); }));
    // The stream was the diagnosis's own, not one the user started: its start and stop are no
    // lines of the user's console.
    for (const char* line : {"M Start live data", "M Stop live data"})
        EXPECT_FALSE(consoleHas(QLatin1String(line))) << line;
}

TEST_F(DiagnosisTestRunPageTest, NoAnswerResetsThePageAndSaysSo)
{
    unit().setLiveData({frame(QStringLiteral("live rpm=100"))});
    unit().clearAnswers(7, 8);
    auto timings = shortTimings();
    timings.diagnosisWait = 800ms;
    open(core::auth::AuthRoles::BASIC, timings);
    start();
    ASSERT_TRUE(settled());
    EXPECT_TRUE(consoleHas(QStringLiteral("E No answer to the diagnosis request")));
    EXPECT_FALSE(page().diagnosisResultReceived());
    EXPECT_TRUE(label("lblOngoingTest")->text().isEmpty());
    EXPECT_FALSE(shown("vboxDiagnosisTestAdvise"));
    EXPECT_FALSE(shown("vbox_diagnosis_bms"));
    EXPECT_FALSE(button("btnSaveDiagnosisReport")->isEnabled());
    const auto frames = m_sim->takeFrames();
    EXPECT_GT(indexOf(frames, request(4, 2)), indexOf(frames, request(7, 8)));
}

TEST_F(DiagnosisTestRunPageTest, NoLiveDataEndsTheTestAfterItsBound)
{
    unit().setLiveData({});
    unit().setAnswer(7, 8, frame(QStringLiteral("diagnosis state=0")));
    open();
    start();
    ASSERT_TRUE(settled());
    EXPECT_TRUE(consoleHas(QStringLiteral("E No live data from the Torvel: the diagnosis test has stopped")));
    EXPECT_FALSE(page().diagnosisResultReceived());
    EXPECT_TRUE(label("lblOngoingTest")->text().isEmpty());
    const auto frames = m_sim->takeFrames();
    EXPECT_EQ(indexOf(frames, request(7, 8)), -1) << "no diagnosis without a live-data snapshot";
    EXPECT_GT(indexOf(frames, request(4, 2)), indexOf(frames, request(4, 1)));
}

// Which boxes a result shows: no fault -> no source row; a missing battery hides its box.
TEST_F(DiagnosisTestRunPageTest, ResultBoxesFollowTheFaults)
{
    const struct
    {
        const char* diagnosis;
        bool source;
        bool battery;
        const char* firstLine;
    } cases[] = {
        {"diagnosis state=0", false, true, "No issues detected"},
        {"diagnosis state=1 c1=0x33", true, false, "Soft Fault: 51 - Battery not detected"},
        {"diagnosis state=2 c11=0x20", true, true, "Hard Fault: 32 - Speed sensor not detected"},
    };
    open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.diagnosis);
        runAnswered(QString::fromLatin1(c.diagnosis));
        EXPECT_EQ(label("labelErrorCodes")->text().split(QLatin1Char('\n')).front(), QString::fromLatin1(c.firstLine));
        EXPECT_EQ(shown("hboxSource"), c.source);
        EXPECT_TRUE(shown("vboxDiagnosisTestAdvise"));
        EXPECT_EQ(shown("vbox_diagnosis_bms"), c.battery);
        if (c.battery) {
            EXPECT_EQ(label("lbl_bms_body")->text(), QStringLiteral("No problems found in your Battery."));
        }
    }
}

// While the test waits for the answer, a motor at 901 RPM or more (either way) refreshes the
// snapshot; at 900 it stays the first frame's.
TEST_F(DiagnosisTestRunPageTest, FastMotorRefreshesTheSnapshot)
{
    const struct
    {
        int rpm;
        bool refreshed;
    } cases[] = {{900, false}, {901, true}, {-1200, true}, {-900, false}};
    open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rpm);
        // The test sends the frames itself: the unit does not stream.
        unit().setLiveData({});
        unit().clearAnswers(7, 8);
        const std::size_t asked = unit().receivedFrames(7, 8).size();
        const std::size_t streamed = unit().receivedFrames(4, 1).size();
        start();
        ASSERT_TRUE(eventually([&] { return unit().receivedFrames(4, 1).size() > streamed; }));
        unit().push(SimulatedTorvelUnit::answer(4, 1, frame(QStringLiteral("live rpm=5 soc=11"))));
        ASSERT_TRUE(eventually([&] { return page().liveDataSnapShot().has_value(); }));
        // The diagnosis is asked: the test polls the live record from here on.
        ASSERT_TRUE(eventually([&] { return unit().receivedFrames(7, 8).size() > asked; }));
        unit().push(SimulatedTorvelUnit::answer(4, 1, frame(QStringLiteral("live rpm=%1 soc=22").arg(c.rpm))));
        ASSERT_TRUE(eventually([&] { return m_torvel->getLiveData().snapshot().rpmsMotor == c.rpm; }));
        if (c.refreshed)
            EXPECT_TRUE(eventually([&] { return page().liveDataSnapShot()->rpmsMotor == c.rpm; }));
        else
            QTest::qWait(10 * static_cast<int>(shortTimings().diagnosisPoll.count()));
        unit().push(SimulatedTorvelUnit::answer(7, 8, frame(QStringLiteral("diagnosis state=0"))));
        ASSERT_TRUE(settled());
        ASSERT_TRUE(page().diagnosisResultReceived());
        const auto snapshot = page().liveDataSnapShot();
        ASSERT_TRUE(snapshot.has_value());
        EXPECT_EQ(snapshot->rpmsMotor, c.refreshed ? c.rpm : 5);
        EXPECT_EQ(snapshot->batterySoc, c.refreshed ? 22 : 11);
    }
}

// A battery error memory with a Fets flag gives the defective-battery verdict, which a later
// test with a clean memory keeps until the page is reset.
TEST_F(DiagnosisTestRunPageTest, DefectiveBatteryVerdictStaysUntilReset)
{
    const QString defective = QStringLiteral(
        "A problem was found in your battery. IMPORTANT! Stop using and charging the battery. Contact your dealer as "
        "soon as possible for an exchange (warranty covered).");
    unit().setAnswer(7, 9, frame(QStringLiteral("bms 1 %1:2023:3:5:10:11:12:4").arg(1u << 27)));
    open();
    runAnswered(QStringLiteral("diagnosis state=0"));
    EXPECT_EQ(page().batteryErrorMemory().size(), 1);
    EXPECT_EQ(label("lbl_bms_body")->text(), defective);

    unit().setAnswer(7, 9, frame(QStringLiteral("bms 1")));
    runAnswered(QStringLiteral("diagnosis state=0"));
    EXPECT_EQ(label("lbl_bms_body")->text(), defective);

    // A reconnection starts from an empty page.
    m_torvel->getStatus().setBrainUSBConnected(false, 2.21);
    m_torvel->getStatus().setBrainUSBConnected(true, 2.21);
    ASSERT_TRUE(eventually([&] { return !page().hasDiagnosisData(); }));
    EXPECT_EQ(page().bmsDiagnosis(), QStringLiteral("No problems found in your Battery."));
    EXPECT_TRUE(page().batteryErrorMemory().isEmpty());
}

TEST_F(DiagnosisTestRunPageTest, UnitGoneBeforeAcceptQueuesNothing)
{
    open();
    (void)m_sim->takeFrames();
    click("btnRunDiagnosisTest");
    m_torvel->getStatus().setBrainUSBConnected(false, 2.21);
    ASSERT_TRUE(eventually([&] { return !button("btnRunDiagnosisTest")->isEnabled(); }));
    click("diagnosis_test_accept");
    EXPECT_FALSE(page().testDialog()->isOpen());
    EXPECT_FALSE(page().isWaiting());
    EXPECT_EQ(page().runningTasks(), 0);
    EXPECT_EQ(m_sim->takeFrames(), std::vector<QByteArray>{});
}

} // namespace
} // namespace gantrel::test::diagnosispage
