// The edition's families (with their pages), installed once before any test of the edition's
// suites, as the program's start-up installs them.
#include "basic/BasicFamilies.h"

#include <gtest/gtest.h>

namespace {

class BasicFamilies : public testing::Environment
{
public:
    void SetUp() override { gantrel::basic::BasicFamilies::install(); }
};

[[maybe_unused]] testing::Environment* const installed = testing::AddGlobalTestEnvironment(new BasicFamilies);

} // namespace
