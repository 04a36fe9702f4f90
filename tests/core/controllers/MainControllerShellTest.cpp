// The main controller works from the shell services it is made with: what processes read of the
// shell, the family it falls back to, remembers and rebuilds for, and the settings entry.
#include "core/controllers/TestMainControllers.h"

#include "core/Families.h"
#include "core/process/ProcessContext.h"
#include "support/core/ShellFixture.h"
#include "support/utility/CapturingConsole.h"
#include "utility/OutputConsole.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace gantrel::core::controllers {
namespace {

using helpers::ProductFamily;
using process::ProcessContext;

class MainControllerShellTest : public gantrel::test::ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        // No family's duties: only the controller's own use of the shell is seen.
        m_installed = Families::all();
        Families::install({});
        m_shell = ServiceGantrelApp::shellServices();
        m_shell.rawVersion = [] { return qint64(4711); };
        m_shell.version = [] { return QStringLiteral("9.1.2"); };
        m_shell.role = [] { return auth::AuthRoles::DEALER; };
        m_shell.systemLanguage = [] { return QStringLiteral("de"); };
        m_shell.systemCountry = [] { return QString(); };
        m_shell.supportedFamilies = [] { return QList<ProductFamily>{ProductFamily::BRENNA}; };
        m_shell.lastSeenFamily = [] { return ProductFamily::QUORRA; };
        m_shell.saveLastSeenFamily = [this](ProductFamily family) { saved.push_back(family); };
        m_shell.reload = [this](ProductFamily family, bool first) { reloads.emplace_back(family, first); };
        m_shell.showSettings = [this] { ++settingsShown; };
    }
    void TearDown() override
    {
        Families::install(m_installed);
        ProcessContext::resetForTesting();
        ShellFixture::TearDown();
    }

    Families::List m_installed;
    ShellServices m_shell;
    std::vector<ProductFamily> saved;
    std::vector<std::pair<ProductFamily, bool>> reloads;
    int settingsShown = 0;
};

TEST_F(MainControllerShellTest, ProcessesReadTheShellTheControllerWasMadeWith)
{
    test::PlainMainController main(m_shell);
    const ProcessContext::Providers p = ProcessContext::current();
    ASSERT_TRUE(p.rawVersion && p.version && p.role && p.systemLanguage && p.systemCountry);
    EXPECT_EQ(p.rawVersion(), 4711);
    EXPECT_EQ(p.version(), QStringLiteral("9.1.2"));
    EXPECT_EQ(p.role(), auth::AuthRoles::DEALER);
    EXPECT_EQ(p.systemLanguage(), std::optional<QString>(QStringLiteral("de")));
    EXPECT_EQ(p.systemCountry(), std::nullopt);
}

TEST_F(MainControllerShellTest, TheVersionLineGoesToStandardOutputOnce)
{
    auto console = std::make_shared<gantrel::test::CapturingConsole>(false);
    utility::OutputConsole::resetForTesting();
    utility::OutputConsole::init(console);
    test::PlainMainController main(m_shell);
    // The main view is loaded at the start and again on each family change.
    main.onLoad();
    main.onLoad();
    EXPECT_EQ(console->standardLines(), QStringList{QStringLiteral("1 Velko Gantrel 9.1.2  4711")});
    utility::OutputConsole::resetForTesting();
}

TEST_F(MainControllerShellTest, FamilyChoiceGoesToTheGivenShell)
{
    test::PlainMainController main(m_shell);
    // No family yet: the last-used one is loaded, and not remembered (nothing is connected).
    main.setCurrentlyLoadedProductFamily(std::nullopt);
    EXPECT_EQ(main.getLoadedSystem(), ProductFamily::QUORRA);
    EXPECT_TRUE(saved.empty());
    // A connected family the edition lists is remembered and rebuilt for.
    main.addConnectedSystem(ProductFamily::BRENNA);
    EXPECT_EQ(main.getLoadedSystem(), ProductFamily::BRENNA);
    EXPECT_EQ(saved, std::vector<ProductFamily>{ProductFamily::BRENNA});
    // A connected family the edition does not list is loaded but not remembered.
    main.removeConnectedSystem(ProductFamily::BRENNA);
    main.addConnectedSystem(ProductFamily::KOVANTA);
    EXPECT_EQ(main.getLoadedSystem(), ProductFamily::KOVANTA);
    EXPECT_EQ(saved.size(), 1u);
    const std::vector<std::pair<ProductFamily, bool>> expected{
        {ProductFamily::QUORRA, true}, {ProductFamily::BRENNA, true}, {ProductFamily::KOVANTA, true}};
    EXPECT_EQ(reloads, expected);

    main.clickOnSettings();
    EXPECT_EQ(settingsShown, 1);
}

} // namespace
} // namespace gantrel::core::controllers
