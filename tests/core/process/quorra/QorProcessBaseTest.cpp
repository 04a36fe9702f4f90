// The Quorra process base takes the Quorra system and its modules from the Quorra context
// when the process is made, and none without a system.
#include "core/process/quorra/QorProcessBase.h"

#include "core/process/FunctionStep.h"
#include "core/process/quorra/QuorraProcessContext.h"
#include "quorra/QorSystem.h"

#include <gtest/gtest.h>

namespace gantrel::core::process {
namespace {

class ModulesProcess : public QorProcessBase
{
public:
    ModulesProcess() : QorProcessBase(nullptr) {}
    ~ModulesProcess() override { shutDown(); }

    using QorProcessBase::m_display;
    using QorProcessBase::m_motor;

protected:
    std::vector<std::unique_ptr<ProcessStep>> createSteps() override
    {
        std::vector<std::unique_ptr<ProcessStep>> steps;
        steps.push_back(std::make_unique<FunctionStep>(1, QStringLiteral("A"), [] {}));
        return steps;
    }
    void log(const QString&, LOG_LEVEL) override {}
    void onCreate() override {}
    void onDestroy() override {}
    void onFail() override {}
    void onInterrupted() override {}
    void onSuccess() override {}
};

TEST(QorProcessBaseTest, TheConstructionTakesTheSystemOfTheQuorraContext)
{
    QuorraProcessContext::resetForTesting();
    const auto without = ProcessBase::create<ModulesProcess>();
    EXPECT_EQ(without->getQorSystem(), nullptr);
    EXPECT_EQ(without->m_display, nullptr);

    auto system = std::make_shared<quorra::QorSystem>(true);
    QuorraProcessContext::Providers providers;
    providers.qorSystem = [system] { return system; };
    QuorraProcessContext::install(providers);
    const auto process = ProcessBase::create<ModulesProcess>();
    QuorraProcessContext::resetForTesting();
    EXPECT_EQ(process->getQorSystem(), system);
    ASSERT_NE(process->m_display, nullptr);
    EXPECT_EQ(process->m_display, system->getDisplay());
    EXPECT_EQ(process->m_motor, system->getMotor());
}

} // namespace
} // namespace gantrel::core::process
