// The customizer page's frame on a simulated unit: taking over the unit's values, the write with
// its alert and re-read, the default write, an unconfirmed write, and the connection dialogs.
#include "basic/controllers/brenna/RidingBehaviourPageFixture.h"

#include <QElapsedTimer>

#include <atomic>
#include <thread>

namespace gantrel::test {
namespace {

const CustomizationProfile& ECO = CustomizationProfile::ECO();
const CustomizationProfile& MODERATE = CustomizationProfile::MODERATE();
const CustomizationProfile& PERFORMANCE = CustomizationProfile::PERFORMANCE();

class RidingBehaviourPageTest : public RidingBehaviourPageFixture
{
protected:
    int indexOf(const QString& name) const
    {
        for (int i = 0; i < m_page->profileLibrary().comboCount(); ++i)
            if (m_page->profileLibrary().comboProfile(i)->getName() == name)
                return i;
        return -1;
    }
    QString selectedName() const
    {
        const auto* p = m_page->profileLibrary().selectedProfile();
        return p ? p->getName().value_or(QString()) : QStringLiteral("<none>");
    }
    // Clicks the read button and waits until the page has taken the answer.
    void clickRead()
    {
        const std::size_t before = m_unit->unit().receivedFrames(3, 6).size();
        QTest::mouseClick(find<QPushButton>("btnRefresh"), Qt::LeftButton);
        ASSERT_TRUE(m_unit->unit().waitForFrames(3, 6, before + 1));
        ASSERT_TRUE(eventually([&] { return find("waiting_pane")->isHidden(); }));
    }
    std::vector<QByteArray> writes() const { return m_unit->unit().receivedFrames(3, 5); }
};

TEST_F(RidingBehaviourPageTest, TakingOverTheUnitsValuesAfterARead)
{
    struct Case
    {
        const char* name;
        const char* select;               // stored profile selected before the read
        bool moveSlider;                  // the working values moved away from it
        const CustomizationProfile* unit; // what the unit holds; none: no answer
        const char* selected;             // afterwards
        int auvelMaxPower;                // afterwards
        bool question;
    };
    const Case cases[] = {
        {"incomplete answer", "Eco", true, nullptr, "Eco", 150, false},
        {"selected and working equal", "Eco", false, &ECO, "Eco", 70, false},
        {"selected equal, working moved", "Eco", true, &ECO, "Eco", 70, false},
        {"another entry equal", "Eco", false, &PERFORMANCE, "Perf", 120, false},
        {"no entry, none selected", nullptr, false, &MODERATE, "<none>", 100, false},
        {"no entry, another selected", "Eco", false, &MODERATE, "Eco", 70, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        plug();
        if (c.unit)
            m_unit->unit().setAnswer(3, 6, ridingPayload(unitValuesOf(*c.unit)));
        else
            m_unit->unit().clearAnswers(3, 6);
        storedProfile(QStringLiteral("Eco"), ECO);
        storedProfile(QStringLiteral("Perf"), PERFORMANCE);
        m_timings.waitingPane = std::chrono::milliseconds(300);
        RidingBehaviourController::setDefaultTimings(m_timings);
        open();
        if (c.select)
            combo()->setCurrentIndex(indexOf(QString::fromLatin1(c.select)));
        if (c.moveSlider)
            slider(MODE::AUVEL, Q::MAX_POWER)->setDoubleValue(150);
        clickRead();
        if (c.question) {
            QPushButton* cont = popUpButton(QStringLiteral("Continue"));
            ASSERT_NE(cont, nullptr);
            EXPECT_EQ(selectedName(), QString::fromLatin1(c.selected)); // nothing taken before the answer
            QTest::mouseClick(cont, Qt::LeftButton);
            EXPECT_TRUE(eventually([&] { return value(MODE::AUVEL, Q::MAX_POWER) == 100; }));
            EXPECT_EQ(selectedName(), QStringLiteral("<none>"));
        } else {
            QTest::qWait(50);
            EXPECT_FALSE(popUpShows(QStringLiteral("import the setting")));
            EXPECT_EQ(selectedName(), QString::fromLatin1(c.selected));
            EXPECT_EQ(value(MODE::AUVEL, Q::MAX_POWER), c.auvelMaxPower);
            EXPECT_EQ(slider(MODE::AUVEL, Q::MAX_POWER)->doubleValue(), c.auvelMaxPower);
        }
        TearDown();
        SetUp();
    }
}

TEST_F(RidingBehaviourPageTest, TakingOverTheUnitsValuesWhenLaidOut)
{
    // At lay-out nothing is selected yet: an incomplete record changes nothing, an equal entry
    // is selected, other values are taken without a question.
    struct Case
    {
        const char* name;
        const CustomizationProfile* unit;
        const char* selected;
        int auvelMaxPower;
    };
    const Case cases[] = {{"incomplete", nullptr, "<none>", 100},
                          {"entry equal", &PERFORMANCE, "Perf", 120},
                          {"no entry", &ECO, "<none>", 70}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        plug();
        if (c.unit) {
            m_unit->unit().setAnswer(3, 6, ridingPayload(unitValuesOf(*c.unit)));
            readUnit();
        }
        storedProfile(QStringLiteral("Perf"), PERFORMANCE);
        open();
        EXPECT_EQ(selectedName(), QString::fromLatin1(c.selected));
        EXPECT_EQ(value(MODE::AUVEL, Q::MAX_POWER), c.auvelMaxPower);
        EXPECT_FALSE(popUpShows(QStringLiteral("import the setting")));
        TearDown();
        SetUp();
    }
}

TEST_F(RidingBehaviourPageTest, TheHighPowerAlertAsksAtItsBoundary)
{
    struct Case
    {
        int maxPower;
        int support;
        bool alert;
    };
    for (const Case& c : {Case{251, 249, true}, Case{250, 249, false}, Case{300, 250, false}}) {
        SCOPED_TRACE(std::to_string(c.maxPower) + "/" + std::to_string(c.support));
        plug();
        readUnit();
        open();
        slider(MODE::MERREN, Q::MAX_POWER)->setDoubleValue(c.maxPower);
        slider(MODE::MERREN, Q::SUPPORT_FACTOR)->setDoubleValue(c.support);
        QTest::mouseClick(find<QPushButton>("btnWrite"), Qt::LeftButton);
        if (c.alert) {
            ASSERT_NE(popUpButton(QStringLiteral("Continue")), nullptr);
            EXPECT_TRUE(popUpShows(QStringLiteral("over 250 watts")));
            EXPECT_TRUE(writes().empty());
            QTest::mouseClick(popUpButton(QStringLiteral("Continue")), Qt::LeftButton);
        }
        ASSERT_TRUE(m_unit->unit().waitForFrames(3, 5, 1));
        const QByteArray frame = writes().front();
        EXPECT_EQ(static_cast<std::uint8_t>(frame[2 + 5 + 3]) | static_cast<std::uint8_t>(frame[2 + 5 + 4]) << 8,
                  c.maxPower);
        TearDown();
        SetUp();
    }
}

TEST_F(RidingBehaviourPageTest, ACancelledAlertStoresAndWritesNothing)
{
    plug();
    readUnit();
    storedProfile(QStringLiteral("Tour"), MODERATE);
    open();
    combo()->setCurrentIndex(0);
    slider(MODE::AUVEL, Q::MAX_POWER)->setDoubleValue(260);
    slider(MODE::AUVEL, Q::SUPPORT_FACTOR)->setDoubleValue(200);
    QTest::mouseClick(find<QPushButton>("btnWrite"), Qt::LeftButton);
    QTest::mouseClick(popUpButton(QStringLiteral("Cancel")), Qt::LeftButton);
    for (const QByteArray& f : m_unit->takeFrames())
        EXPECT_NE(f.left(2), QByteArray("\x03\x05", 2));
    const auto stored = CustomizationProfile::loadSavedProfiles();
    ASSERT_EQ(stored.size(), 1U);
    EXPECT_TRUE(stored[0].hasEqualvalues(MODERATE));
}

TEST_F(RidingBehaviourPageTest, AWriteIsReadBackAfterItsDelayAndStoresTheSelectedProfile)
{
    plug();
    readUnit();
    storedProfile(QStringLiteral("Tour"), MODERATE);
    open();
    combo()->setCurrentIndex(0);
    slider(MODE::BRAXO, Q::RAMP_UP)->setDoubleValue(77);
    const std::size_t reads = m_unit->unit().receivedFrames(3, 6).size();
    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(find<QPushButton>("btnWrite"), Qt::LeftButton);
    EXPECT_TRUE(shown("waiting_pane"));
    ASSERT_TRUE(m_unit->unit().waitForFrames(3, 6, reads + 1));
    EXPECT_GE(clock.elapsed(), 200);
    const auto frames = m_unit->unit().receivedFrames();
    const auto write = std::find_if(frames.begin(), frames.end(),
                                    [](const QByteArray& f) { return f.startsWith("\x03\x05"); });
    ASSERT_NE(write, frames.end());
    EXPECT_TRUE(std::any_of(write, frames.end(), [](const QByteArray& f) { return f == QByteArray("\x03\x06", 2); }));
    EXPECT_EQ(static_cast<int>((*write)[2 + 10]), 77);
    ASSERT_TRUE(eventually([&] { return find("waiting_pane")->isHidden(); }));
    // The re-read shows what the unit now holds: the stored profile, saved with the new values.
    EXPECT_EQ(selectedName(), QStringLiteral("Tour"));
    EXPECT_EQ(CustomizationProfile::loadSavedProfiles()[0].getSupportSettings()->at(MODE::BRAXO).getRampUp(), 77);
    EXPECT_FALSE(saveEnabled());
}

TEST_F(RidingBehaviourPageTest, WritingTheDefaultClearsTheChooserFirst)
{
    plug(2.21, unitValuesOf(ECO));
    readUnit();
    storedProfile(QStringLiteral("Eco"), ECO);
    open();
    ASSERT_EQ(selectedName(), QStringLiteral("Eco"));
    QTest::mouseClick(find<QPushButton>("btnWriteDefaults"), Qt::LeftButton);
    QTest::mouseClick(popUpButton(QStringLiteral("Continue")), Qt::LeftButton);
    EXPECT_EQ(selectedName(), QStringLiteral("<none>"));
    EXPECT_EQ(value(MODE::AUVEL, Q::MAX_POWER), 70); // the working profile is not touched
    ASSERT_TRUE(m_unit->unit().waitForFrames(3, 5, 1));
    EXPECT_TRUE(eventually([&] { return value(MODE::AUVEL, Q::MAX_POWER) == 100; }));
    EXPECT_EQ(selectedName(), QStringLiteral("<none>"));
}

TEST_F(RidingBehaviourPageTest, AWriteNoAnswerConfirmsIsReported)
{
    m_timings.writeConfirm = std::chrono::milliseconds(400);
    m_timings.waitingPane = std::chrono::milliseconds(400);
    plug();
    readUnit();
    open();
    m_unit->unit().setKeepsRidingBehaviour(false);
    m_unit->unit().clearAnswers(3, 6);
    QTest::mouseClick(find<QPushButton>("btnWrite"), Qt::LeftButton);
    EXPECT_TRUE(eventually([&] { return popUpShows(QStringLiteral("did not confirm")); }));
}

TEST_F(RidingBehaviourPageTest, AnAnsweredWriteReportsNothing)
{
    m_timings.writeConfirm = std::chrono::milliseconds(1500);
    plug();
    readUnit();
    open();
    QTest::mouseClick(find<QPushButton>("btnWrite"), Qt::LeftButton);
    ASSERT_TRUE(eventually([&] { return find("waiting_pane")->isHidden(); }));
    QTest::qWait(1600);
    EXPECT_FALSE(popUpShows(QStringLiteral("did not confirm")));
}

TEST_F(RidingBehaviourPageTest, AQuestionRaisedWhileThePageIsHiddenShowsOnlyWithThePage)
{
    plug();
    readUnit();
    storedProfile(QStringLiteral("Eco"), ECO);
    open();
    combo()->setCurrentIndex(0);
    m_view->hide();
    // Another page reads the riding behaviour: its answer differs from the selected profile.
    m_unit->torvel().readRidingBehaviourData();
    QPushButton* cont = nullptr;
    ASSERT_TRUE(eventually([&] {
        for (auto* b : m_view->findChildren<QPushButton*>())
            if (b->text() == QStringLiteral("Continue") && b->isVisibleTo(m_view))
                cont = b;
        return cont != nullptr;
    }));
    EXPECT_FALSE(cont->isVisible());
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top == m_view || !top->isVisible())
            continue;
        for (auto* b : top->findChildren<QPushButton*>())
            EXPECT_NE(b->text(), QStringLiteral("Continue"));
    }
    m_view->show();
    EXPECT_TRUE(cont->isVisible());
}

TEST_F(RidingBehaviourPageTest, ConnectionDialogsFollowTheUnit)
{
    plug(2.0);
    open();
    auto buttonsEnabled = [&] {
        return find<QPushButton>("btnWrite")->isEnabled() && find<QPushButton>("btnWriteDefaults")->isEnabled()
               && find<QPushButton>("btnRefresh")->isEnabled();
    };
    auto& status = m_unit->torvel().getStatus();
    EXPECT_TRUE(buttonsEnabled());
    EXPECT_FALSE(m_page->notConnectedDialog()->isOpen());
    EXPECT_FALSE(m_page->notCompatibleDialog()->isOpen());

    // Unplugged (reported on another thread): the not-connected dialog, buttons off.
    std::thread([&] { status.setBrainUSBConnected(false, 0.0); }).join();
    ASSERT_TRUE(eventually([&] { return m_page->notConnectedDialog()->isOpen(); }));
    EXPECT_FALSE(buttonsEnabled());

    // An old unit: the system information is asked first (no answer here), then the check.
    std::thread([&] { status.setBrainUSBConnected(true, 1.99); }).join();
    ASSERT_TRUE(eventually([&] { return m_page->notCompatibleDialog()->isOpen(); }));
    EXPECT_TRUE(eventually([&] { return !m_page->notConnectedDialog()->isOpen(); }));
    EXPECT_FALSE(buttonsEnabled());
    EXPECT_TRUE(m_unit->unit().waitForFrames(6, 1, 1));

    // The OK button only closes its dialog.
    QTest::mouseClick(find<QPushButton>("firmwareNotCombatibleBtn"), Qt::LeftButton);
    ASSERT_TRUE(eventually([&] { return !m_page->notCompatibleDialog()->isOpen(); }));
    EXPECT_FALSE(buttonsEnabled());

    // A click in the header box while the unit is too old shows why the buttons are off.
    QTest::mouseClick(find<QPushButton>("btnWrite"), Qt::LeftButton);
    EXPECT_TRUE(eventually([&] { return m_page->notCompatibleDialog()->isOpen(); }));

    // In the bootloader nothing changes.
    status.setBootloaderUSBConnected(true);
    std::thread([&] { status.setBrainUSBConnected(false, 0.0); }).join();
    QTest::qWait(100);
    EXPECT_TRUE(m_page->notCompatibleDialog()->isOpen());
    EXPECT_FALSE(m_page->notConnectedDialog()->isOpen());
    status.setBootloaderUSBConnected(false);

    // A compatible unit closes every dialog and enables the buttons.
    std::thread([&] { status.setBrainUSBConnected(true, 2.02); }).join();
    EXPECT_TRUE(eventually([&] { return !m_page->notCompatibleDialog()->isOpen() && buttonsEnabled(); }));
}

TEST_F(RidingBehaviourPageTest, TheHeaderClickFilterLeavesACompatibleUnitAlone)
{
    struct Case
    {
        double version;
        bool dialog;
    };
    for (const Case& c : {Case{1.9, true}, Case{2.0, false}}) {
        plug(c.version);
        open();
        if (m_page->notCompatibleDialog()->isOpen()) {
            QTest::mouseClick(find<QPushButton>("firmwareNotCombatibleBtn"), Qt::LeftButton);
            ASSERT_TRUE(eventually([&] { return !m_page->notCompatibleDialog()->isOpen(); }));
        }
        QTest::mouseClick(find<QPushButton>("btnRefresh"), Qt::LeftButton);
        // The dialog opens from the event loop: waited for where it is due, a short look where not.
        if (c.dialog) {
            EXPECT_TRUE(eventually([&] { return m_page->notCompatibleDialog()->isOpen(); })) << c.version;
        } else {
            QTest::qWait(20);
            EXPECT_FALSE(m_page->notCompatibleDialog()->isOpen()) << c.version;
        }
        TearDown();
        SetUp();
    }
}

TEST_F(RidingBehaviourPageTest, WaitingPaneTimeOutsAreNeverCancelled)
{
    // Scaled down: time-outs of 600 ms; a read answered after 100 ms, then a write whose
    // re-read is answered only after 2 s. The read's time-out hides the pane while the write
    // still waits.
    m_timings.waitingPane = std::chrono::milliseconds(600);
    m_timings.writeConfirm = std::chrono::milliseconds(10000);
    plug();
    readUnit();
    open();
    auto& unit = m_unit->unit();
    unit.setKeepsRidingBehaviour(false);
    const QByteArray values = ridingPayload(unitValuesOf(MODERATE));
    unit.setAnswers(3, 6, {arvion::SimulatedTorvelUnit::answer(3, 6, values, std::chrono::milliseconds(100))});
    auto* pane = find("waiting_pane");
    QTest::mouseClick(find<QPushButton>("btnRefresh"), Qt::LeftButton);
    EXPECT_FALSE(pane->isHidden());
    ASSERT_TRUE(eventually([&] { return pane->isHidden(); }));
    QTest::qWait(350);
    unit.setAnswers(3, 6, {arvion::SimulatedTorvelUnit::answer(3, 6, values, std::chrono::milliseconds(2000))});
    const std::size_t sent = unit.sentMessages();
    QTest::mouseClick(find<QPushButton>("btnWrite"), Qt::LeftButton);
    EXPECT_FALSE(pane->isHidden());
    ASSERT_TRUE(eventually([&] { return pane->isHidden(); }));
    EXPECT_EQ(unit.sentMessages(), sent); // hidden by the read's time-out, not by an answer
    EXPECT_TRUE(unit.waitForFrames(3, 6, 3));
}

TEST_F(RidingBehaviourPageTest, RunLaterWithoutDelayRunsAtOnceOnAWorker)
{
    plug();
    open();
    std::atomic<bool> ran{false};
    std::thread::id where;
    m_page->runLater(
        [&] {
            where = std::this_thread::get_id();
            ran = true;
        },
        std::chrono::milliseconds(0));
    ASSERT_TRUE(eventually([&] { return ran.load(); }));
    EXPECT_NE(where, std::this_thread::get_id());
}

} // namespace
} // namespace gantrel::test
