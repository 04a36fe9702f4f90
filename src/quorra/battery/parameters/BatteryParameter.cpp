#include "quorra/battery/parameters/BatteryParameter.h"

#include "quorra/battery/parameters/BatteryParam.h"

namespace gantrel::quorra::battery::parameters {

using P = BatteryParam;

const BatteryParameter::UnixDate::ReadableWritable BatteryParameter::BATTERY_DATE{P::TimeStampLSB, P::TimeStampMSB};
const BatteryParameter::UInt::ReadableWritable BatteryParameter::DEEP_SLEEP_TIMEOUT{P::DeepSleepTimeout};
const BatteryParameter::Bool::ReadableWritable BatteryParameter::LOCK{P::Lock};
const BatteryParameter::BatterySN::Readable BatteryParameter::SERIAL_NUMBER{
    P::OngoingNumLSB, P::OngoingNumMSB, P::ArticleNum, P::SNCellOrigin, P::SNYearMonth};
const BatteryParameter::Void::Executable BatteryParameter::RESET{P::Restart};
const BatteryParameter::Void::Executable BatteryParameter::GO2BL{P::Go2BL};
const BatteryParameter::Bool::ReadableWritable BatteryParameter::HV_MOSFET_SET{P::HVMFetSet};
const BatteryParameter::UInt::Readable BatteryParameter::LOGS_COUNT{P::NofLogs};
const BatteryParameter::Void::Executable BatteryParameter::SEND_ALL_LOGS{P::SendLogs};
const BatteryParameter::UInt::Executable BatteryParameter::SEND_ALL_LOG_X{P::SendLogX};
const BatteryParameter::Bool::Executable BatteryParameter::NO_CHARGING{P::NoCharging};
const BatteryParameter::UInt::ReadableWritable BatteryParameter::PRODUCTION_DAY{P::ProdDay};
const BatteryParameter::UDouble::Readable BatteryParameter::DISCHARGE_RATE_EVOLUTION{P::DischargeRateEvolution, 10.0};
const BatteryParameter::UDouble::Readable BatteryParameter::TOTAL_ENERGY_THROUGHPUT{P::TotalEnergyThroughput, 0.01};
const BatteryParameter::UInt::Readable BatteryParameter::TOTAL_CAPACITY_THROUGHPUT{P::TotalCapacityThroughput};

} // namespace gantrel::quorra::battery::parameters
