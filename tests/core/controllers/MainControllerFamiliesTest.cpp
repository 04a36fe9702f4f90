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
#include "core/process/brenna/BrennaProcessContext.h"
#include "core/process/kovanta/KovantaProcessContext.h"
#include "core/process/quorra/QuorraProcessContext.h"
#include "support/core/ShellFixture.h"

#include <gtest/gtest.h>

namespace gantrel::core::controllers {
namespace {

using helpers::ProductFamily;
using process::BrennaProcessContext;
using process::KovantaProcessContext;
using process::ProcessContext;
using process::QuorraProcessContext;

// Installs different family lists, builds a view loader and a main controller under each, and
// checks that views, duties, roots and process providers appear for exactly the families in the
// list. The list must be installed before the loader and the controller are constructed, because
// they work from it. The installed list and the process contexts are process-wide, so the fixture
// keeps the list it found, puts it back at the end and resets the contexts.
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
        // The shared context and each family's own are separate, so all four are reset. The main
        // controllers they served were local to the loop, and no provider may be left for the next
        // test.
        ProcessContext::resetForTesting();
        BrennaProcessContext::resetForTesting();
        QuorraProcessContext::resetForTesting();
        KovantaProcessContext::resetForTesting();
        ShellFixture::TearDown();
    }

    Families::List m_installed;
};

// The flags restate by hand which families the list holds, so a change to one needs the same
// change to the other.
struct Installed
{
    const char* name;
    Families::List families;
    bool brenna, quorra, kovanta;
};

TEST_F(MainControllerFamiliesTest, OnlyInstalledFamiliesHaveDutiesRootsProvidersAndViews)
{
    const Installed cases[] = {
        {"all",
         {std::make_shared<BrennaFamily>(), std::make_shared<QuorraFamily>(), std::make_shared<KovantaFamily>()},
         true,
         true,
         true},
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
        // The main view belongs to no family and must be found even in the row with an empty list.
        EXPECT_TRUE(loader.hasView(ViewLoader::VIEW_PREFIX + QStringLiteral("MainView")));

        // Local to the row, so duties and roots made under one list cannot show up under the next.
        test::PlainMainController main;
        EXPECT_EQ(main.duty<BreMainDuties>() != nullptr, c.brenna);
        EXPECT_EQ(main.duty<QorMainDuties>() != nullptr, c.quorra);
        EXPECT_EQ(main.duty<KovantaMainDuties>() != nullptr, c.kovanta);
        // Nothing in the test sets or provides a root, so a non-null result means the installed
        // family supplied the way to make it.
        EXPECT_EQ(main.root<gantrel::arvion::torvel::Torvel>() != nullptr, c.brenna);
        EXPECT_EQ(main.root<gantrel::quorra::QorSystem>() != nullptr, c.quorra);
        EXPECT_EQ(main.root<gantrel::kovanta::KovantaSystem>() != nullptr, c.kovanta);
        const BrennaProcessContext::Providers brenna = BrennaProcessContext::current();
        const QuorraProcessContext::Providers quorra = QuorraProcessContext::current();
        // The casts ask whether a provider is set without calling it. An installed family must
        // have both of its providers.
        EXPECT_EQ(static_cast<bool>(brenna.torvel) && static_cast<bool>(brenna.startBreHeartBeat), c.brenna);
        EXPECT_EQ(static_cast<bool>(quorra.qorSystem) && static_cast<bool>(quorra.qorBikeSource), c.quorra);
        EXPECT_EQ(static_cast<bool>(KovantaProcessContext::current().kovantaSystem), c.kovanta);
        EXPECT_TRUE(ProcessContext::current().user);
        EXPECT_EQ(Families::find(ProductFamily::KOVANTA) != nullptr, c.kovanta);
    }
}

} // namespace
} // namespace gantrel::core::controllers
