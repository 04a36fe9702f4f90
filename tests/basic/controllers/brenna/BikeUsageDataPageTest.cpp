// The Brenna bike usage page on a Torvel model linked to a simulated unit: the unit suffixes,
// the speed rows by software version, the value forms in both unit systems, the connection
// reset and the two reads.
#include "basic/controllers/brenna/BikeUsageDataBasicController.h"

#include "arvion/torvel/TorvelFrames.h"
#include "basic/controllers/BrennaPageFixture.h"
#include "basic/controllers/brenna/BrennaPageTexts.h"
#include "core/data/brenna/DiagnosisReportInputs.h"
#include "core/data/brenna/DiagnosisReportRows.h"
#include "core/helpers/MessageBundle.h"
#include "support/utility/Eventually.h"

#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

#include <limits>

namespace gantrel::test {
namespace {

using basic::controllers::BikeUsageDataBasicController;
using basic::controllers::BrennaPageTexts;
namespace props = ::gantrel::arvion::torvel::properties;
using Page = BrennaTestPage<BikeUsageDataBasicController>;
using core::data::DiagnosisReportInputs;
using core::data::DiagnosisReportRows;

class BikeUsageDataPageTest : public BrennaPageFixture
{
protected:
    void TearDown() override
    {
        m_page.reset();
        m_view.reset();
        BrennaPageFixture::TearDown();
    }
    Page& open(Units distance = Units::METRIC, Units temperature = Units::METRIC)
    {
        m_page = openPage<BikeUsageDataBasicController>(m_view, Role::BASIC, distance, temperature);
        return *m_page;
    }
    QString text(const char* name) const { return m_page->label(QLatin1String(name))->text(); }
    static props::TorvelUsageValues usage()
    {
        props::TorvelUsageValues v;
        v.totalMileage = 100;
        v.maxTempControlBoard = -10;
        v.maxTempPowerBoard = 25;
        v.maxTempGearbox = 0;
        v.minTempControlBoard = -40;
        v.averagePower = 2345;
        v.totalMotorOnTime = 7199;
        v.batteryChargeCycles = 87;
        v.maxSpeedWithSupport = 700;
        v.maxSpeedUnderCommand = 800;
        v.maxSpeedWithoutSupport = 900;
        v.serialNumberBottomBracket = {12345, 0, 12345678901LL, std::nullopt, 2020123456};
        return v;
    }

