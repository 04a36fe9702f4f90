#pragma once
// Checks that an error thrown on a cold path of an optimised build reaches its handler.
// GCC moves rarely taken code into .text.unlikely and may leave a function there that has no
// code at all (an empty cold partition, or a body that is only unreachable) but still has an
// unwind entry of length zero. That entry starts where the next cold function starts; a linker
// that puts it into the program's unwind search table in place of the real one (lld before
// version 22 did) makes the real function impossible to unwind, and an exception thrown through
// it skips every handler and ends the program. Each test program instantiates the test below
// once, so every program's link is checked.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace gantrel::test::coldpath {
namespace {

// The zero-length function, kept although nothing calls it.
__attribute__((cold, noinline, used)) void emptyColdFunction()
{
    __builtin_unreachable();
}

__attribute__((cold, noinline)) void failOnColdPath(int code)
{
    throw std::runtime_error(std::to_string(code));
}

int callerThatCatches(int code)
{
    try {
        failOnColdPath(code);
    } catch (const std::runtime_error &e) {
        return std::stoi(e.what());
    }
    return -1;
}

} // namespace
} // namespace gantrel::test::coldpath

#define GANTREL_COLD_PATH_THROW_TEST(Program) \
    TEST(ColdPathThrow##Program##Test, AnErrorThrownOnAColdPathReachesTheCallersHandler) \
    { \
        volatile int code = 7; \
        EXPECT_EQ(gantrel::test::coldpath::callerThatCatches(code), 7); \
    }
