// Every benchmark program runs in a home of its own: made by a static object, so before the
// program's main makes its Qt application, and removed at exit.
#include "support/main/TestHome.h"

namespace {

const gantrel::test::TestHome home;

} // namespace
