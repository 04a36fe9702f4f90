// The Brenna diagnosis page in the program's main window, on a simulated unit: the fault memory
// read and a diagnosis test answered, the language is changed to German and back; the page is
// relabelled each time and keeps the faults, the test result and its enabled report button, and
// the report saved afterwards still carries what the unit sent.
#include "basic/BasicMainController.h"
#include "basic/controllers/brenna/DiagnosisPageFixture.h"
#include "core/ControllerRegistry.h"
#include "core/Page.h"
#include "support/basic/LanguageSwitch.h"

#include <QMainWindow>
#include <QFileInfo>
#include <QProcess>
#include <QTableWidget>

#include <gtest/gtest.h>

namespace gantrel::test::diagnosispage {
namespace {

using arvion::SimulatedTorvelUnit;
using core::ServiceGantrelApp;
using core::auth::AuthRoles;
using core::helpers::ProductFamily;

// The "-" argument sends the extracted text to standard output, so no text file is left behind. If
// the tool cannot start or runs longer than 30 seconds the result is an empty string, and the
// caller's check for a phrase then fails instead of crashing.
QString pdfText(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    if (!p.waitForFinished(30000))
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Runs the page inside the real main controller instead of through the fixture's open(). m_page
// and m_root therefore stay null here, and the fixture helpers that go through m_page (click,
// label, button, settled) must not be used; press() and pageSettled() take the page as an argument
// instead.
class DiagnosisLanguageSwitchTest : public DiagnosisPageFixture
{
protected:
    void SetUp() override
    {
        DiagnosisPageFixture::SetUp();
        ServiceGantrelApp::setup(core::GantrelVariant::BASIC, AuthRoles::BASIC);
        m_main = std::make_shared<basic::BasicMainController>();
        m_main->setSlideDuration(5);
        m_main->setRoot<::gantrel::arvion::torvel::Torvel>(m_torvel);
        // The page of the table is made with short waits, on the simulated unit.
        core::ControllerRegistry::instance().registerFactory(DiagnosisBasicController::CLASS_NAME, [this] {
            // The view is registered only if the loader lacks it, so the factory can run more than
            // once.
            if (auto* loader = ServiceGantrelApp::getLoader(); !loader->hasView(DiagnosisBasicController::VIEW))
                loader->registerView(DiagnosisBasicController::VIEW, &DiagnosisBasicController::buildView);
            auto page = std::make_shared<DiagnosisPage>(shortTimings(), m_torvel);
            // Only a weak reference is kept, so the test can reach the page without prolonging its
            // life past the main controller's.
            m_diagnosis = page;
            return page;
        });
        // The factory has to be registered before this point, so that a diagnosis page created
        // from here on is the one with short waits.
        ServiceGantrelApp::prepare(m_main);
        m_stage = new QMainWindow;
        m_stage->resize(1500, 950);
        ServiceGantrelApp::windowStart(m_stage);
        settle();
    }
    void TearDown() override
    {
        // Pages, window and controller go before the base TearDown, which destroys the simulated
        // unit: m_torvel has a deleter that does nothing, so a page still holding it would not
        // keep the model alive. The factory captures this and is removed for the same reason.
        m_main->releasePageTable();
        delete m_stage;
        m_main.reset();
        core::ControllerRegistry::instance().unregisterFactory(DiagnosisBasicController::CLASS_NAME);
        DiagnosisPageFixture::TearDown();
    }
    void settle()
    {
        // Events are processed before the wait so that a pending slide can start, and again
        // afterwards to run what its end has posted. A failed ASSERT leaves only this helper, not
        // the calling test.
        QCoreApplication::processEvents();
        ASSERT_TRUE(eventually([&] { return !m_main->isAnimationRunning(); }));
        QCoreApplication::processEvents();
    }
    bool pageSettled(DiagnosisPage& page)
    {
        return eventually([&] { return page.runningTasks() == 0 && !page.isWaiting(); });
    }
    static void press(DiagnosisPage& page, const char* name)
    {
        // The cast gives null for an unknown name and for a control that is no push button. The
        // enabled check matters because click() on a disabled button does nothing, which would
        // otherwise surface much later as a missing result.
        auto* b = qobject_cast<QPushButton*>(page.control(QLatin1String(name)));
        ASSERT_TRUE(b) << name;
        ASSERT_TRUE(b->isEnabled()) << name;
        b->click();
    }

    std::shared_ptr<basic::BasicMainController> m_main;
    QMainWindow* m_stage = nullptr;
    std::weak_ptr<DiagnosisPage> m_diagnosis;
};

TEST_F(DiagnosisLanguageSwitchTest, ASwitchRelabelsThePageAndKeepsFaultsResultAndReport)
{
    std::shared_ptr<core::Page> entry;
    for (const auto& page : m_main->getPages(AuthRoles::BASIC, ProductFamily::BRENNA))
        if (page->controllerClass() == DiagnosisBasicController::CLASS_NAME)
            entry = page;
    ASSERT_TRUE(entry);
    m_main->loadPage(entry);
    settle();
    auto page = m_diagnosis.lock();
    ASSERT_TRUE(page);
    ASSERT_EQ(entry->controller(), page);

    // Replaces the fixture's count of 0. The single request (7, 1) is then answered by two frames,
    // one for each fault.
    unit().setAnswer(7, 10, frame(QStringLiteral("count n=2")));
    unit().setAnswers(7, 1,
                      {SimulatedTorvelUnit::answer(7, 1, frame(QStringLiteral("fault 2.21 number=1 count=1 type=1"))),
                       SimulatedTorvelUnit::answer(7, 1, frame(QStringLiteral("fault 2.21 number=2 count=3 type=2")))});
    // The button is enabled some time after the page is loaded, so the test waits for it before
    // pressing.
    ASSERT_TRUE(eventually([&] { return page->control(QStringLiteral("btnReadFaults"))->isEnabled(); }));
    press(*page, "btnReadFaults");
    ASSERT_TRUE(pageSettled(*page));
    // Live data must be streaming before the test starts, because the page asks for the diagnosis
    // only once it has a live-data snapshot.
    unit().setLiveData({frame(QStringLiteral("live rpm=100 soc=80"))});
    unit().setAnswer(7, 8, frame(QStringLiteral("diagnosis state=2 c1=2")));
    press(*page, "btnRunDiagnosisTest");
    press(*page, "diagnosis_test_accept");
    ASSERT_TRUE(pageSettled(*page));
    ASSERT_TRUE(page->diagnosisResultReceived());
    auto* table = qobject_cast<QTableWidget*>(page->control(QStringLiteral("faultTable")));
    ASSERT_TRUE(table);
    ASSERT_EQ(table->rowCount(), 2);

    struct Language
    {
        const char* code;
        const char* heading;
        const char* testHeading;
        const char* result;
        const char* numberColumn;
    };
    // German comes first because the page starts in English; the second pass proves that a page
    // already relabelled once can be relabelled again.
    for (const Language& l : {Language{"de", "DIAGNOSE", "DIAGNOSETEST", "Testergebnis:", "NUMMER"},
                              Language{"en", "DIAGNOSIS", "DIAGNOSIS TEST", "Test Result:", "NUMBER"}}) {
        SCOPED_TRACE(l.code);
        gantrel::test::switchLanguage(QString::fromLatin1(l.code));
        settle();
        // The same controller must still be behind the entry: a newly created page could show the
        // right headings yet would have lost the faults and the result.
        ASSERT_EQ(entry->controller(), page);
        EXPECT_EQ(m_main->getActivePage(), entry);
        EXPECT_EQ(qobject_cast<QLabel*>(page->control(QStringLiteral("titleLabel")))->text(), QLatin1String(l.heading));
        EXPECT_EQ(qobject_cast<QLabel*>(page->control(QStringLiteral("diagnosisTestHeading")))->text(),
                  QLatin1String(l.testHeading));
        EXPECT_EQ(qobject_cast<QLabel*>(page->control(QStringLiteral("lblOngoingTest")))->text(),
                  QLatin1String(l.result));
        EXPECT_EQ(table->horizontalHeaderItem(0)->text(), QLatin1String(l.numberColumn));
        EXPECT_EQ(page->faultMemory().size(), 2);
        ASSERT_EQ(table->rowCount(), 2);
        // Row 1, column 0 is the number of the second fault, number=2 in the frame sent above.
        EXPECT_EQ(table->item(1, 0)->text(), QStringLiteral("2"));
        EXPECT_TRUE(page->diagnosisResultReceived());
        EXPECT_TRUE(page->control(QStringLiteral("btnSaveDiagnosisReport"))->isEnabled());
    }

    // The report needs no new test.
    m_sim->takeFrames();
    press(*page, "btnSaveDiagnosisReport");
    // The name must be set before OK is pressed, since the chooser returns whatever nextFile holds
    // at that moment. It has no suffix, while the file looked for below is report.pdf.
    page->nextFile = tempPath(QStringLiteral("report"));
    press(*page, "btnOk");
    ASSERT_TRUE(pageSettled(*page));
    const QString path = tempPath(QStringLiteral("report.pdf"));
    ASSERT_TRUE(QFileInfo::exists(path)) << m_console->lines().join('\n').toStdString();
    const QString text = pdfText(path);
    // The production record in the fixture's read-out has motor=5551, which the report pads with
    // zeros to ten digits.
    EXPECT_TRUE(text.contains(QStringLiteral("Motor S/N: 0000005551"))) << text.toStdString();
    // The first two bytes of a request are its group and item. Earlier frames were taken just
    // before the save, so the (7, 8) request of the first test is not among these.
    for (const QByteArray& request : m_sim->takeFrames())
        EXPECT_NE(request.left(2), QByteArray("\x07\x08", 2)) << "a diagnosis test was asked again";
}

} // namespace
} // namespace gantrel::test::diagnosispage
