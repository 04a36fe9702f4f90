// The Brenna firmware update page: the app bar per role, the guide and its links in the user's
// language, the calibration follow-up (offered only across 2.22), and one online update from a
// local HTTPS service through the unit update window to its success pane, the image compared
// byte for byte at the simulated bootloader.
#include "basic/controllers/brenna/FirmwareUpdateController.h"

#include "core/CoreViews.h"
#include "core/controllers/brenna/FirmwareUpdateController.h"
#include "core/helpers/http/HttpsOps.h"
#include "support/arvion/SimulatedTorvelBootloader.h"
#include "support/core/TorvelUpdateFixture.h"
#include "support/net/NetPeer.h"
#include "support/net/TestPki.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

namespace gantrel::basic::controllers {
namespace {

using ::gantrel::test::eventually;
using core::auth::AuthRoles;
using FollowUp = FirmwareUpdateController::CalibrationFollowUp;

// One key=value pair per line. The calibration tests compare the follow-up's button text and hint
// with these strings, so a change here has to be made in their expectations too.
const char* kBundle = "firmware_update.go_calibrate=GO TO CALIBRATION\n"
                      "firmware_update.go_calibrate_hint=Calibrate the torque sensor!\n";

// Puts the page on screen without opening real windows: the openers only record into the fields,
// and a test may replace them after construction. Those callbacks capture this, so a Page has to
// stay where it was built; its unique_ptr members and declared destructor already rule out copies
// and moves. Members are destroyed in reverse order, so the widgets go before the controller they
// were loaded with, and the loader goes last.
struct Page
{
    core::ViewLoader loader;
    std::unique_ptr<FirmwareUpdateController> controller = std::make_unique<FirmwareUpdateController>();
    std::unique_ptr<QWidget> root;
    std::vector<FirmwareUpdateController::ActionPtr> unitOpenings;
    int batteryOpenings = 0;
    QStringList urls;

