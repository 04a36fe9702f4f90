// The Brenna configuration page on a Torvel model linked to a simulated unit: the touch slider
// and its indicator, SET VALUES only after a configuration answer, the frames the unit
// receives (compared with the independent Python builder), the wait overlay with its time-out
// and the 12 V notice after the re-read.
#include "basic/controllers/brenna/ConfigurationDataBasicController.h"

#include "arvion/torvel/TorvelFrames.h"
#include "basic/controllers/BrennaPageFixture.h"
#include "basic/controllers/brenna/BrennaPageTexts.h"
#include "core/helpers/ui/MaterialDialog.h"
#include "support/utility/Eventually.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <gtest/gtest.h>

namespace gantrel::test {
namespace {

using basic::controllers::BrennaPageTexts;
using basic::controllers::ConfigurationDataBasicController;
using Page = BrennaTestPage<ConfigurationDataBasicController>;
using namespace std::chrono_literals;

constexpr ConfigurationDataBasicController::Timings kShort{600ms, 150ms};

// The unit's configuration answer, box off unless said.
QString configCommand(const QString& extra = {})
{
    return QStringLiteral(
               "config shaft=512 wheel=2200 gear=40 max_speed=700 max_rpm=4000 remote=0x5A support=2 logs=0x5A "
               "watts1=150 watts2=250 watts3=350 period=10 battery_mode=0xA5 cb_offset=5 gear_offset=-3 "
               "pb_offset=0 direction=1 touch=365 swipe=0x5A swipe_timeout=3 box=0xA5 wheel_adjust=4 percent=37 ")
           + extra;
}

class ConfigurationDataPageTest : public BrennaPageFixture
{
protected:
    void SetUp() override
    {
        BrennaPageFixture::SetUp();
        core::helpers::ui::MaterialDialog::setDefaultTimings({0});
    }
    void TearDown() override
    {
        m_page.reset();
        m_view.reset();
        core::helpers::ui::MaterialDialog::setDefaultTimings({});
        BrennaPageFixture::TearDown();
    }
    // The unit answers [3,2] with the configuration (box as given) and [6,1] with system info.
    void answerConfiguration(const QString& extra = {})
    {
        const auto payloads = torveltest::buildFrames({configCommand(extra), QStringLiteral("sysinfo minor=21 major=2")});
        m_sim->unit().setAnswer(3, 2, torveltest::toArray(payloads[0]));
        m_sim->unit().setAnswer(6, 1, torveltest::toArray(payloads[1]));
    }
    Page& open(Units units = Units::METRIC)
    {
        m_page = openPage<ConfigurationDataBasicController>(m_view, Role::BASIC, units, units, kShort);
        m_view->show();
        return *m_page;
    }
    template <class W>
    W* control(const char* name) const
    {
        return qobject_cast<W*>(m_page->control(QLatin1String(name)));
    }
    QString text(const char* name) const { return control<QLineEdit>(name)->text(); }
    QPushButton* setValues() const { return control<QPushButton>("btnWrite"); }
    static QByteArray built(const QString& command) { return torveltest::toArray(torveltest::buildFrame(command)); }
    // The frames the unit received, without the reads of the first display.
    std::vector<QByteArray> writes()
    {
        std::vector<QByteArray> out;
        for (const QByteArray& f : m_sim->takeFrames())
            if (!(f.size() == 2 && (f.at(0) == 3 || f.at(0) == 6)))
                out.push_back(f);
        return out;
    }
    // Whether the 12 V notice is on screen (its header label shows).
    static bool noticeShown()
    {
        for (QWidget* w : QApplication::allWidgets())
            if (auto* l = qobject_cast<QLabel*>(w); l && l->text() == QLatin1String("IMPORTANT") && l->isVisible())
                return true;
        return false;
    }

