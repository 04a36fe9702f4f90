// What processes reach of the main controller through the process contexts (the shared one and
// each family's): its device-model roots, the user and the live bike while it exists, and
// nothing once it is gone, also through providers copied before.
#include "core/controllers/TestMainControllers.h"

#include "core/ServiceGantrelApp.h"
#include "core/process/ProcessContext.h"
#include "core/process/brenna/BrennaProcessContext.h"
#include "core/process/kovanta/KovantaProcessContext.h"
#include "core/process/quorra/QuorraProcessContext.h"
#include "core/process/quorra/data/QorBikeSource.h"
#include "support/core/ShellFixture.h"

#include <gtest/gtest.h>

namespace gantrel::core::controllers {
namespace {

using process::BrennaProcessContext;
using process::KovantaProcessContext;
using process::ProcessContext;
using process::QuorraProcessContext;

class MainControllerContextTest : public gantrel::test::ShellFixture
{
protected:
    void TearDown() override
    {
        ProcessContext::resetForTesting();
        BrennaProcessContext::resetForTesting();
        QuorraProcessContext::resetForTesting();
        KovantaProcessContext::resetForTesting();
        ShellFixture::TearDown();
    }
};

TEST_F(MainControllerContextTest, ProvidersAnswerForTheControllerWhileItExists)
{
    auto main = std::make_unique<test::PlainMainController>();
    const auto user = auth::User{QStringLiteral("tech"), QString(), auth::AuthRoles::DEALER, 42};
    main->setUser(user);
    const ProcessContext::Providers copied = ProcessContext::current();
    const QuorraProcessContext::Providers quorra = QuorraProcessContext::current();
    const BrennaProcessContext::Providers brenna = BrennaProcessContext::current();
    const KovantaProcessContext::Providers kovanta = KovantaProcessContext::current();
    ASSERT_TRUE(quorra.qorSystem && brenna.torvel && kovanta.kovantaSystem && copied.user && quorra.qorBikeSource);
    EXPECT_EQ(quorra.qorSystem(), main->root<gantrel::quorra::QorSystem>());
    EXPECT_EQ(brenna.torvel(), main->root<gantrel::arvion::torvel::Torvel>());
    EXPECT_EQ(kovanta.kovantaSystem(), main->root<gantrel::kovanta::KovantaSystem>());
    EXPECT_EQ(copied.user(), std::optional<auth::User>(user));
    EXPECT_NE(quorra.qorBikeSource(), nullptr);
    EXPECT_EQ(copied.role(), ServiceGantrelApp::getRole());
    EXPECT_EQ(copied.rawVersion(), ServiceGantrelApp::getGantrelRawVersion());

    main.reset();
    EXPECT_FALSE(ProcessContext::current().user);
    EXPECT_FALSE(QuorraProcessContext::current().qorSystem);
    EXPECT_FALSE(BrennaProcessContext::current().torvel);
    EXPECT_FALSE(KovantaProcessContext::current().kovantaSystem);
    // A process that copied the providers earlier gets nothing either.
    EXPECT_EQ(quorra.qorSystem(), nullptr);
    EXPECT_EQ(copied.user(), std::nullopt);
    EXPECT_EQ(quorra.qorBikeSource(), nullptr);
    EXPECT_EQ(brenna.torvel(), nullptr);
    EXPECT_EQ(kovanta.kovantaSystem(), nullptr);
}

} // namespace
} // namespace gantrel::core::controllers
