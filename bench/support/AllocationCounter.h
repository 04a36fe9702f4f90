#pragma once
// Counts heap allocations made by the benchmark process, so a benchmark can report
// allocations per iteration next to its time ("allocs" counter).
#include <cstdint>

namespace gantrel::bench {

std::uint64_t allocationCount();

} // namespace gantrel::bench