    std::shared_ptr<Page> m_page;
    std::unique_ptr<QWidget> m_view;
};

TEST(ConfigurationDataTouchTest, SliderAndIndicatorValues)
{
    struct Case
    {
        std::optional<int> percentage, raw;
        double version;
        int slider;
    };
    const Case cases[] = {
        {37, 300, 2.11, 370}, // exactly 2.11 uses the percentage
        {37, 360, 2.1, 500},  // below it the raw value: 360 is level 10
        {37, 100, 2.1, 1000}, // clamped to 150
        {37, 400, 2.1, 0},    // clamped to 380, level 0: the slider holds its minimum
        {37, 365, 2.1, 400},  // level 7.5 rounds half up to 8
        {0, 360, 2.21, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BrennaPageTexts::touchSliderValue(c.percentage, c.raw, c.version), c.slider)
            << c.version << " " << *c.raw;
    for (const auto& [value, shown] : {std::pair{1, 1}, {14, 1}, {15, 2}, {370, 37}, {1000, 100}})
        EXPECT_EQ(BrennaPageTexts::touchIndicator(value), shown) << value;
    EXPECT_EQ(BrennaPageTexts::supportLevelName(0), "Auvel");
    EXPECT_EQ(BrennaPageTexts::supportLevelName(7), "Auvel");
    EXPECT_EQ(BrennaPageTexts::supportLevelName(2), "Merren");
    EXPECT_EQ(BrennaPageTexts::supportLevelName(3), "Braxo");
}

TEST_F(ConfigurationDataPageTest, SetValuesStaysDisabledUntilAConfigurationAnswerSinceTheConnection)
{
    startUnit(2.1);
    open(Units::IMPERIAL);
    // Connected, but the unit has not answered the configuration read.
    EXPECT_FALSE(setValues()->isEnabled());
    EXPECT_TRUE(control<QWidget>("btnRefresh")->isEnabled());

    answerConfiguration();
    m_torvel->readConfigurationData();
    ASSERT_TRUE(eventually([&] { return setValues()->isEnabled(); }));
    EXPECT_EQ(text("txtFldShaftOffset"), "512");
    EXPECT_EQ(text("txtFldMaxBikeSpeed"), "16");                // raw 700 in mph
    EXPECT_EQ(text("txtFldControlBoardTempSensorOffset"), "9"); // 5 °C as a difference in °F
    EXPECT_EQ(text("txtFldGearTempSensorOffset"), "-5");
    EXPECT_EQ(text("txtFldDefaultSupportLevel"), "Merren");
    EXPECT_TRUE(control<QCheckBox>("toggleBtnInverseRemote")->isChecked());
    EXPECT_FALSE(control<QCheckBox>("chkbxOkapiEnabled")->isChecked());
    // Software 2.1: the raw value 365 is level 8.
    EXPECT_EQ(control<QSlider>("sld_touch_sensitivity")->value(), 400);
    EXPECT_EQ(control<QLabel>("lbl_touch_indicator")->text(), "40");

    // A new connection empties the view and disables SET VALUES until the next answer.
    announceConnection(true, 2.1);
    ASSERT_TRUE(eventuallyEquals([&] { return text("txtFldShaftOffset"); }, QString()));
    EXPECT_FALSE(setValues()->isEnabled());
    EXPECT_FALSE(control<QCheckBox>("chkbxRemoteEnabled")->isChecked());
    (void)m_sim->takeFrames();
    m_page->btnWriteClick(); // refused: nothing is built from an empty view
    EXPECT_FALSE(m_page->isWaiting());
    EXPECT_TRUE(writes().empty());
}

TEST_F(ConfigurationDataPageTest, AnUntouchedSliderSendsNoRemoteWrite)
{
    startUnit(2.1);
    answerConfiguration();
    open();
    ASSERT_TRUE(eventually([&] { return setValues()->isEnabled(); }));
    (void)m_sim->takeFrames();
    m_page->btnWriteClick();
    EXPECT_TRUE(m_page->isWaiting());
    // The re-read comes after the pause and ends the wait.
    ASSERT_TRUE(m_sim->unit().waitForFrames(3, 2, 2, 3000ms));
    ASSERT_TRUE(eventually([&] { return !m_page->isWaiting(); }));
    EXPECT_FALSE(m_page->isErrorShown());
    EXPECT_TRUE(writes().empty()); // neither [3,1] (box unchanged) nor [3,4]
}

TEST_F(ConfigurationDataPageTest, ChangedToggleAndSliderSendTheConfigurationThenTheRemoteFrame)
{
    startUnit(2.21);
    answerConfiguration();
    open();
    ASSERT_TRUE(eventually([&] { return setValues()->isEnabled(); }));
    EXPECT_EQ(control<QSlider>("sld_touch_sensitivity")->value(), 370); // the percentage 37
    (void)m_sim->takeFrames();
    control<QCheckBox>("chkbxOkapiEnabled")->setChecked(true);
    control<QSlider>("sld_touch_sensitivity")->setValue(555);
    EXPECT_EQ(control<QLabel>("lbl_touch_indicator")->text(), "56");
    m_page->btnWriteClick();
    const std::vector<QByteArray> expected{
        // The unit's fixed PID terms 500, 15, 0; the box now on; the wheel length adjustment of 2.11 and later.
        built(QStringLiteral("configwrite 512 500 15 0 2200 40 700 4000 1 2 1 150 250 350 10 0 5 -3 0 1 4")),
        built(QStringLiteral("remotewrite 1 555 1 3 0 2 21")),
    };
    EXPECT_EQ(writes(), expected);
}

TEST_F(ConfigurationDataPageTest, OlderSoftwareWritesNoWheelLengthAdjustment)
{
    startUnit(2.1);
    answerConfiguration();
    open();
    ASSERT_TRUE(eventually([&] { return setValues()->isEnabled(); }));
    (void)m_sim->takeFrames();
    control<QCheckBox>("chkbxOkapiEnabled")->setChecked(true);
    m_page->btnWriteClick();
    EXPECT_EQ(writes(), std::vector<QByteArray>{built(QStringLiteral(
                            "configwrite 512 500 15 0 2200 40 700 4000 1 2 1 150 250 350 10 0 5 -3 0 1 0"))});
}

TEST_F(ConfigurationDataPageTest, EnablingTheBoxShowsTheNoticeAfterTheReRead)
{
    startUnit(2.21);
    answerConfiguration();
    open();
    ASSERT_TRUE(eventually([&] { return setValues()->isEnabled(); }));
    control<QCheckBox>("chkbxOkapiEnabled")->setChecked(true);
    // The unit takes the setting: its next configuration answer has the box on.
    answerConfiguration(QStringLiteral("box=0x5A"));
    m_page->btnWriteClick();
    EXPECT_FALSE(noticeShown());
    ASSERT_TRUE(eventually([&] { return !m_page->isWaiting(); }));
    ASSERT_TRUE(eventually([&] { return noticeShown(); }));
    EXPECT_TRUE(control<QCheckBox>("chkbxOkapiEnabled")->isChecked());
}

TEST_F(ConfigurationDataPageTest, NoAnswerWithinTheWaitShowsTheCommunicationError)
{
    startUnit(2.21);
    answerConfiguration();
    open();
    ASSERT_TRUE(eventually([&] { return setValues()->isEnabled(); }));
    m_sim->unit().clearAnswers(6, 1); // the refresh awaits both records; one never comes
    m_page->btnReadClick();
    EXPECT_TRUE(m_page->isWaiting());
    ASSERT_TRUE(eventually([&] { return m_page->isErrorShown(); }));
    ASSERT_TRUE(eventually([&] { return !m_page->isWaiting(); }));
    QLabel* error = nullptr;
    for (QWidget* w : QApplication::allWidgets())
        if (w->objectName() == QLatin1String("error_lbl"))
            error = qobject_cast<QLabel*>(w);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->text(), "Communication error occurred");
    EXPECT_EQ(text("txtFldShaftOffset"), "512"); // the values shown stay
}

} // namespace
} // namespace gantrel::test
