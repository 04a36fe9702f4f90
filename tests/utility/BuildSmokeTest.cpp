/*
 * Passes once the test program builds, links and starts.
 */
#include <gtest/gtest.h>
TEST(BuildSmoke, Runs) { SUCCEED(); }
