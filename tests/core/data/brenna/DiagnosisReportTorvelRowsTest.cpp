// The TORVEL section of the Brenna diagnosis report, every cell against the record field its label
// names. Each field holds a value of its own (hour and minute too), so a cell that shows a
// neighbouring field, or day and month the wrong way round, is seen.
#include "core/data/brenna/DiagnosisReportSample.h"
#include "core/data/brenna/DiagnosisReportRows.h"

#include <gtest/gtest.h>

using gantrel::core::data::DiagnosisReportInputs;
using gantrel::core::data::DiagnosisReportRows;
namespace sample = gantrel::test::diagnosis_report;

TEST(DiagnosisReportTorvelRowsTest, EveryCellShowsTheFieldItsLabelNames)
{
    DiagnosisReportInputs in = sample::fullInputs();
    auto& p = in.production;
    p.motorSerialNumber = 1001;
    p.controlBoardSerialNumber = 1002;
    p.powerBoardSerialNumber = 1003;
    p.connectorBoardVersion = 11;
    p.controlBoardVersion = 12;
    p.powerBoardVersion = 13;
    p.productionFacility = 14;
    p.productionDay = 3;
    p.productionMonth = 4;
    p.productionYear = 19;
    p.productionHour = 7;
    p.productionMinute = 8;
    auto& o = in.oem;
    o.oemSerialNumber = 2001;
    o.lockerSerialNumber = 2002;
    o.bottomBracketSerialNumber = 2003;
    o.remoteSerialNumber = 2004;
    o.bikeSerialNumber = QStringLiteral("BIKE-9");
    o.bikeAssemblyDay = 15;
    o.bikeAssemblyMonth = 6;
    o.bikeAssemblyYear = 22;
    o.bikeAssemblyHour = 17;
    o.bikeAssemblyMinute = 18;
    o.bikeAssemblyFacility = 21;

    // Row by row, left to right, as the report's layout lists them.
    const QStringList expected{
        "Motor S/N: 0000001001",      "Connector Board Version: 11",    "OEM S/N: 0000002001",
        "Locker S/N: 0000002002",     "Control Board S/N: 0000001002",  "Production Date: 03/04/2019",
        "Bike S/N: BIKE-9",           "Bike Assembly Date: 15/06/2022", "Power Board S/N: 0000001003",
        "Production Time: 07:08",     "Bottom Bracket S/N: 0000002003", "Bike Assembly Time: 17:18",
        "Control Board Version: 12",  "Production Facility: 14",        "Remote S/N: 0000002004",
        "Bike Assembly Facility: 21", "Power Board Version: 13",
    };
    const DiagnosisReportRows::Cells cells = DiagnosisReportRows::torvelData(in);
    ASSERT_EQ(cells.size(), 1 + expected.size() + 3);
    for (qsizetype i = 0; i < expected.size(); ++i)
        EXPECT_EQ(cells[static_cast<std::size_t>(i) + 1].text, expected[i]) << "cell " << i + 1;
}