    Page(AuthRoles role, const QString& language)
    {
        // The role is shared static state, not a property of the page, so it is set before the
        // view is loaded and laid out.
        core::ServiceGantrelApp::setRole(role);
        FirmwareUpdateController::registerViews(loader);
        controller->setOpeners([this](FirmwareUpdateController::ActionPtr f) { unitOpenings.push_back(std::move(f)); },
                               [this] { ++batteryOpenings; });
        controller->setUrlOpener([this](const QString& url) { urls << url; });
        root.reset(loader.load(FirmwareUpdateController::VIEW, controller.get(),
                               core::helpers::MessageBundle::parse(kBundle, language)));
        root->show();
        controller->onLayOut();
    }
    // Puts the shared role back to BASIC, so that one row's or test's role does not leak into the
    // next. The body runs before the members are destroyed, so the widgets and the controller go
    // away under BASIC.
    ~Page() { core::ServiceGantrelApp::setRole(AuthRoles::BASIC); }
    // Returns object names in the order the buttons are found under the app bar. Callers compare
    // whole lists, so order counts as well as presence.
    QStringList barButtons() const
    {
        QStringList names;
        // isVisibleTo(root) asks whether a button would show whenever root does, so the result
        // depends on hiding inside the page and not on the state of the window itself.
        for (auto* button : root->findChild<QWidget*>(QStringLiteral("appBar"))->findChildren<QPushButton*>())
            if (button->isVisibleTo(root.get()))
                names << button->objectName();
        return names;
    }
    QList<QWidget*> guides() const
    {
        // A widget dropped with deleteLater() remains a child until its DeferredDelete event is
        // delivered, and no event loop runs here. Without this flush a guide that had already been
        // replaced could still be counted.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return root->findChildren<QWidget*>(QStringLiteral("fwUpdateGuide"));
    }
    // Yields null for an unknown name, and the callers use the result unchecked, so a renamed
    // button crashes the test instead of failing an expectation.
    QPushButton* button(const char* name) const { return root->findChild<QPushButton*>(QString::fromLatin1(name)); }
};

TEST(FirmwareUpdatePageTest, BarButtonsFollowTheRole)
{
    // Names stand in the order barButtons() reports them. OEM_PRODUCTION gets the same single
    // button as BASIC, unlike OEM, and only the last two roles see CANUpdateBtn.
    const struct
    {
        AuthRoles role;
        QStringList buttons;
    } rows[] = {
        {AuthRoles::BASIC, {"updateBtn"}},
        {AuthRoles::OEM_PRODUCTION, {"updateBtn"}},
        {AuthRoles::DEALER, {"batteryUpdateBtn", "updateBtn"}},
        {AuthRoles::OEM, {"batteryUpdateBtn", "updateBtn"}},
        {AuthRoles::VELKO_SERVICE, {"batteryUpdateBtn", "updateBtn"}},
        {AuthRoles::VELKO_PRODUCTION, {"CANUpdateBtn", "batteryUpdateBtn", "updateBtn"}},
        {AuthRoles::VELKO_SUPERUSER, {"CANUpdateBtn", "batteryUpdateBtn", "updateBtn"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(static_cast<int>(row.role));
        Page page(row.role, QStringLiteral("en"));
        // The constructor has already laid the page out once, so these are the second and third
        // entries. A guide added on each entry would show as a size of 2 on the first pass.
        for (int entry = 0; entry < 2; ++entry) {
            page.controller->onLayOut();
            EXPECT_EQ(page.barButtons(), row.buttons);
            EXPECT_EQ(page.guides().size(), 1) << "the guide is replaced, never stacked";
        }
        // CAN UPDATE has no update behind it in this version: it says so and takes no click.
        if (row.buttons.contains(QStringLiteral("CANUpdateBtn"))) {
            EXPECT_FALSE(page.button("CANUpdateBtn")->isEnabled());
            EXPECT_FALSE(page.button("CANUpdateBtn")->toolTip().isEmpty());
        }
        // The disabled CANUpdateBtn is clicked as well. The counts below then show that it
        // triggers neither opener: for VELKO_PRODUCTION three clicks give one unit opening and one
        // battery opening.
        for (const QString& name : row.buttons)
            QTest::mouseClick(page.root->findChild<QPushButton*>(name), Qt::LeftButton);
        EXPECT_EQ(page.unitOpenings.size(), 1u);
        EXPECT_EQ(page.batteryOpenings, row.buttons.contains(QStringLiteral("batteryUpdateBtn")) ? 1 : 0);
    }
}

TEST(FirmwareUpdatePageTest, GuideAndLinksFollowTheLanguage)
{
    // The zh row covers a language without a guide of its own: it gets the English wording, and
    // its links use the "en" part of the site.
    const struct
    {
        const char* language;
        const char* video;
        const char* site;
        const char* path;
    } rows[] = {
        {"de", "HOW TO-Video", "VELKO Website", "de"},
        {"en", "how-to video", "VELKO website.", "en"},
        {"zh", "how-to video", "VELKO website.", "en"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.language);
        Page page(AuthRoles::BASIC, QString::fromLatin1(row.language));
        const auto guides = page.guides();
        // This has to be an ASSERT, because guides[0] is read next and would be out of range on an
        // empty list.
        ASSERT_EQ(guides.size(), 1);
        auto* text = guides[0]->findChild<QLabel*>(QStringLiteral("guideText"));
        ASSERT_NE(text, nullptr);
        EXPECT_TRUE(text->text().contains(QString::fromUtf8(row.video)));
        EXPECT_TRUE(text->text().contains(QString::fromUtf8(row.site)));
        // Samples the numbering at its start, at the two sub-steps of 5 and at 9, so a guide that
        // was cut short or lost its nested steps is noticed.
        for (const char* step : {"<b>1.</b>", "<b>5.1</b>", "<b>5.2</b>", "<b>9.</b>"})
            EXPECT_TRUE(text->text().contains(QString::fromLatin1(step))) << step;
        // Emitting the label's signal stands in for a click on the link, with no need to find the
        // link's position in the text. The strings are the link targets by which the page tells
        // the two apart.
        emit text->linkActivated(QStringLiteral("openVideoLink"));
        emit text->linkActivated(QStringLiteral("onLink"));
        const QString lang = QString::fromLatin1(row.path);
        // The list is compared in click order, help page first and downloads second. For zh the
        // second address is WEBSITE followed by "en/support/downloads/".
        EXPECT_EQ(page.urls,
                  (QStringList{FirmwareUpdateController::WEBSITE + lang + "/support/help-center/brenna-firmware/updates/",
                               FirmwareUpdateController::WEBSITE + lang + "/support/downloads/"}));
    }
}

TEST(FirmwareUpdatePageTest, CalibrationIsOfferedOnlyAcross222)
{
    // The rows fix the rule from <= 2.22 < to. Thus 2.22 -> 2.23 offers it, 2.21 -> 2.22 does not
    // because the target must be above 2.22, and 2.23 -> 2.24 does not because the unit is already
    // past it. A from version of 0.0 counts as old, and the downgrade 2.3 -> 2.2 offers nothing.
    const struct
    {
        double from, to;
        bool offered;
    } rows[] = {{2.22, 2.23, true},  {2.01, 2.3, true},   {0.0, 2.23, true}, {2.21, 2.22, false},
                {2.23, 2.24, false}, {2.22, 2.22, false}, {2.3, 2.2, false}};
    for (const auto& row : rows)
        EXPECT_EQ(FollowUp::offersCalibration(row.from, row.to), row.offered) << row.from << " -> " << row.to;

    // UPDATE NOW hands the window the follow-up with the page's texts; its runnable opens the
    // calibration page.
    Page page(AuthRoles::BASIC, QStringLiteral("en"));
    int calibrations = 0;
    page.controller->setCalibrationOpener([&] { ++calibrations; });
    QTest::mouseClick(page.button("updateBtn"), Qt::LeftButton);
    // The reference taken next points into this vector, so there has to be an element, and the
    // vector must not grow while followUp is in use.
    ASSERT_EQ(page.unitOpenings.size(), 1u);
    const auto& followUp = page.unitOpenings[0];
    EXPECT_EQ(followUp->getButtonText(), QStringLiteral("GO TO CALIBRATION"));
    EXPECT_EQ(followUp->getHint(), QStringLiteral("Calibrate the torque sensor!"));
    // No window exists in this test, so the action is run by hand, as the success pane's button
    // does in the online test below.
    followUp->run();
    EXPECT_EQ(calibrations, 1);
}

// ---- one online update from the maker's service (a local HTTPS peer with its own CA) -------------

using core::helpers::http::HttpsOps;
using gantrel::test::net::NetPeer;
using gantrel::test::net::TestPki;

// Sends the body as an array of numbers, since a JSON string cannot carry arbitrary bytes
// unchanged. latestAnswer() passes its text body as a string instead.
QJsonObject binaryAnswer(const QByteArray& body)
{
    QJsonArray bytes;
    for (const char c : body)
        bytes.append(static_cast<unsigned char>(c));
    return QJsonObject{{"status", 200}, {"body", bytes}};
}

// Describes one firmware item whose hash is the hex SHA-1 of the very image served, so the
// description and the download agree. The item list is serialised first and then placed as a
// string in the outer route object, which makes it JSON inside JSON.
QJsonObject latestAnswer(const QString& url, const QByteArray& image)
{
    const QString hash = QString::fromLatin1(QCryptographicHash::hash(image, QCryptographicHash::Sha1).toHex());
    const QJsonObject item{{"firmware_url", url}, {"file_hash", hash}};
    return QJsonObject{
        {"status", 200},
        {"body",
         QString::fromUtf8(QJsonDocument(QJsonObject{{"items", QJsonArray{item}}}).toJson(QJsonDocument::Compact))}};
}

// Certificates and server are created once for the suite, while the update window belongs to a
// single test. Routes are set by the test itself, so another test here would have to set its own
// before using the server.
class FirmwareUpdatePageOnlineTest : public gantrel::test::TorvelUpdateFixture
{
protected:
    static void SetUpTestSuite()
    {
        s_pki = new TestPki();
        ASSERT_TRUE(s_pki->ok()) << s_pki->diagnostics().toStdString();
        // The static member is a raw pointer, so ownership is released here and ends with the
        // delete in TearDownTestSuite(). If an ASSERT above returns early the pointer is still
        // null, and deleting null does nothing.
        s_server = NetPeer::https(s_pki->server().cert, s_pki->server().key).release();
        ASSERT_TRUE(s_server->ok()) << s_server->output().toStdString();
        // The server's certificate comes from the test's own CA, so HTTPS requests are made to
        // trust that root. The setting is static and outlives the suite unless TearDownTestSuite()
        // takes it back.
        HttpsOps::setTrustSourcesForTesting(HttpsOps::TrustSources{s_pki->rootCa(), std::nullopt});
    }
    static void TearDownTestSuite()
    {
        HttpsOps::setTrustSourcesForTesting(std::nullopt);
        delete s_server;
        delete s_pki;
    }
    void TearDown() override
    {
        // The window goes first: its layout callback reads m_window, and its widgets were loaded
        // for that controller. Only then is the controller released and the base fixture taken
        // down.
        closeWindow();
        m_window.reset();
        TorvelUpdateFixture::TearDown();
    }

    static inline TestPki* s_pki = nullptr;
    static inline NetPeer* s_server = nullptr;
    std::unique_ptr<core::controllers::FirmwareUpdateController> m_window;
};

TEST_F(FirmwareUpdatePageOnlineTest, UpdateFrom222To223EndsOnTheSuccessPaneWithTheCalibration)
{
    // The pattern runs 5, 18, 31 and so on, wrapping from 252 at index 19 to 9 at index 20. As 13
    // is odd, it repeats only after 256 bytes, so lost or shifted bytes show up in the final
    // comparison, which a constant fill would hide.
    QByteArray image(700, '\0');
    for (int i = 0; i < image.size(); ++i)
        image[i] = static_cast<char>((i * 13 + 5) & 0xFF);
    const QString imagePath = QStringLiteral("/fw/torvel.bin");
    // Both type queries lead to the same image, so the result does not depend on which of them the
    // updater asks for.
    ASSERT_TRUE(s_server->setRoutes(QJsonObject{
        {QStringLiteral("/website_api/v2/firmware/latest/?format=json&type=0"), latestAnswer(imagePath, image)},
        {QStringLiteral("/website_api/v2/firmware/latest/?format=json&type=1"), latestAnswer(imagePath, image)},
        {imagePath, binaryAnswer(image)}}));
    // The version has to be set before the unit connects, because 2.22 is the starting version
    // expected at the end.
    answerVersion(2, 22);
    ASSERT_TRUE(connectUnit());
    makeUpdater(QUrl(s_server->base()));
    core::CoreViews::registerAll(loader);

    // The page as the program shows it; UPDATE NOW opens the unit update window.
    Page page(AuthRoles::BASIC, QStringLiteral("en"));
    int calibrations = 0;
    page.controller->setUpdater(updater);
    page.controller->setCalibrationOpener([&] { ++calibrations; });
    // Replaces the recording openers installed by Page, so unitOpenings stays empty here and the
    // click opens a real window. Page and window share one updater.
    page.controller->setOpeners(
        [this](FirmwareUpdateController::ActionPtr followUp) {
            m_window = std::make_unique<core::controllers::FirmwareUpdateController>(
                QList<std::shared_ptr<core::helpers::Action>>{}, updater);
            // The follow-up made by the page is handed to the window, which is how the page's
            // calibration opener can be reached from the success pane.
            m_window->setOnSucessAction(std::move(followUp));
            openWindow(*m_window, core::controllers::FirmwareUpdateController::VIEW,
                       core::helpers::MessageBundle::parse("", "en"), [this] { m_window->onLayOut(); });
        },
        [] {});
    QTest::mouseClick(page.button("updateBtn"), Qt::LeftButton);
    ASSERT_TRUE(window);
    auto* start = window->findChild<QPushButton*>(QStringLiteral("startBtn"));
    EXPECT_TRUE(window->findChild<QRadioButton*>(QStringLiteral("onlineChbx"))->isChecked());
    // The button is not expected to be enabled at once, and a click on a disabled button is
    // ignored, so the test waits before clicking.
    ASSERT_TRUE(eventually([&] { return start->isEnabled(); }));
    QTest::mouseClick(start, Qt::LeftButton);

    // Once the image is on its way the unit will come back with 2.23.
    ASSERT_TRUE(eventually([&] { return updater->getState() >= FWUpdater::State::FLASHING; }));
    answerVersion(2, 23);
    // The update runs to its end inside this wait, hence the longer limit. On a timeout the
    // message names the pane that was in front.
    ASSERT_TRUE(eventually([&] { return m_window->frontPane()->objectName() == QLatin1String("successContainer"); },
                           std::chrono::seconds(30)))
        << m_window->frontPane()->objectName().toStdString();
    ASSERT_TRUE(plugged->bootloader());
    // The bootloader's copy includes padding, so the 700 bytes are padded in the same way before
    // the comparison.
    EXPECT_EQ(plugged->bootloader()->image(), gantrel::test::arvion::SimulatedTorvelBootloader::padded(image));
    EXPECT_DOUBLE_EQ(updater->getFromVersion(), 2.22);
    EXPECT_DOUBLE_EQ(updater->getToVersion(), 2.23);
    EXPECT_EQ(window->findChild<QLabel*>(QStringLiteral("success_hints"))->text(),
              QStringLiteral("Calibrate the torque sensor!"));
    auto* hint = window->findChild<QPushButton*>(QStringLiteral("successHintBtn"));
    ASSERT_TRUE(hint->isVisible());
    EXPECT_EQ(hint->text(), QStringLiteral("GO TO CALIBRATION"));
    // One click has to do two things: close the window and run the page's follow-up. Both are
    // checked straight away, so neither may be put off to a later event.
    QTest::mouseClick(hint, Qt::LeftButton);
    EXPECT_FALSE(windowOpen());
    EXPECT_EQ(calibrations, 1);
}

} // namespace
} // namespace gantrel::basic::controllers
