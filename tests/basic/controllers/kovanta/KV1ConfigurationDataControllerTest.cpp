// The Kovanta configuration page as the shell shows it: its controller is made (no failure line)
// and the page says in the interface's language why it offers nothing.
#include "basic/controllers/kovanta/KV1ConfigurationDataController.h"

#include "core/ControllerRegistry.h"
#include "core/Page.h"
#include "core/ServiceGantrelApp.h"
#include "core/helpers/MessageBundle.h"
#include "support/core/ShellFixture.h"
#include "support/quorra/CapturingConsole.h"
#include "utility/OutputConsole.h"

#include <QLabel>
#include <gtest/gtest.h>

namespace gantrel::test {
namespace {

using basic::controllers::KV1ConfigurationDataController;

class KV1ConfigurationDataControllerTest : public ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        utility::OutputConsole::resetForTesting();
        utility::OutputConsole::init(m_console);
        core::ServiceGantrelApp::getLoader();
        KV1ConfigurationDataController::registerPage();
    }
    void TearDown() override
    {
        core::ControllerRegistry::instance().unregisterFactory(KV1ConfigurationDataController::CLASS_NAME);
        utility::OutputConsole::resetForTesting();
        ShellFixture::TearDown();
    }

    std::shared_ptr<test::quorra::CapturingConsole> m_console = std::make_shared<test::quorra::CapturingConsole>();
};

TEST_F(KV1ConfigurationDataControllerTest, ThePageSaysWhyItOffersNothingInTheInterfacesLanguage)
{
    struct Case
    {
        QString language;
        const char* start;
    };
    const Case cases[] = {{QStringLiteral("en"), "This version of the tool does not configure Kovanta bikes."},
                          {QStringLiteral("de"), "Diese Version des Programms konfiguriert keine Kovanta-Räder."}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language.toStdString());
        const auto bundle =
            core::helpers::MessageBundle::fromFile(QStringLiteral(GANTREL_TEST_SOURCE_DIR "/../src/core/assets/Bundles_")
                                                       + c.language + QStringLiteral(".properties"),
                                                   c.language);
        ASSERT_TRUE(bundle);
        core::Page page(KV1ConfigurationDataController::CLASS_NAME, QStringLiteral("qor_configuration.heading"),
                        QStringLiteral("CONSTRUCTION_O"), 9, {core::auth::AuthRoles::VELKO_SERVICE}, bundle);
        QWidget* view = page.getView();
        ASSERT_NE(view, nullptr);
        EXPECT_NE(dynamic_cast<KV1ConfigurationDataController*>(page.controller().get()), nullptr);
        auto* notice = view->findChild<QLabel*>(QStringLiteral("naLabel"));
        ASSERT_NE(notice, nullptr);
        EXPECT_TRUE(notice->text().startsWith(QString::fromUtf8(c.start))) << notice->text().toStdString();
        for (const QString& line : m_console->lines())
            EXPECT_FALSE(line.contains(QStringLiteral("Failed to construct controller"))) << line.toStdString();
    }
}

} // namespace
} // namespace gantrel::test
