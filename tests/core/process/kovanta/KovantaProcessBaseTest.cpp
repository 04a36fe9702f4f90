// The Kovanta process base takes the Kovanta system and its modules from the Kovanta context
// when the process is made, and none without a system.
#include "core/process/kovanta/KovantaProcessBase.h"

#include "core/process/FunctionStep.h"
#include "core/process/kovanta/KovantaProcessContext.h"
#include "kovanta/KovantaSystem.h"

#include <gtest/gtest.h>

namespace gantrel::core::process {
namespace {

class ModulesProcess : public KovantaProcessBase
{
public:
    ModulesProcess() : KovantaProcessBase(nullptr) {}
    ~ModulesProcess() override { shutDown(); }

    using KovantaProcessBase::m_kvDriveUnit;
    using KovantaProcessBase::m_kvVcu;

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

TEST(KovantaProcessBaseTest, TheConstructionTakesTheSystemOfTheKovantaContext)
{
    KovantaProcessContext::resetForTesting();
    const auto without = ProcessBase::create<ModulesProcess>();
    EXPECT_EQ(without->getKovantaSystem(), nullptr);
    EXPECT_EQ(without->m_kvVcu, nullptr);

    auto system = std::make_shared<kovanta::KovantaSystem>();
    KovantaProcessContext::Providers providers;
    providers.kovantaSystem = [system] { return system; };
    KovantaProcessContext::install(providers);
    const auto process = ProcessBase::create<ModulesProcess>();
    KovantaProcessContext::resetForTesting();
    EXPECT_EQ(process->getKovantaSystem(), system);
    ASSERT_NE(process->m_kvVcu, nullptr);
    EXPECT_EQ(process->m_kvVcu, system->getVCU());
    EXPECT_EQ(process->m_kvDriveUnit, system->getDriveUnit());
}

} // namespace
} // namespace gantrel::core::process
