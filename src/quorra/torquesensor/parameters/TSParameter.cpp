#include "quorra/torquesensor/parameters/TSParameter.h"

#include "quorra/torquesensor/parameters/TSParam.h"

namespace gantrel::quorra::torquesensor::parameters {

const TSParameter::Void::Executable TSParameter::GO2BL{TSParam::Go2BL};
const TSParameter::Void::Executable TSParameter::AVR_ZERO_CAL{TSParam::AvrZeroCal};
const TSParameter::Void::Executable TSParameter::STOP_PER_MSG{TSParam::SopPerMsg};
const TSParameter::Void::Executable TSParameter::START_PER_MSG{TSParam::StartPerMsg};
const TSParameter::UnixDate::ReadableWritable TSParameter::PRODUCTION_DATE{TSParam::PrdDateLSB, TSParam::PrdDateMSB};
const TSParameter::ULong::Readable TSParameter::SERIAL_NUMBER{TSParam::SerNumLSB, TSParam::SerNumMSB};
const TSParameter::Void::Executable TSParameter::RESET{TSParam::Rst};

} // namespace gantrel::quorra::torquesensor::parameters
