#pragma once
// The ramp-up model of the customizer page: per ramp-up value 0..100 the torque the motor asks
// for every 20 ms (145 values, 0 to 2.88 s), the inverse table (time step, whole watts) ->
// ramp-up value, and the search for the table entry nearest to a point dropped on the chart.
// Plain computation; filled once, then only read.
#include "utility/ConcurrentBiKeyHashMap.h"

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace gantrel::basic::controllers {

class RampUpTable
{
public:
    // A grid point: x the time step (20 ms each), y the power in whole watts.
    struct Point
    {
        int x = 0;
        int y = 0;
        bool operator==(const Point&) const = default;
    };
    using TorqueMap = std::map<int, std::vector<double>>;
    using Table = utility::ConcurrentBiKeyHashMap<int, int, int>;

    static constexpr int kMaxRampUp = 100;
    static constexpr int kSteps = 144; // steps 1..144 after the start value
    static constexpr int kStepMs = 20;
    static constexpr double kStartTorque = 20.0;
    // The search window and how far it may reach.
    static constexpr int kMinPower = 60;
    static constexpr int kMaxPower = 300;
    static constexpr double kSearchReach = 100.0;

    // The 145 torque values of one ramp-up value.
    static std::vector<double> torqueList(int rampUp);

    // Fills both tables (the map afresh; the table is overwritten with the same entries).
    void prepareRampUpMap();

    // The entry nearest to target (a best-first walk over the grid, earliest candidate on
    // ties); none when no entry lies within reach of the search window.
    std::optional<Point> getClosestRampUp(Point target) const;
    // The ramp-up value of an entry.
    std::optional<int> rampUpAt(Point point) const { return m_table.get(point.x, point.y); }

    const TorqueMap& rampUpTorqueMap() const { return m_rampUpTorqueMap; }
    const Table& table() const { return m_table; }

private:
    TorqueMap m_rampUpTorqueMap;
    Table m_table;
};

} // namespace gantrel::basic::controllers
