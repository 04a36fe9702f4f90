#pragma once
// The recording console of the Quorra suites is the shared one.
#include "support/utility/CapturingConsole.h"

namespace gantrel::test::quorra {
using gantrel::test::CapturingConsole;
}
