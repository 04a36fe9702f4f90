#include "quorra/iot/parameters/IoTParameter.h"

#include "quorra/iot/parameters/IoTParam.h"

namespace gantrel::quorra::iot::parameters {

const IoTParameter::Hex::Readable IoTParameter::SERIAL_NUMBER{&IoTParam::IOTSerial0, &IoTParam::IOTSerial1,
                                                              &IoTParam::IOTSerial2, &IoTParam::IOTSerial3};
const IoTParameter::UInt::Readable IoTParameter::SOC{IoTParam::IOTSoc};

} // namespace gantrel::quorra::iot::parameters
