#pragma once
// One decoded factory-test answer: the error flag and the bytes after the id word.
#include "quorra/parameters/ParamResponse.h"

namespace gantrel::quorra::parameters {

class FCTParamResponse : public ParamResponse
{
public:
    using ParamResponse::ParamResponse;
};

} // namespace gantrel::quorra::parameters
