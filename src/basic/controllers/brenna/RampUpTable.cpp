/*
 * Computes a torque series per ramp-up value, converts it to motor power and stores which ramp-up
 * value reaches which whole watts at which time step. prepareRampUpMap has to run before a search,
 * since getClosestRampUp walks outward from its target through the filled table and finds nothing
 * in an empty one. The point it returns is a table key, which rampUpAt then resolves to the
 * ramp-up value.
 */
#include "basic/controllers/brenna/RampUpTable.h"

#include "basic/controllers/brenna/MotorPowerCurve.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace gantrel::basic::controllers {

namespace {

std::uint64_t keyOf(RampUpTable::Point p)
{
    // The inner casts to 32 bits stop a negative y from spreading its sign into the upper half,
    // where x is kept. Neighbours of points on the window's edge can be negative.
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(p.x)) << 32) | static_cast<std::uint32_t>(p.y);
}

double distance(RampUpTable::Point a, RampUpTable::Point b)
{
    const double dx = a.x - b.x;
    const double dy = a.y - b.y;
    return std::sqrt(dx * dx + dy * dy);
}

bool outsideWindow(RampUpTable::Point p)
{
    return p.y > RampUpTable::kMaxPower || p.y < RampUpTable::kMinPower || p.x > RampUpTable::kSteps || p.x < 0;
}

} // namespace

std::vector<double> RampUpTable::torqueList(int rampUp)
{
    // Up to 50 the growth factor rises, above 50 it stays at 1.08 and a constant is added. From
    // torque 20 the first step is 21.1 for ramp-up 25, 21.6 for 50 and 31.6 for 80.
    const double a = rampUp < 50 ? 1.03 + rampUp / 1000.0 : 1.08;
    const double b = rampUp > 50 ? (rampUp - 50) / 3.0 : 0.0;
    std::vector<double> torques;
    torques.reserve(kSteps + 1);
    torques.push_back(kStartTorque);
    for (int i = 1; i <= kSteps; ++i)
        torques.push_back(a * torques.back() + b);
    return torques;
}

void RampUpTable::prepareRampUpMap()
{
    m_rampUpTorqueMap.clear();
    for (int r = 0; r <= kMaxRampUp; ++r) {
        std::vector<double> torques = torqueList(r);
        for (int i = 1; i <= kSteps; ++i) {
            const int p =
                static_cast<int>(MotorPowerCurve::calculateMotorPowerFromTorque(torques[static_cast<std::size_t>(i)]));
            m_table.put(i, p, r);
            // The first entry at or above the maximum is still stored; later steps of this ramp-up
            // value are left out of the table. The torque list itself stays complete.
            if (p >= kMaxPower)
                break;
        }
        m_rampUpTorqueMap.emplace(r, std::move(torques));
    }
}

std::optional<RampUpTable::Point> RampUpTable::getClosestRampUp(Point target) const
{
    std::vector<Point> candidates;
    std::unordered_set<std::uint64_t> inCandidates;
    std::unordered_set<std::uint64_t> visited;
    Point current = target;
    for (;;) {
        // The target is tested before any window check, so an exact hit returns at once.
        if (m_table.containsKeyPair(current.x, current.y))
            return current;
        if (inCandidates.erase(keyOf(current)) > 0)
            candidates.erase(std::find(candidates.begin(), candidates.end(), current));
        visited.insert(keyOf(current));

        const Point neighbours[8] = {{current.x, current.y + 1},     {current.x, current.y - 1},
                                     {current.x + 1, current.y},     {current.x - 1, current.y},
                                     {current.x - 1, current.y + 1}, {current.x + 1, current.y - 1},
                                     {current.x - 1, current.y - 1}, {current.x + 1, current.y + 1}};
        for (const Point& n : neighbours) {
            const auto key = keyOf(n);
            if (!inCandidates.contains(key) && !visited.contains(key)) {
                candidates.push_back(n);
                inCandidates.insert(key);
            }
        }
        // Points outside the window are dropped here, which keeps the walk finite. A target two or
        // more grid units outside loses all its neighbours and ends with no result, unless it is
        // an entry itself.
        std::erase_if(candidates, [&](const Point& p) {
            if (!outsideWindow(p))
                return false;
            inCandidates.erase(keyOf(p));
            return true;
        });
        if (candidates.empty())
            return std::nullopt;

        const Point* pick = &candidates.front();
        double best = distance(*pick, target);
        for (const Point& c : candidates) {
            const double d = distance(c, target);
            if (d < best) {
                best = d;
                pick = &c;
            }
        }
        // Steps and watts weigh the same in this distance: 3 steps and 4 watts away counts as 5.
        if (best > kSearchReach)
            return std::nullopt;
        current = *pick;
    }
}

} // namespace gantrel::basic::controllers
