// The families the core suites run with (the framework's own, without pages), installed once
// before any test: the suites' one place that names them.
#include "core/Families.h"
#include "core/controllers/brenna/BrennaFamily.h"
#include "core/controllers/kovanta/KovantaFamily.h"
#include "core/controllers/quorra/QuorraFamily.h"

#include <gtest/gtest.h>

namespace {

class CoreFamilies : public testing::Environment
{
public:
    void SetUp() override
    {
        using namespace gantrel::core::controllers;
        gantrel::core::Families::install(
            {std::make_shared<BrennaFamily>(), std::make_shared<QuorraFamily>(), std::make_shared<KovantaFamily>()});
    }
};

[[maybe_unused]] testing::Environment* const installed = testing::AddGlobalTestEnvironment(new CoreFamilies);

} // namespace
