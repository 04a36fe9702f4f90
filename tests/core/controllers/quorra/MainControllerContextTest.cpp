// What processes reach of the main controller through the process context: its device-model
// roots, the user and the live bike while it exists, and nothing once it is gone, also through
// providers copied before.
#include "core/controllers/TestMainControllers.h"

#include "core/ServiceGantrelApp.h"
#include "core/process/ProcessContext.h"
#include "core/process/quorra/data/QorBikeSource.h"
#include "support/core/ShellFixture.h"

#include <gtest/gtest.h>

namespace gantrel::core::controllers {
namespace {

using process::ProcessContext;

class MainControllerContextTest : public gantrel::test::ShellFixture
{
protected:
    void TearDown() override
    {
        ProcessContext::resetForTesting();
        ShellFixture::TearDown();
    }
};

TEST_F(MainControllerContextTest, ProvidersAnswerForTheControllerWhileItExists)
{
    auto main = std::make_unique<test::PlainMainController>();
    const auto user = auth::User{QStringLiteral("tech"), QString(), auth::AuthRoles::DEALER, 42};
    main->setUser(user);
    const ProcessContext::Providers copied = ProcessContext::current();
    ASSERT_TRUE(copied.qorSystem && copied.torvel && copied.kovantaSystem && copied.user && copied.qorBikeSource);
    EXPECT_EQ(copied.qorSystem(), main->getQorSystem());
    EXPECT_EQ(copied.torvel(), main->getTorvel());
    EXPECT_EQ(copied.kovantaSystem(), main->getKV1System());
    EXPECT_EQ(copied.user(), std::optional<auth::User>(user));
    EXPECT_NE(copied.qorBikeSource(), nullptr);
    EXPECT_EQ(copied.role(), ServiceGantrelApp::getRole());
    EXPECT_EQ(copied.rawVersion(), ServiceGantrelApp::getGantrelRawVersion());

    main.reset();
    EXPECT_FALSE(ProcessContext::current().qorSystem);
    // A process that copied the providers earlier gets nothing either.
    EXPECT_EQ(copied.qorSystem(), nullptr);
    EXPECT_EQ(copied.user(), std::nullopt);
    EXPECT_EQ(copied.qorBikeSource(), nullptr);
}

} // namespace
} // namespace gantrel::core::controllers
