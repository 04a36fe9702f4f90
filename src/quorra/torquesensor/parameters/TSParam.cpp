#include "quorra/torquesensor/parameters/TSParam.h"

#include <array>

namespace gantrel::quorra::torquesensor::parameters {

constinit const TSParam TSParam::Response{0x00, "Response", 0x00};
constinit const TSParam TSParam::Go2BL{0x01, "Go2BL", 0x03};
constinit const TSParam TSParam::AvrZeroCal{0x02, "AvrZeroCal", 0x03};
constinit const TSParam TSParam::SopPerMsg{0x03, "SopPerMsg", 0x01};
constinit const TSParam TSParam::StartPerMsg{0x04, "StartPerMsg", 0x01};
constinit const TSParam TSParam::ZeroCal{0x05, "ZeroCal", 0x03};
constinit const TSParam TSParam::LoadCal{0x06, "LoadCal", 0x03};
constinit const TSParam TSParam::RsnCal{0x07, "RsnCal", 0x03};
constinit const TSParam TSParam::PrdDateLSB{0x08, "PrdDateLSB", 0x1C};
constinit const TSParam TSParam::PrdDateMSB{0x09, "PrdDateMSB", 0x1C};
constinit const TSParam TSParam::EolLoadLSB{0x0A, "EolLoadLSB", 0x1C};
constinit const TSParam TSParam::EolLoadMSB{0x0B, "EolLoadMSB", 0x1C};
constinit const TSParam TSParam::EolMinLSB{0x0C, "EolMinLSB", 0x1C};
constinit const TSParam TSParam::EolMinMSB{0x0D, "EolMinMSB", 0x1C};
constinit const TSParam TSParam::EolMaxLSB{0x0E, "EolMaxLSB", 0x1C};
constinit const TSParam TSParam::EolMaxMSB{0x0F, "EolMaxMSB", 0x1C};
constinit const TSParam TSParam::EolAvrLSB{0x10, "EolAvrLSB", 0x1C};
constinit const TSParam TSParam::EolAvrMSB{0x11, "EolAvrMSB", 0x1C};
constinit const TSParam TSParam::SerNumLSB{0x12, "SerNumLSB", 0x10};
constinit const TSParam TSParam::SerNumMSB{0x13, "SerNumMSB", 0x10};
constinit const TSParam TSParam::Rst{0x14, "Rst", 0x03};
constinit const TSParam TSParam::SetDef{0x15, "SetDef", 0x03};
constinit const TSParam TSParam::RstFac{0x16, "RstFac", 0x03};
constinit const TSParam TSParam::Store{0x17, "Store", 0x03};
constinit const TSParam TSParam::TareResAvrLSB{0x18, "TareResAvrLSB", 0x10};
constinit const TSParam TSParam::TareResAvrMSB{0x19, "TareResAvrMSB", 0x10};
constinit const TSParam TSParam::TareResMaxLSB{0x1A, "TareResMaxLSB", 0x10};
constinit const TSParam TSParam::TareResMaxMSB{0x1B, "TareResMaxMSB", 0x10};
constinit const TSParam TSParam::TareResMinLSB{0x1C, "TareResMinLSB", 0x10};
constinit const TSParam TSParam::TareResMinMSB{0x1D, "TareResMinMSB", 0x10};
constinit const TSParam TSParam::LutVal0LSB{0x1E, "LutVal0LSB", 0x10};
constinit const TSParam TSParam::LutVal0MSB{0x1F, "LutVal0MSB", 0x10};
constinit const TSParam TSParam::LutVal1LSB{0x20, "LutVal1LSB", 0x10};
constinit const TSParam TSParam::LutVal1MSB{0x21, "LutVal1MSB", 0x10};
constinit const TSParam TSParam::LutVal2LSB{0x22, "LutVal2LSB", 0x10};
constinit const TSParam TSParam::LutVal2MSB{0x23, "LutVal2MSB", 0x10};
constinit const TSParam TSParam::LutVal3LSB{0x24, "LutVal3LSB", 0x10};
constinit const TSParam TSParam::LutVal3MSB{0x25, "LutVal3MSB", 0x10};
constinit const TSParam TSParam::LutVal4LSB{0x26, "LutVal4LSB", 0x10};
constinit const TSParam TSParam::LutVal4MSB{0x27, "LutVal4MSB", 0x10};
constinit const TSParam TSParam::LutVal5LSB{0x28, "LutVal5LSB", 0x10};
constinit const TSParam TSParam::LutVal5MSB{0x29, "LutVal5MSB", 0x10};
constinit const TSParam TSParam::LutVal6LSB{0x2A, "LutVal6LSB", 0x10};
constinit const TSParam TSParam::LutVal6MSB{0x2B, "LutVal6MSB", 0x10};
constinit const TSParam TSParam::LutVal7LSB{0x2C, "LutVal7LSB", 0x10};
constinit const TSParam TSParam::LutVal7MSB{0x2D, "LutVal7MSB", 0x10};
constinit const TSParam TSParam::LutVal8LSB{0x2E, "LutVal8LSB", 0x10};
constinit const TSParam TSParam::LutVal8MSB{0x2F, "LutVal8MSB", 0x10};
constinit const TSParam TSParam::LutVal9LSB{0x30, "LutVal9LSB", 0x10};
constinit const TSParam TSParam::LutVal9MSB{0x31, "LutVal9MSB", 0x10};
constinit const TSParam TSParam::LutVal10LSB{0x32, "LutVal10LSB", 0x10};
constinit const TSParam TSParam::LutVal10MSB{0x33, "LutVal10MSB", 0x10};
constinit const TSParam TSParam::LutVal11LSB{0x34, "LutVal11LSB", 0x10};
constinit const TSParam TSParam::LutVal11MSB{0x35, "LutVal11MSB", 0x10};
constinit const TSParam TSParam::LutVal12LSB{0x36, "LutVal12LSB", 0x10};
constinit const TSParam TSParam::LutVal12MSB{0x37, "LutVal12MSB", 0x10};
constinit const TSParam TSParam::LutVal13LSB{0x38, "LutVal13LSB", 0x10};
constinit const TSParam TSParam::LutVal13MSB{0x39, "LutVal13MSB", 0x10};
constinit const TSParam TSParam::LutVal14LSB{0x3A, "LutVal14LSB", 0x10};
constinit const TSParam TSParam::LutVal14MSB{0x3B, "LutVal14MSB", 0x10};
constinit const TSParam TSParam::LutVal15LSB{0x3C, "LutVal15LSB", 0x10};
constinit const TSParam TSParam::LutVal15MSB{0x3D, "LutVal15MSB", 0x10};
constinit const TSParam TSParam::LutVal16LSB{0x3E, "LutVal16LSB", 0x10};
constinit const TSParam TSParam::LutVal16MSB{0x3F, "LutVal16MSB", 0x10};
constinit const TSParam TSParam::LutVal17LSB{0x40, "LutVal17LSB", 0x10};
constinit const TSParam TSParam::LutVal17MSB{0x41, "LutVal17MSB", 0x10};
constinit const TSParam TSParam::LutVal18LSB{0x42, "LutVal18LSB", 0x10};
constinit const TSParam TSParam::LutVal18MSB{0x43, "LutVal18MSB", 0x10};
constinit const TSParam TSParam::LutVal19LSB{0x44, "LutVal19LSB", 0x10};
constinit const TSParam TSParam::LutVal19MSB{0x45, "LutVal19MSB", 0x10};
constinit const TSParam TSParam::LutVal20LSB{0x46, "LutVal20LSB", 0x10};
constinit const TSParam TSParam::LutVal20MSB{0x47, "LutVal20MSB", 0x10};
constinit const TSParam TSParam::LutVal21LSB{0x48, "LutVal21LSB", 0x10};
constinit const TSParam TSParam::LutVal21MSB{0x49, "LutVal21MSB", 0x10};
constinit const TSParam TSParam::FiltFacLSB{0x4A, "FiltFacLSB", 0x10};
constinit const TSParam TSParam::FiltFacMSB{0x4B, "FiltFacMSB", 0x10};
constinit const TSParam TSParam::TempFacA0LSB{0x4C, "TempFacA0LSB", 0x10};
constinit const TSParam TSParam::TempFacA0MSB{0x4D, "TempFacA0MSB", 0x10};
constinit const TSParam TSParam::TempFacA1LSB{0x4E, "TempFacA1LSB", 0x10};
constinit const TSParam TSParam::TempFacA1MSB{0x4F, "TempFacA1MSB", 0x10};
constinit const TSParam TSParam::TempFacA2LSB{0x50, "TempFacA2LSB", 0x10};
constinit const TSParam TSParam::TempFacA2MSB{0x51, "TempFacA2MSB", 0x10};
constinit const TSParam TSParam::TempFacA3LSB{0x52, "TempFacA3LSB", 0x10};
constinit const TSParam TSParam::TempFacA3MSB{0x53, "TempFacA3MSB", 0x10};
constinit const TSParam TSParam::TempFacA4LSB{0x54, "TempFacA4LSB", 0x10};
constinit const TSParam TSParam::TempFacA4MSB{0x55, "TempFacA4MSB", 0x10};
constinit const TSParam TSParam::ErrFlags{0x56, "ErrFlags", 0x10};
constinit const TSParam TSParam::DtcFiltFacLSB{0x57, "DtcFiltFacLSB", 0x10};
constinit const TSParam TSParam::DtcFiltFacMSB{0x58, "DtcFiltFacMSB", 0x10};
constinit const TSParam TSParam::MinOffSetCor{0x59, "MinOffSetCor", 0x10};
constinit const TSParam TSParam::MaxOffSetCor{0x5A, "MaxOffSetCor", 0x10};
constinit const TSParam TSParam::AvrOffSetDateLSB{0x5B, "AvrOffSetDateLSB", 0x1C};
constinit const TSParam TSParam::AvrOffSetDateMSB{0x5C, "AvrOffSetDateMSB", 0x1C};
constinit const TSParam TSParam::TeethCount{0x5D, "TeethCount", 0x1C};
constinit const TSParam TSParam::DtcOffsetWeightLSB{0x5E, "DtcOffsetWeightLSB", 0x10};
constinit const TSParam TSParam::DtcOffsetWeightMSB{0x5F, "DtcOffsetWeightMSB", 0x10};
constinit const TSParam TSParam::CalcFactLSB{0x60, "CalcFactLSB", 0x1C};
constinit const TSParam TSParam::CalcFactMSB{0x61, "CalcFactMSB", 0x1C};
constinit const TSParam TSParam::LoadVal{0x62, "LoadVal", 0x1C};

namespace {

constexpr std::array<const TSParam *, TSParam::Count> kRows{
    &TSParam::Response,
    &TSParam::Go2BL,
    &TSParam::AvrZeroCal,
    &TSParam::SopPerMsg,
    &TSParam::StartPerMsg,
    &TSParam::ZeroCal,
    &TSParam::LoadCal,
    &TSParam::RsnCal,
    &TSParam::PrdDateLSB,
    &TSParam::PrdDateMSB,
    &TSParam::EolLoadLSB,
    &TSParam::EolLoadMSB,
    &TSParam::EolMinLSB,
    &TSParam::EolMinMSB,
    &TSParam::EolMaxLSB,
    &TSParam::EolMaxMSB,
    &TSParam::EolAvrLSB,
    &TSParam::EolAvrMSB,
    &TSParam::SerNumLSB,
    &TSParam::SerNumMSB,
    &TSParam::Rst,
    &TSParam::SetDef,
    &TSParam::RstFac,
    &TSParam::Store,
    &TSParam::TareResAvrLSB,
    &TSParam::TareResAvrMSB,
    &TSParam::TareResMaxLSB,
    &TSParam::TareResMaxMSB,
    &TSParam::TareResMinLSB,
    &TSParam::TareResMinMSB,
    &TSParam::LutVal0LSB,
    &TSParam::LutVal0MSB,
    &TSParam::LutVal1LSB,
    &TSParam::LutVal1MSB,
    &TSParam::LutVal2LSB,
    &TSParam::LutVal2MSB,
    &TSParam::LutVal3LSB,
    &TSParam::LutVal3MSB,
    &TSParam::LutVal4LSB,
    &TSParam::LutVal4MSB,
    &TSParam::LutVal5LSB,
    &TSParam::LutVal5MSB,
    &TSParam::LutVal6LSB,
    &TSParam::LutVal6MSB,
    &TSParam::LutVal7LSB,
    &TSParam::LutVal7MSB,
    &TSParam::LutVal8LSB,
    &TSParam::LutVal8MSB,
    &TSParam::LutVal9LSB,
    &TSParam::LutVal9MSB,
    &TSParam::LutVal10LSB,
    &TSParam::LutVal10MSB,
    &TSParam::LutVal11LSB,
    &TSParam::LutVal11MSB,
    &TSParam::LutVal12LSB,
    &TSParam::LutVal12MSB,
    &TSParam::LutVal13LSB,
    &TSParam::LutVal13MSB,
    &TSParam::LutVal14LSB,
    &TSParam::LutVal14MSB,
    &TSParam::LutVal15LSB,
    &TSParam::LutVal15MSB,
    &TSParam::LutVal16LSB,
    &TSParam::LutVal16MSB,
    &TSParam::LutVal17LSB,
    &TSParam::LutVal17MSB,
    &TSParam::LutVal18LSB,
    &TSParam::LutVal18MSB,
    &TSParam::LutVal19LSB,
    &TSParam::LutVal19MSB,
    &TSParam::LutVal20LSB,
    &TSParam::LutVal20MSB,
    &TSParam::LutVal21LSB,
    &TSParam::LutVal21MSB,
    &TSParam::FiltFacLSB,
    &TSParam::FiltFacMSB,
    &TSParam::TempFacA0LSB,
    &TSParam::TempFacA0MSB,
    &TSParam::TempFacA1LSB,
    &TSParam::TempFacA1MSB,
    &TSParam::TempFacA2LSB,
    &TSParam::TempFacA2MSB,
    &TSParam::TempFacA3LSB,
    &TSParam::TempFacA3MSB,
    &TSParam::TempFacA4LSB,
    &TSParam::TempFacA4MSB,
    &TSParam::ErrFlags,
    &TSParam::DtcFiltFacLSB,
    &TSParam::DtcFiltFacMSB,
    &TSParam::MinOffSetCor,
    &TSParam::MaxOffSetCor,
    &TSParam::AvrOffSetDateLSB,
    &TSParam::AvrOffSetDateMSB,
    &TSParam::TeethCount,
    &TSParam::DtcOffsetWeightLSB,
    &TSParam::DtcOffsetWeightMSB,
    &TSParam::CalcFactLSB,
    &TSParam::CalcFactMSB,
    &TSParam::LoadVal,
};

} // namespace

std::vector<const TSParam *> TSParam::values()
{
    return {kRows.begin(), kRows.end()};
}

const TSParam *TSParam::byId(std::uint32_t id)
{
    return id < kRows.size() ? kRows[id] : nullptr;
}

} // namespace gantrel::quorra::torquesensor::parameters
