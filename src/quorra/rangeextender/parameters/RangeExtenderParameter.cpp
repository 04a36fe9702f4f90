#include "quorra/rangeextender/parameters/RangeExtenderParameter.h"

#include "quorra/rangeextender/parameters/RangeExtenderParam.h"

namespace gantrel::quorra::rangeextender::parameters {

using P = RangeExtenderParam;
using R = RangeExtenderParameter;

const R::UnixDate::ReadableWritable R::DATE{P::TimeStampLSB, P::TimeStampMSB};
const R::UInt::ReadableWritable R::DEEP_SLEEP_TIMEOUT{P::DeepSleepTimeout};
const R::Bool::ReadableWritable R::LOCK{P::Lock};
const R::BatterySN::Readable R::SERIAL_NUMBER{P::OngoingNumLSB, P::OngoingNumMSB, P::ArticleNum, P::SNCellOrigin,
                                              P::SNYearMonth};
const R::Void::Executable R::RESET{P::Restart};
const R::Void::Executable R::GO2BL{P::Go2BL};
const R::Bool::ReadableWritable R::HV_MOSFET_SET{P::HVMFetSet};
const R::UInt::Readable R::LOGS_COUNT{P::NofLogs};
const R::Void::Executable R::SEND_ALL_LOGS{P::SendLogs};
const R::UInt::Executable R::SEND_ALL_LOG_X{P::SendLogX};

} // namespace gantrel::quorra::rangeextender::parameters