    std::shared_ptr<Page> m_page;
    std::unique_ptr<QWidget> m_view;
};

using UnitSystem = ::gantrel::core::settings::Settings::UNIT_SYSTEM;

// The three speed rows on either side of the software version that first reports the speed
// maxima apart (1.17): from it on each row shows its own field; below it "under command" shows
// the maximum with support and the two others "-". Raw x 0.036 km/h or x 0.0225 mph, rounded:
// 700 -> 25 or 16, 800 -> 29 or 18, 900 -> 32 or 20.
struct SpeedRowsCase
{
    const char* name;
    double version;
    UnitSystem units;
    const char *withSupport, *underCommand, *withoutSupport;
};
void PrintTo(const SpeedRowsCase& c, std::ostream* os)
{
    *os << c.name;
}

class BikeUsageSpeedRowsTest : public BikeUsageDataPageTest, public ::testing::WithParamInterface<SpeedRowsCase>
{
};

TEST_P(BikeUsageSpeedRowsTest, ShowTheFieldsTheSoftwareVersionReports)
{
    const SpeedRowsCase& c = GetParam();
    startUnit(c.version);
    open(c.units);
    storeFromLink(m_torvel->getTorvelUsageData(), usage());
    // One update fills every row; the mileage shows it has run.
    const char* mileage = c.units == UnitSystem::METRIC ? "100" : "62";
    ASSERT_TRUE(eventuallyEquals([&] { return text("txtFldTotalMileage"); }, mileage));
    EXPECT_EQ(text("txtFldMaxSpeedWithSupport"), QLatin1String(c.withSupport));
    EXPECT_EQ(text("txtFldMaxSpeedUnderCommand"), QLatin1String(c.underCommand));
    EXPECT_EQ(text("txtFldMaxSpeedWithoutSupport"), QLatin1String(c.withoutSupport));
}

INSTANTIATE_TEST_SUITE_P(VersionBoundary, BikeUsageSpeedRowsTest,
                         ::testing::Values(SpeedRowsCase{"v1_09", 1.09, UnitSystem::METRIC, "-", "25", "-"},
                                           SpeedRowsCase{"v1_16", 1.16, UnitSystem::METRIC, "-", "25", "-"},
                                           SpeedRowsCase{"v1_16_miles", 1.16, UnitSystem::IMPERIAL, "-", "16", "-"},
                                           SpeedRowsCase{"v1_17", 1.17, UnitSystem::METRIC, "25", "29", "32"},
                                           SpeedRowsCase{"v1_17_miles", 1.17, UnitSystem::IMPERIAL, "16", "18", "20"},
                                           SpeedRowsCase{"v1_18", 1.18, UnitSystem::METRIC, "25", "29", "32"},
                                           SpeedRowsCase{"v2_21", 2.21, UnitSystem::METRIC, "25", "29", "32"}),
                         [](const ::testing::TestParamInfo<SpeedRowsCase>& info) { return std::string(info.param.name); });

TEST_F(BikeUsageDataPageTest, ImperialValuesAndSuffixes)
{
    startUnit();
    open(Units::IMPERIAL, Units::IMPERIAL);
    // Each suffix once, after one blank.
    EXPECT_EQ(text("lbl_total_mileage"), "Total Mileage (Miles)");
    EXPECT_EQ(text("lbl_total_bb_mileage"), "Total Mileage (Miles)");
    EXPECT_EQ(text("lbl_max_speed_under_command"), "Max Speed under command (miles/h)");
    EXPECT_EQ(text("lbl_min_temp_controlboard"), "Min Temp Control Board (°F)");
    EXPECT_TRUE(
        m_page->label(QStringLiteral("tooltip_bb_total_mileage"))->toolTip().endsWith(QLatin1String("with support (Miles)")));
    m_page->onLayOut(); // laid out again: nothing appended twice
    EXPECT_EQ(text("lbl_total_mileage"), "Total Mileage (Miles)");

    storeFromLink(m_torvel->getTorvelUsageData(), usage());
    props::BottomBracketUsageValues bb;
    bb.totalMileage = 100;
    storeFromLink(m_torvel->getBottomBracketUsageData(), bb);
    ASSERT_TRUE(eventuallyEquals([&] { return text("txtFldTotalMileage"); }, "62"));
    ASSERT_TRUE(eventuallyEquals([&] { return text("txtFldBottomBracketTotalMileage"); }, "62"));
    EXPECT_EQ(text("txtFldMaxTempControlBoard"), "14"); // -10 °C
    EXPECT_EQ(text("txtFldMaxTempPowerBoard"), "77");
    EXPECT_EQ(text("txtFldMaxSpeedWithSupport"), "16"); // raw 700: 15.75 mph
    EXPECT_EQ(text("txtFldAveragePower"), "234");
    EXPECT_EQ(text("txtFldTotalMotorOnTime"), "1"); // 7199 s
    EXPECT_EQ(text("txtFldBatteryChargeCycles"), "87");
    EXPECT_EQ(text("txtFldSerialNumberBottomBracket1"), "0000012345");
    EXPECT_EQ(text("txtFldSerialNumberBottomBracket2"), "0000000000");
    EXPECT_EQ(text("txtFldSerialNumberBottomBracket3"), "12345678901");
    // Truncated toward zero, hours by whole division.
    EXPECT_EQ(BrennaPageTexts::averagePower(-15), "-1");
    EXPECT_EQ(BrennaPageTexts::motorOnTimeHours(7200), "2");
    EXPECT_EQ(BrennaPageTexts::distance(100, 0), "100");
}

// One raw motor-on time (seconds) gives one text on the page and in the diagnosis report: whole
// hours, truncated toward zero. The cases alternate, so each shows the page updated.
TEST_F(BikeUsageDataPageTest, PageAndDiagnosisReportShowOneMotorOnTime)
{
    startUnit();
    open();
    const auto bundle = core::helpers::MessageBundle::parse(
        QByteArray("units.km=km\nunits.mile=Miles\nunits.km_h=km/h\nunits.mile_h=miles/h\n"
                   "units.celsius=\xC2\xB0"
                   "C\nunits.fahrenheit=\xC2\xB0"
                   "F\n"));
    const struct
    {
        std::int32_t seconds;
        const char* hours;
    } cases[] = {{0, "0"},    {3600, "1"},     {3599, "0"}, {7200, "2"},
                 {7199, "1"}, {360000, "100"}, {-1, "0"},   {std::numeric_limits<std::int32_t>::max(), "596523"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        auto values = usage();
        values.totalMotorOnTime = c.seconds;
        storeFromLink(m_torvel->getTorvelUsageData(), values);
        EXPECT_TRUE(eventuallyEquals([&] { return text("txtFldTotalMotorOnTime"); }, QLatin1String(c.hours)));
        const auto cells = DiagnosisReportRows::bikeUsage(DiagnosisReportInputs::of(*m_torvel), {bundle});
        ASSERT_GT(cells.size(), 7u);
        EXPECT_EQ(cells[7].text, QStringLiteral("Total ON Time: ") + QLatin1String(c.hours) + QStringLiteral(" h"));
    }
}

TEST_F(BikeUsageDataPageTest, ConnectionEmptiesTheSeventeenLabelsAndNothingIsReadThen)
{
    startUnit();
    open();
    (void)m_sim->takeFrames();
    storeFromLink(m_torvel->getTorvelUsageData(), usage());
    props::BottomBracketUsageValues bb;
    bb.totalMileage = 5;
    storeFromLink(m_torvel->getBottomBracketUsageData(), bb);
    ASSERT_TRUE(eventuallyEquals([&] { return text("txtFldBottomBracketTotalMileage"); }, "5"));
    const QList<QLabel*> labels = m_page->valueLabels();
    ASSERT_EQ(labels.size(), 17);
    announceConnection(true);
    ASSERT_TRUE(eventuallyEquals([&] { return text("txtFldBottomBracketTotalMileage"); }, QString()));
    for (QLabel* l : labels)
        EXPECT_EQ(l->text(), QString()) << l->objectName().toStdString();
    // The page reads by itself only at its first display.
    EXPECT_TRUE(m_sim->takeFrames().empty());
}

TEST_F(BikeUsageDataPageTest, RefreshReadsBothRecordsFromTheUnit)
{
    startUnit();
    const auto payloads = torveltest::buildFrames(
        {QStringLiteral("usage mileage=1234 max_cb=61 avg_power=180 on_time=360000 cycles=87 with_support=700 "
                        "under_command=800 without_support=900 bb1=12345"),
         QStringLiteral("pack <I 987")});
    m_sim->unit().setAnswer(6, 2, torveltest::toArray(payloads[0]));
    m_sim->unit().setAnswer(6, 4, torveltest::toArray(payloads[1]));
    open();
    EXPECT_EQ(m_sim->takeFrames(), (std::vector<QByteArray>{QByteArray("\x06\x02", 2), QByteArray("\x06\x04", 2)}));
    ASSERT_TRUE(eventuallyEquals([&] { return text("txtFldTotalMileage"); }, "1234"));
    EXPECT_EQ(text("txtFldMaxTempControlBoard"), "61");
    EXPECT_EQ(text("txtFldAveragePower"), "18");
    EXPECT_EQ(text("txtFldTotalMotorOnTime"), "100");
    EXPECT_EQ(text("txtFldMaxSpeedWithoutSupport"), "32");
    EXPECT_EQ(text("txtFldSerialNumberBottomBracket1"), "0000012345");
    ASSERT_TRUE(eventuallyEquals([&] { return text("txtFldBottomBracketTotalMileage"); }, "987"));
}

} // namespace
} // namespace gantrel::test
