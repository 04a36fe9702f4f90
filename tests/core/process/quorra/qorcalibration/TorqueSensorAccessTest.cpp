// The calibrator's sensor view over the torque-sensor module and a simulated sensor on the bus.
#include "core/process/quorra/qorcalibration/AVZCalibrator.h"
#include "core/process/quorra/qorcalibration/TorqueSensorAccess.h"

#include "quorra/torquesensor/TorqueSensorFixture.h"

using gantrel::core::helpers::qor_ms_ts_calibration::AVZCalibrator;
using gantrel::core::helpers::qor_ms_ts_calibration::DTCLog;
using gantrel::core::helpers::qor_ms_ts_calibration::TorqueSensorAccess;

class TorqueSensorAccessTest : public gantrel::test::quorra::TorqueSensorFixture
{
};

TEST_F(TorqueSensorAccessTest, WrittenTableReadsBackWithBtcOn)
{
    build();
    TorqueSensorAccess access(m_sensor);
    EXPECT_TRUE(access.isAppConnected());
    EXPECT_EQ(access.moduleType(), gantrel::quorra::ModuleType::TORQUE_SENSOR);
    const auto before = access.readDtc();
    ASSERT_TRUE(before);
    EXPECT_TRUE(before->dtcInhibit);

    const auto table = AVZCalibrator::btcTable(-0.7);
    access.writeDtc(table);
    const auto after = access.readDtc();
    ASSERT_TRUE(after);
    EXPECT_TRUE(after->dtcInhibit);
    for (std::size_t i = 0; i < DTCLog::LutSize; ++i)
        EXPECT_EQ(after->dtcLutValues[i], static_cast<double>(table[i])) << i;
    EXPECT_EQ(TorqueSensor::BTCStatus::btcStatus(after->dtcInhibit, after->dtcLutValues[0], after->dtcLutValues[21]),
              TorqueSensor::BTCStatus::ON);
}
