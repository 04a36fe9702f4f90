// An error thrown on a cold path reaches its handler in this test program too.
#include "support/utility/ColdPathThrow.h"

GANTREL_COLD_PATH_THROW_TEST(CoreRemote)
