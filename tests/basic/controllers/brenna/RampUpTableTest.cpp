// The ramp-up table against an independent Python model of it, and its nearest-entry search.
#include "basic/controllers/brenna/RampUpTable.h"
#include "basic/controllers/brenna/MotorPowerCurve.h"

#include "support/connectivity/SpawnedProcess.h"

#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <utility>

namespace gantrel::test {
namespace {

using basic::controllers::MotorPowerCurve;
using basic::controllers::RampUpTable;
using Point = RampUpTable::Point;

struct PythonModel
{
    std::map<int, std::vector<double>> torques;
    std::map<std::pair<int, int>, int> entries;
};

PythonModel runPythonModel()
{
    const auto result =
        SpawnedProcess::run(QStringLiteral("/usr/bin/python3"),
                            {QStringLiteral(GANTREL_TEST_SOURCE_DIR "/basic/controllers/ramp_up_table.py")},
                            std::chrono::seconds(60), QByteArray());
    if (!result.exitCode || *result.exitCode != 0)
        throw std::runtime_error("the Python ramp-up model failed: " + result.errors.toStdString());
    PythonModel model;
    for (const QByteArray& line : result.output.split('\n')) {
        const QList<QByteArray> f = line.split(' ');
        if (f.value(0) == "torques") {
            auto& list = model.torques[f[1].toInt()];
            for (qsizetype i = 2; i < f.size(); ++i)
                list.push_back(f[i].toDouble());
        } else if (f.value(0) == "entry") {
            model.entries[{f[1].toInt(), f[2].toInt()}] = f[3].toInt();
        }
    }
    return model;
}

class RampUpTableTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { s_table.prepareRampUpMap(); }
    static RampUpTable s_table;
};
RampUpTable RampUpTableTest::s_table;

TEST_F(RampUpTableTest, TorqueListsAndEntriesEqualTheIndependentModel)
{
    const PythonModel model = runPythonModel();
    ASSERT_EQ(model.torques.size(), 101U);
    for (const auto& [r, list] : model.torques)
        EXPECT_EQ(s_table.rampUpTorqueMap().at(r), list) << "ramp-up " << r;
    std::map<std::pair<int, int>, int> ours;
    for (const auto& e : s_table.table().entrySet())
        ours[{e.getKey().getKey(), e.getKey().getValue()}] = e.getValue();
    EXPECT_EQ(ours, model.entries);
    EXPECT_EQ(ours.size(), 4720U);
}

TEST_F(RampUpTableTest, WorkedTorqueValuesAndFirstFullPowerSteps)
{
    const auto& map = s_table.rampUpTorqueMap();
    for (const auto& [r, list] : map) {
        ASSERT_EQ(list.size(), 145U);
        EXPECT_EQ(list[0], 20.0);
    }
    EXPECT_NEAR(map.at(0)[1], 20.6, 1e-12);
    EXPECT_NEAR(map.at(50)[1], 21.6, 1e-12);
    EXPECT_NEAR(map.at(51)[1], 21.9333333333, 1e-9);
    EXPECT_NEAR(map.at(100)[1], 38.2666666667, 1e-9);
    // The step at which each ramp-up value's truncated power first reaches 300 W.
    for (const auto& [r, step] : std::vector<std::pair<int, int>>{{0, 144}, {10, 109}, {20, 88}, {30, 73}}) {
        int first = 0;
        for (int i = 1; i <= 144 && first == 0; ++i)
            if (static_cast<int>(MotorPowerCurve::calculateMotorPowerFromTorque(map.at(r)[static_cast<std::size_t>(i)]))
                >= 300)
                first = i;
        EXPECT_EQ(first, step) << "ramp-up " << r;
    }
}

TEST_F(RampUpTableTest, NearestEntries)
{
    struct Case
    {
        Point target;
        Point found;
        int rampUp;
    };
    const Case cases[] = {
        {{144, 300}, {144, 300}, 0}, {{50, 250}, {50, 251}, 51}, {{53, 250}, {53, 251}, 49},
        {{0, 60}, {9, 60}, 95},      {{0, 300}, {26, 300}, 100}, {{144, 60}, {93, 82}, 0},
    };
    for (const Case& c : cases) {
        const auto found = s_table.getClosestRampUp(c.target);
        ASSERT_TRUE(found) << c.target.x << "," << c.target.y;
        EXPECT_EQ(*found, c.found) << c.target.x << "," << c.target.y;
        EXPECT_EQ(s_table.rampUpAt(*found), c.rampUp);
    }
}

TEST_F(RampUpTableTest, FillingTwiceChangesNothing)
{
    RampUpTable twice;
    twice.prepareRampUpMap();
    twice.prepareRampUpMap();
    EXPECT_EQ(twice.rampUpTorqueMap(), s_table.rampUpTorqueMap());
    EXPECT_EQ(twice.table().entrySet().size(), s_table.table().entrySet().size());
}

} // namespace
} // namespace gantrel::test
