// The framework works from the installed family list: each installed family's duties, roots,
// process providers and window views are there, and a family left out has none.
#include "core/controllers/TestMainControllers.h"

#include "core/Families.h"
#include "core/ViewLoader.h"
#include "core/controllers/brenna/BrennaFamily.h"
#include "core/controllers/kovanta/KovantaFamily.h"
#include "core/controllers/kovanta/KovantaMainDuties.h"
#include "core/controllers/quorra/QuorraFamily.h"
#include "core/process/ProcessContext.h"
#include "support/core/ShellFixture.h"

#include <gtest/gtest.h>

namespace gantrel::core::controllers {
namespace {

using helpers::ProductFamily;
using process::ProcessContext;

class MainControllerFamiliesTest : public gantrel::test::ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        m_installed = Families::all();
    }
    void TearDown() override
    {
        Families::install(m_installed);
        ProcessContext::resetForTesting();
        ShellFixture::TearDown();
    }

    Families::List m_installed;
};

struct Installed
{
    const char* name;
    Families::List families;
    bool brenna, quorra, kovanta;
};

TEST_F(MainControllerFamiliesTest, OnlyInstalledFamiliesHaveDutiesRootsProvidersAndViews)
{
    const Installed cases[] = {
        {"all", {std::make_shared<BrennaFamily>(), std::make_shared<QuorraFamily>(), std::make_shared<KovantaFamily>()},
         true, true, true},
        {"no Kovanta", {std::make_shared<BrennaFamily>(), std::make_shared<QuorraFamily>()}, true, true, false},
        {"Quorra only", {std::make_shared<QuorraFamily>()}, false, true, false},
        {"none", {}, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Families::install(c.families);
        ViewLoader loader;
        EXPECT_EQ(loader.hasView(ViewLoader::VIEW_PREFIX + QStringLiteral("TorqueCalibrationView")), c.brenna);
        EXPECT_EQ(loader.hasView(ViewLoader::VIEW_PREFIX + QStringLiteral("QorFirmwareBundleUpdateView")), c.quorra);
        EXPECT_EQ(loader.hasView(ViewLoader::VIEW_PREFIX + QStringLiteral("KovantaFirmwareUpdaterView")), c.kovanta);
        EXPECT_TRUE(loader.hasView(ViewLoader::VIEW_PREFIX + QStringLiteral("MainView")));

        test::PlainMainController main;
        EXPECT_EQ(main.duty<BreMainDuties>() != nullptr, c.brenna);
        EXPECT_EQ(main.duty<QorMainDuties>() != nullptr, c.quorra);
        EXPECT_EQ(main.duty<KovantaMainDuties>() != nullptr, c.kovanta);
        EXPECT_EQ(main.getTorvel() != nullptr, c.brenna);
        EXPECT_EQ(main.getQorSystem() != nullptr, c.quorra);
        EXPECT_EQ(main.getKV1System() != nullptr, c.kovanta);
        const ProcessContext::Providers p = ProcessContext::current();
        EXPECT_EQ(static_cast<bool>(p.torvel) && static_cast<bool>(p.startBreHeartBeat), c.brenna);
        EXPECT_EQ(static_cast<bool>(p.qorSystem) && static_cast<bool>(p.qorBikeSource), c.quorra);
        EXPECT_EQ(static_cast<bool>(p.kovantaSystem), c.kovanta);
        EXPECT_TRUE(p.user);
        EXPECT_EQ(Families::find(ProductFamily::KOVANTA) != nullptr, c.kovanta);
    }
}

} // namespace
} // namespace gantrel::core::controllers
