// The Brenna diagnosis page against a simulated unit: the fault-memory read (bursts, an empty
// memory, steady arrivals, repeated numbers), the role filter and the text export, the details
// drawer, the file names of both exports, the report comment's limit, a disconnect while the
// report dialog is open, a saved report read back with pdftotext (also one with values the unit
// never sent, and one that cannot be written), and a page destroyed while it reads.
#include "basic/controllers/brenna/DiagnosisPageFixture.h"
#include "core/helpers/ui/MaterialDialog.h"

#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace gantrel::test::diagnosispage {
namespace {

using arvion::SimulatedTorvelUnit;
using core::auth::AuthRoles;

SimulatedTorvelUnit::Reply faultAnswer(const QString& fields, std::chrono::milliseconds delay = 0ms)
{
    return SimulatedTorvelUnit::answer(7, 1, frame(QStringLiteral("fault 2.21 ") + fields), delay);
}

QString pdfText(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    if (!p.waitForFinished(30000))
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

class DiagnosisBasicControllerTest : public DiagnosisPageFixture
{
protected:
    // The unit announces `count` faults and sends these answers to [7,1].
    void faultMemory(int count, std::vector<SimulatedTorvelUnit::Reply> answers)
    {
        unit().setAnswer(7, 10, frame(QStringLiteral("count n=%1").arg(count)));
        unit().setAnswers(7, 1, std::move(answers));
    }

    void readFaults()
    {
        click("btnReadFaults");
        EXPECT_TRUE(page().isWaiting());
        ASSERT_TRUE(settled());
    }

    QTableWidget* table() { return qobject_cast<QTableWidget*>(page().control(QStringLiteral("faultTable"))); }

    // A diagnosis test answered at once, so that a report can be saved.
    void runAnsweredTest()
    {
        unit().setLiveData({frame(QStringLiteral("live rpm=100 soc=80"))});
        unit().setAnswer(7, 8, frame(QStringLiteral("diagnosis state=2 c1=2")));
        click("btnRunDiagnosisTest");
        click("diagnosis_test_accept");
        ASSERT_TRUE(settled());
        ASSERT_TRUE(page().diagnosisResultReceived());
    }
};

TEST_F(DiagnosisBasicControllerTest, ReadEndsOnceEveryAnnouncedFaultIsIn)
{
    // The silence limit is far away: only the announced count can end this read.
    auto timings = shortTimings();
    timings.collection.faultSilence = 60s;
    faultMemory(3, {faultAnswer(QStringLiteral("number=1 count=3 type=1")),
                    faultAnswer(QStringLiteral("number=2 count=3 type=2")),
                    faultAnswer(QStringLiteral("number=3 count=3 type=3"))});
    open(AuthRoles::BASIC, timings);
    readFaults();
    EXPECT_EQ(page().faultMemory().size(), 3);
    ASSERT_EQ(table()->rowCount(), 3);
    EXPECT_TRUE(consoleHas(QStringLiteral("M Reading Faults")));
    EXPECT_TRUE(consoleHas(QStringLiteral("M Finished Reading Faults")));
    const auto frames = m_sim->takeFrames();
    EXPECT_NE(std::find(frames.begin(), frames.end(), QByteArray("\x07\x0A", 2)), frames.end());
    EXPECT_NE(std::find(frames.begin(), frames.end(), QByteArray("\x07\x01", 2)), frames.end());
}

TEST_F(DiagnosisBasicControllerTest, EmptyMemoryEndsByTheSilenceLimit)
{
    faultMemory(0, {});
    open();
    QElapsedTimer clock;
    clock.start();
    readFaults();
    // Not before the silence after the request has passed.
    EXPECT_GE(clock.elapsed(), 400);
    EXPECT_TRUE(page().faultMemory().isEmpty());
    EXPECT_EQ(table()->rowCount(), 0);
    EXPECT_FALSE(button("btnSaveFaults")->isEnabled());
    // No fault announced: the memory itself is not requested.
    const auto frames = m_sim->takeFrames();
    EXPECT_EQ(std::find(frames.begin(), frames.end(), QByteArray("\x07\x01", 2)), frames.end());
}

// Arrivals closer than the silence limit keep the read open until the last one; a gap longer
// than the limit ends it; a later fault with the same number replaces the earlier one.
TEST_F(DiagnosisBasicControllerTest, ArrivalsKeepTheReadOpenUntilTheySettle)
{
    struct Case
    {
        const char* name;
        int announced;
        std::vector<std::pair<int, int>> numberAndDelayMs;
        QList<int> expectedTypes; // by fault number order
    };
    const Case cases[] = {
        {"steady", 5, {{1, 0}, {2, 250}, {3, 500}, {4, 750}}, {1, 2, 3, 4}},
        {"gap", 5, {{1, 0}, {2, 1200}}, {1}},
        {"same number", 2, {{1, 0}, {1, 200}}, {2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<SimulatedTorvelUnit::Reply> answers;
        int order = 0;
        for (const auto& [number, delay] : c.numberAndDelayMs)
            answers.push_back(
                faultAnswer(QStringLiteral("number=%1 count=%2 type=%3").arg(number).arg(c.announced).arg(++order),
                            std::chrono::milliseconds(delay)));
        faultMemory(c.announced, answers);
        open();
        readFaults();
        QList<int> types;
        for (const auto& f : page().faultMemory())
            types.append(f.type);
        std::sort(types.begin(), types.end());
        EXPECT_EQ(types, c.expectedTypes);
        m_page.reset();
        QThreadPool::globalInstance()->waitForDone();
        ASSERT_TRUE(unit().waitUntilSent(5s));
    }
}

TEST_F(DiagnosisBasicControllerTest, SpeedSensorAndBatteryFaultsOnlyForTheSuperUserButAlwaysExported)
{
    for (AuthRoles role : {AuthRoles::BASIC, AuthRoles::OEM_PRODUCTION, AuthRoles::VELKO_SUPERUSER}) {
        SCOPED_TRACE(static_cast<int>(role));
        faultMemory(3, {faultAnswer(QStringLiteral("number=1 count=3 type=0x20")),
                        faultAnswer(QStringLiteral("number=2 count=3 type=0x34")),
                        faultAnswer(QStringLiteral("number=3 count=3 type=0x01"))});
        open(role);
        readFaults();
        const bool superUser = role == AuthRoles::VELKO_SUPERUSER;
        EXPECT_EQ(page().faultMemory().size(), 3);
        EXPECT_EQ(table()->rowCount(), superUser ? 3 : 1);
        EXPECT_EQ(button("btnSaveFaults")->isVisibleTo(m_root.get()), superUser);

        page().nextFile = tempPath(QStringLiteral("faults%1").arg(static_cast<int>(role)));
        page().btnSaveFaultsViewClick();
        QFile file(*page().nextFile + QStringLiteral(".csv"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString csv = QString::fromUtf8(file.readAll());
        for (const char* meaning : {"32 - Speed sensor not detected", "52 - Battery", "1 - Overtemperature"})
            EXPECT_TRUE(csv.contains(QLatin1String(meaning))) << meaning << "\n" << csv.toStdString();
        m_page.reset();
        QThreadPool::globalInstance()->waitForDone();
    }
}

TEST_F(DiagnosisBasicControllerTest, DrawerShowsTheSelectedFaultsValues)
{
    faultMemory(2, {faultAnswer(QStringLiteral("number=1 count=2 type=1 temp_power=33 temp_chip=41 temp_gearbox=-91 "
                                               "voltage_power=36000")),
                    faultAnswer(QStringLiteral("number=2 count=2 type=2 temp_power=33 temp_chip=41 temp_gearbox=29 "
                                               "voltage_power=36000 voltage_logic=5000 soc=0xA5 bb=0x5A ss=0x11 km=120 "
                                               "ticks=7 support=2 set_torque=900 current=1500 rpm=2100 date=20240305 "
                                               "time=93005"))});
    open();
    readFaults();
    ASSERT_EQ(table()->rowCount(), 2);
    EXPECT_FALSE(page().faultDetailsVisible());

    table()->selectRow(0);
    EXPECT_TRUE(page().faultDetailsVisible());
    EXPECT_TRUE(page().control(QStringLiteral("faultDetailsDrawer"))->isVisible());
    const int first = page().faultMemory().front().faultNumber == 1 ? 0 : 1;
    table()->selectRow(first);
    EXPECT_EQ(label("lblFaultType")->text(), QStringLiteral("1 - Overtemperature Powerboard"));
    for (const char* name : {"lblTempPowerBoard", "lblPowerVoltage", "lblBatterySoc", "lblMotorRpms", "lblTime"})
        EXPECT_EQ(label(name)->text(), QStringLiteral("-")) << name;

    table()->selectRow(1 - first);
    const std::pair<const char*, const char*> expected[] = {
        {"lblTempPowerBoard", "33 °C"},   {"lblTempGearbox", "29 °C"},    {"lblPowerVoltage", "36000 mV"},
        {"lblLogicVoltage", "5000 mV"},   {"lblBatterySoc", "- %"},       {"lblBottomBracketDetected", "YES"},
        {"lblSpeedSensorDetected", "NO"}, {"lblTotalKm", "120 km"},       {"lblWheelTicks", "7"},
        {"lblMotorSetTorque", "900 mNm"}, {"lblMotorCurrent", "1500 mA"}, {"lblMotorRpms", "2100 RPM"},
    };
    for (const auto& [name, text] : expected)
        EXPECT_EQ(label(name)->text(), QString::fromUtf8(text)) << name;

    click("btnClose");
    EXPECT_FALSE(page().faultDetailsVisible());
    EXPECT_FALSE(page().control(QStringLiteral("faultDetailsDrawer"))->isVisible());

    // Imperial units: the stored metric values are converted before they are shown.
    page().setImperial();
    table()->selectRow(first);
    table()->selectRow(1 - first);
    EXPECT_TRUE(page().faultDetailsVisible());
    EXPECT_EQ(label("lblTempPowerBoard")->text(), QString::fromUtf8("91 °F"));
    EXPECT_EQ(label("lblTotalKm")->text(), QStringLiteral("75 Miles"));
}

TEST_F(DiagnosisBasicControllerTest, ExportsGetTheirSuffixAndKeepThePathAsChosen)
{
    faultMemory(1, {faultAnswer(QStringLiteral("number=1 count=1 type=1"))});
    open(AuthRoles::VELKO_SUPERUSER);
    readFaults();
    runAnsweredTest();
    // Chosen name (the suffix appended when asked) and the name written.
    const struct
    {
        const char* chosen;
        bool chosenWithSuffix;
        const char* written;
    } cases[] = {
        {"plain", false, "plain"},
        {"a+b%2Fc", false, "a+b%2Fc"},
        {"already", true, "already"},
    };
    for (const auto& c : cases) {
        for (const QString& suffix : {QStringLiteral(".csv"), QStringLiteral(".pdf")}) {
            const QString chosen = tempPath(QString::fromLatin1(c.chosen) + (c.chosenWithSuffix ? suffix : QString()));
            const QString written = tempPath(QString::fromLatin1(c.written) + suffix);
            SCOPED_TRACE(chosen.toStdString());
            page().nextFile = chosen;
            if (suffix == QStringLiteral(".csv")) {
                click("btnSaveFaults");
            } else {
                click("btnSaveDiagnosisReport");
                click("btnSkip");
                ASSERT_TRUE(settled());
            }
            EXPECT_TRUE(QFile::exists(written)) << m_console->lines().join('\n').toStdString();
            if (chosen != written) {
                EXPECT_FALSE(QFile::exists(chosen));
            }
        }
    }
    EXPECT_TRUE(page().chooserTitles.contains(QStringLiteral("Save Fault Memory CSV *.csv")));
    EXPECT_TRUE(page().chooserTitles.contains(QStringLiteral("Save Diagnosis Report PDF *.pdf")));
}

// Both save dialogs offer a name of their own: family, the unit's serial number, today's date.
TEST_F(DiagnosisBasicControllerTest, SaveDialogsOfferTheUnitsSerialAndTheDate)
{
    faultMemory(1, {faultAnswer(QStringLiteral("number=1 count=1 type=1"))});
    open(AuthRoles::VELKO_SUPERUSER);
    m_torvel->readTorvelProductionData();
    ASSERT_TRUE(eventually([&] { return m_torvel->getTorvelProductionData().snapshot().torvelSerialNumber.has_value(); }));
    const QString serial = QString::number(*m_torvel->getTorvelProductionData().snapshot().torvelSerialNumber);
    readFaults();
    runAnsweredTest();
    page().nextFile = std::nullopt;
    click("btnSaveFaults");
    click("btnSaveDiagnosisReport");
    click("btnOk");
    ASSERT_TRUE(settled());
    const QString day = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    EXPECT_EQ(page().chooserNames, (QStringList{QStringLiteral("Brenna_%1_%2_fault_memory.csv").arg(serial, day),
                                                QStringLiteral("Brenna_%1_%2.pdf").arg(serial, day)}));
}

TEST_F(DiagnosisBasicControllerTest, CommentTakesThreeHundredCharacters)
{
    open();
    runAnsweredTest();
    click("btnSaveDiagnosisReport");
    auto* comment = qobject_cast<QPlainTextEdit*>(page().control(QStringLiteral("issueFaced")));
    ASSERT_NE(comment, nullptr);
    ASSERT_TRUE(page().saveDialog()->isOpen());
    comment->setFocus();
    comment->setPlainText(QString(299, QLatin1Char('a')));
    comment->moveCursor(QTextCursor::End);
    QTest::keyClicks(comment, QStringLiteral("b"));
    EXPECT_EQ(comment->toPlainText().size(), 300);
    QTest::keyClicks(comment, QStringLiteral("c"));
    EXPECT_EQ(comment->toPlainText(), QString(299, QLatin1Char('a')) + QLatin1Char('b'));
    // A paste that would pass the limit is refused whole.
    comment->setPlainText(QStringLiteral("short"));
    comment->insertPlainText(QString(296, QLatin1Char('x')));
    EXPECT_EQ(comment->toPlainText(), QStringLiteral("short"));
}

// The comment box has the keyboard focus when the save dialog opens: keys typed at once, with
// no click, are the comment.
TEST_F(DiagnosisBasicControllerTest, KeysTypedWithoutAClickGoToTheComment)
{
    open();
    runAnsweredTest();
    click("btnSaveDiagnosisReport");
    ASSERT_TRUE(page().saveDialog()->isOpen());
    auto* comment = qobject_cast<QPlainTextEdit*>(page().control(QStringLiteral("issueFaced")));
    ASSERT_NE(comment, nullptr);
    QWidget* focused = page().saveDialog()->window()->focusWidget();
    ASSERT_NE(focused, nullptr);
    QTest::keyClicks(focused, QStringLiteral("Motor stutters"));
    EXPECT_EQ(comment->toPlainText(), QStringLiteral("Motor stutters"));
}

// A status change of a unit that stays connected (its bootloader device shown, a repeated
// connect notice) keeps the report dialog, the comment being typed, its focus and the result.
TEST_F(DiagnosisBasicControllerTest, AStatusChangeWhileConnectedKeepsTheCommentAndTheResult)
{
    open();
    runAnsweredTest();
    click("btnSaveDiagnosisReport");
    ASSERT_TRUE(page().saveDialog()->isOpen());
    auto* comment = qobject_cast<QPlainTextEdit*>(page().control(QStringLiteral("issueFaced")));
    ASSERT_NE(comment, nullptr);
    QTest::keyClicks(page().saveDialog()->window()->focusWidget(), QStringLiteral("Motor"));
    m_torvel->getStatus().setBootloaderUSBConnected(true);
    m_torvel->getStatus().setBootloaderUSBConnected(false);
    m_torvel->getStatus().setBrainUSBConnected(true, 2.21);
    // The page takes status changes on the UI thread: let them all arrive.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    QTest::keyClicks(page().saveDialog()->window()->focusWidget(), QStringLiteral(" stutters"));
    EXPECT_TRUE(page().saveDialog()->isOpen());
    EXPECT_EQ(comment->toPlainText(), QStringLiteral("Motor stutters"));
    EXPECT_TRUE(page().hasDiagnosisData());
    EXPECT_TRUE(button("btnSaveDiagnosisReport")->isEnabled());
}

TEST_F(DiagnosisBasicControllerTest, DisconnectClosesTheReportDialogAndDisablesTheReads)
{
    open();
    runAnsweredTest();
    click("btnSaveDiagnosisReport");
    ASSERT_TRUE(page().saveDialog()->isOpen());
    m_torvel->getStatus().setBrainUSBConnected(false, 2.21);
    EXPECT_TRUE(eventually([&] { return !page().saveDialog()->isOpen(); }));
    EXPECT_FALSE(button("btnReadFaults")->isEnabled());
    EXPECT_FALSE(button("btnRunDiagnosisTest")->isEnabled());
    EXPECT_FALSE(button("btnSaveDiagnosisReport")->isEnabled());
    // A late CONTINUE writes nothing.
    page().nextFile = tempPath(QStringLiteral("late.pdf"));
    page().ClickOnOk();
    EXPECT_TRUE(page().chooserTitles.filter(QStringLiteral("Diagnosis")).isEmpty());
    EXPECT_FALSE(page().isWaiting());
}

TEST_F(DiagnosisBasicControllerTest, SavedReportCarriesTheComment)
{
    faultMemory(1, {faultAnswer(QStringLiteral("number=1 count=1 type=1"))});
    open();
    runAnsweredTest();
    click("btnSaveDiagnosisReport");
    auto* comment = qobject_cast<QPlainTextEdit*>(page().control(QStringLiteral("issueFaced")));
    comment->setPlainText(QStringLiteral("Motor stutters uphill"));
    page().nextFile = tempPath(QStringLiteral("report"));
    click("btnOk");
    ASSERT_TRUE(settled());
    EXPECT_TRUE(consoleHas(QStringLiteral("M Preparing Diagnosis Report")));
    const QString path = tempPath(QStringLiteral("report.pdf"));
    EXPECT_TRUE(consoleHas(QStringLiteral("M Finished and Saved the Diagnosis Report, path: ") + path))
        << m_console->lines().join('\n').toStdString();
    const QString text = pdfText(path);
    EXPECT_TRUE(text.contains(QStringLiteral("Motor stutters uphill"))) << text.toStdString();
    EXPECT_EQ(page().characters(), QStringLiteral("Motor stutters uphill"));
    // The fault memory was empty, so the report read it first.
    EXPECT_EQ(page().faultMemory().size(), 1);
}

// A unit that never sends its OEM data still gets its report, with NA in those rows; a report
// that cannot be written is told in an error pop-up.
TEST_F(DiagnosisBasicControllerTest, AReportIsWrittenWithWhatTheUnitSentAndAFailureShowsAPopUp)
{
    faultMemory(1, {faultAnswer(QStringLiteral("number=1 count=1 type=1"))});
    unit().clearAnswers(2, 2); // the unit's OEM data
    open();
    runAnsweredTest();
    click("btnSaveDiagnosisReport");
    page().nextFile = tempPath(QStringLiteral("partial"));
    click("btnOk");
    ASSERT_TRUE(settled());
    const QString path = tempPath(QStringLiteral("partial.pdf"));
    EXPECT_TRUE(consoleHas(QStringLiteral("M Finished and Saved the Diagnosis Report, path: ") + path))
        << m_console->lines().join('\n').toStdString();
    const QString text = pdfText(path);
    EXPECT_TRUE(text.contains(QStringLiteral("OEM S/N: NA"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Motor S/N: 0000005551")));

    click("btnSaveDiagnosisReport");
    page().nextFile = tempPath(QStringLiteral("no/such/folder/report"));
    click("btnOk");
    ASSERT_TRUE(settled());
    EXPECT_TRUE(consoleHas(QStringLiteral("E Error while processing, go through logs")));
    EXPECT_TRUE(eventually([&] {
        for (auto* label : m_root->findChildren<QLabel*>())
            if (label->text() == QStringLiteral("DIAGNOSIS REPORT NOT SAVED") && !label->isHidden())
                return true;
        return false;
    }));
}

// The page set is loaded again while a read waits for faults that never come: the read ends at
// once and nothing reaches the gone page.
TEST_F(DiagnosisBasicControllerTest, PageGoneDuringReadStopsIt)
{
    auto timings = shortTimings();
    timings.collection.faultSilence = 60s;
    faultMemory(3, {faultAnswer(QStringLiteral("number=1 count=3 type=1"))});
    open(AuthRoles::BASIC, timings);
    click("btnReadFaults");
    ASSERT_TRUE(eventually([&] { return m_torvel->getFaultMemory().getFaultMemory().size() == 1; }));
    ASSERT_EQ(page().runningTasks(), 1);
    EXPECT_TRUE(page().unLoad());
    m_page.reset();
    EXPECT_TRUE(QThreadPool::globalInstance()->waitForDone(10000));
    EXPECT_TRUE(consoleHas(QStringLiteral("E Reading stopped: the diagnosis page has gone")));
    // A late fault reaches no collector.
    unit().push(faultAnswer(QStringLiteral("number=2 count=3 type=2")));
    EXPECT_TRUE(eventually([&] { return m_torvel->getFaultMemory().getFaultMemory().size() == 2; }));
    QCoreApplication::processEvents();
}

} // namespace
} // namespace gantrel::test::diagnosispage
