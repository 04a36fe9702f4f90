#pragma once
// The torque sensor's ordinary Quorra parameter ids (0x00 to 0x62): for each id its value
// format ("H" throughout) and its access byte (execute bits 0-1, write bits 2-3, read bits 4-5;
// 1 plain, 3 authenticated). The rows are constant-initialised, so they exist before any code
// runs. Not the command-channel items of the sensor's parameter set.
#include "quorra/parameters/AccessByteParam.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace gantrel::quorra::torquesensor::parameters {

class TSParam final : public gantrel::quorra::parameters::AccessByteParam
{
public:
    static constexpr std::size_t Count = 99;

    constexpr ~TSParam() override = default;
    TSParam(const TSParam &) = delete;
    TSParam &operator=(const TSParam &) = delete;

    // Position in the table, from 0; equal to the id.
    constexpr int order() const { return m_order; }

    // Every row in table order, as a new list.
    static std::vector<const TSParam *> values();
    // The row with that id; nullptr when there is none.
    static const TSParam *byId(std::uint32_t id);

    static const TSParam Response;
    static const TSParam Go2BL;
    static const TSParam AvrZeroCal;
    static const TSParam SopPerMsg;
    static const TSParam StartPerMsg;
    static const TSParam ZeroCal;
    static const TSParam LoadCal;
    static const TSParam RsnCal;
    static const TSParam PrdDateLSB;
    static const TSParam PrdDateMSB;
    static const TSParam EolLoadLSB;
    static const TSParam EolLoadMSB;
    static const TSParam EolMinLSB;
    static const TSParam EolMinMSB;
    static const TSParam EolMaxLSB;
    static const TSParam EolMaxMSB;
    static const TSParam EolAvrLSB;
    static const TSParam EolAvrMSB;
    static const TSParam SerNumLSB;
    static const TSParam SerNumMSB;
    static const TSParam Rst;
    static const TSParam SetDef;
    static const TSParam RstFac;
    static const TSParam Store;
    static const TSParam TareResAvrLSB;
    static const TSParam TareResAvrMSB;
    static const TSParam TareResMaxLSB;
    static const TSParam TareResMaxMSB;
    static const TSParam TareResMinLSB;
    static const TSParam TareResMinMSB;
    static const TSParam LutVal0LSB;
    static const TSParam LutVal0MSB;
    static const TSParam LutVal1LSB;
    static const TSParam LutVal1MSB;
    static const TSParam LutVal2LSB;
    static const TSParam LutVal2MSB;
    static const TSParam LutVal3LSB;
    static const TSParam LutVal3MSB;
    static const TSParam LutVal4LSB;
    static const TSParam LutVal4MSB;
    static const TSParam LutVal5LSB;
    static const TSParam LutVal5MSB;
    static const TSParam LutVal6LSB;
    static const TSParam LutVal6MSB;
    static const TSParam LutVal7LSB;
    static const TSParam LutVal7MSB;
    static const TSParam LutVal8LSB;
    static const TSParam LutVal8MSB;
    static const TSParam LutVal9LSB;
    static const TSParam LutVal9MSB;
    static const TSParam LutVal10LSB;
    static const TSParam LutVal10MSB;
    static const TSParam LutVal11LSB;
    static const TSParam LutVal11MSB;
    static const TSParam LutVal12LSB;
    static const TSParam LutVal12MSB;
    static const TSParam LutVal13LSB;
    static const TSParam LutVal13MSB;
    static const TSParam LutVal14LSB;
    static const TSParam LutVal14MSB;
    static const TSParam LutVal15LSB;
    static const TSParam LutVal15MSB;
    static const TSParam LutVal16LSB;
    static const TSParam LutVal16MSB;
    static const TSParam LutVal17LSB;
    static const TSParam LutVal17MSB;
    static const TSParam LutVal18LSB;
    static const TSParam LutVal18MSB;
    static const TSParam LutVal19LSB;
    static const TSParam LutVal19MSB;
    static const TSParam LutVal20LSB;
    static const TSParam LutVal20MSB;
    static const TSParam LutVal21LSB;
    static const TSParam LutVal21MSB;
    static const TSParam FiltFacLSB;
    static const TSParam FiltFacMSB;
    static const TSParam TempFacA0LSB;
    static const TSParam TempFacA0MSB;
    static const TSParam TempFacA1LSB;
    static const TSParam TempFacA1MSB;
    static const TSParam TempFacA2LSB;
    static const TSParam TempFacA2MSB;
    static const TSParam TempFacA3LSB;
    static const TSParam TempFacA3MSB;
    static const TSParam TempFacA4LSB;
    static const TSParam TempFacA4MSB;
    static const TSParam ErrFlags;
    static const TSParam DtcFiltFacLSB;
    static const TSParam DtcFiltFacMSB;
    static const TSParam MinOffSetCor;
    static const TSParam MaxOffSetCor;
    static const TSParam AvrOffSetDateLSB;
    static const TSParam AvrOffSetDateMSB;
    static const TSParam TeethCount;
    static const TSParam DtcOffsetWeightLSB;
    static const TSParam DtcOffsetWeightMSB;
    static const TSParam CalcFactLSB;
    static const TSParam CalcFactMSB;
    static const TSParam LoadVal;

private:
    constexpr TSParam(int order, std::string_view name, std::uint8_t access)
        : gantrel::quorra::parameters::AccessByteParam(name, static_cast<std::uint32_t>(order), "H", access)
        , m_order(order)
    {
    }

    int m_order;
};

} // namespace gantrel::quorra::torquesensor::parameters
