#pragma once
// The Quorra motor's parameter ids: for each 16-bit id its value format and its access byte
// (execute bits 0-1, write bits 2-3, read bits 4-5; 1 plain, 3 plain and authenticated).
// The rows are constant-initialised, so they exist before any code runs.
#include "quorra/parameters/AccessByteParam.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace gantrel::quorra::motor::parameters {

class MotorParam final : public gantrel::quorra::parameters::AccessByteParam
{
public:
    static constexpr std::size_t Count = 209;

    constexpr ~MotorParam() override = default;
    MotorParam(const MotorParam &) = delete;
    MotorParam &operator=(const MotorParam &) = delete;

    // Position in the table, from 0.
    constexpr int order() const { return m_order; }

    // Every row in table order, as a new list.
    static std::vector<const MotorParam *> values();
    // The row with that id or that name (case-sensitive); nullptr when there is none.
    static const MotorParam *byId(std::uint32_t id);
    static const MotorParam *byName(std::string_view name);

    // The rows, in table order. The id of every row equals its order (0x00 to 0xD0).
    static const MotorParam Response;
    static const MotorParam Rst;
    static const MotorParam Go2BL;
    static const MotorParam SupMode;
    static const MotorParam SelfTestStart;
    static const MotorParam SerNumLSB;
    static const MotorParam SerNumMSB;
    static const MotorParam SelfTestRe;
    static const MotorParam PrdFac;
    static const MotorParam LightState;
    static const MotorParam PrdDateLSB;
    static const MotorParam PrdDateMSB;
    static const MotorParam HVoltageEn;
    static const MotorParam WheelCircumference;
    static const MotorParam MotorHWVer;
    static const MotorParam RestartBike;
    static const MotorParam SetBikeState;
    static const MotorParam EnDigLock;
    static const MotorParam SetDigLock;
    static const MotorParam EnIOT;
    static const MotorParam MotorTorqueConstant;
    static const MotorParam EOLPeakTorque;
    static const MotorParam EOLLowestTorque;
    static const MotorParam EOLAvgTorque;
    static const MotorParam WheelCircumferenceMaxAdj;
    static const MotorParam WheelCircumferenceOEM;
    static const MotorParam BikeMaxSpeed;
    static const MotorParam BikeMaxSpeedOEM;
    static const MotorParam SNDatePlaceArticleLSB;
    static const MotorParam SNDatePlaceArticleMSB;
    static const MotorParam LightInstalled;
    static const MotorParam BatteryInstalled;
    static const MotorParam MaxMotorRPMNoSpeedSensor;
    static const MotorParam OEMSerialNumberLSB;
    static const MotorParam OEMSerialNumberMSB;
    static const MotorParam BikeSN1;
    static const MotorParam BikeSN2;
    static const MotorParam BikeSN3;
    static const MotorParam BikeSN0;
    static const MotorParam BikeSN4;
    static const MotorParam BikeSN5;
    static const MotorParam BikeSN6;
    static const MotorParam BikeSN7;
    static const MotorParam BikeKeySN1;
    static const MotorParam BikeKeySN2;
    static const MotorParam BikeKeySN3;
    static const MotorParam BikeKeySN0;
    static const MotorParam BikeName1;
    static const MotorParam BikeName2;
    static const MotorParam BikeName3;
    static const MotorParam BikeName4;
    static const MotorParam BikeName5;
    static const MotorParam BikeName6;
    static const MotorParam BikeName7;
    static const MotorParam BikeName8;
    static const MotorParam BikeName9;
    static const MotorParam BikeName10;
    static const MotorParam BikeName11;
    static const MotorParam BikeName12;
    static const MotorParam BikeName13;
    static const MotorParam BikeName14;
    static const MotorParam BikeName0;
    static const MotorParam BikeProdFacility;
    static const MotorParam OEM_EOLPeakTorque;
    static const MotorParam OEM_EOLLowestTorque;
    static const MotorParam OEM_EOLAvgTorque;
    static const MotorParam BikePrdDateLSB;
    static const MotorParam BikePrdDateMSB;
    static const MotorParam FilterFactorMode1;
    static const MotorParam GantrelVar1;
    static const MotorParam ReactivityStartupMode1;
    static const MotorParam SupportRefTorqueMode1;
    static const MotorParam MaxWattMode1;
    static const MotorParam IdleTorqueDelayMode1;
    static const MotorParam FilterFactorMode2;
    static const MotorParam GantrelVar2;
    static const MotorParam ReactivityStartupMode2;
    static const MotorParam SupportRefTorqueMode2;
    static const MotorParam MaxWattMode2;
    static const MotorParam IdleTorqueDelayMode2;
    static const MotorParam FilterFactorMode3;
    static const MotorParam GantrelVar3;
    static const MotorParam ReactivityStartupMode3;
    static const MotorParam SupportRefTorqueMode3;
    static const MotorParam MaxWattMode3;
    static const MotorParam IdleTorqueDelayMode3;
    static const MotorParam StartupTorque;
    static const MotorParam RestartTorque;
    static const MotorParam IdleTorque;
    static const MotorParam IdleTorqueFilterMult;
    static const MotorParam IdleTorqueFilterTimeout;
    static const MotorParam IdleTorqueFilterUserThr;
    static const MotorParam BhDebugVar1;
    static const MotorParam BhDebugVar2;
    static const MotorParam BhDebugVar3;
    static const MotorParam BhDebugVar4;
    static const MotorParam BhDebugVar5;
    static const MotorParam BhDebugVar6;
    static const MotorParam BhDebugVar7;
    static const MotorParam BhDebugVar8;
    static const MotorParam BhDebugVar9;
    static const MotorParam BhDebugVar10;
    static const MotorParam MosfetType;
    static const MotorParam DeleteConfigFLASH;
    static const MotorParam EnNitro;
    static const MotorParam WalkAssistCounter;
    static const MotorParam SupportRelationWattsMode1;
    static const MotorParam SupportRelationWattsMode2;
    static const MotorParam SupportRelationWattsMode3;
    static const MotorParam StartGearPlay;
    static const MotorParam GearPlayMilDegree;
    static const MotorParam PushProfileCache;
    static const MotorParam PullProfileCache;
    static const MotorParam ProfileUUID1;
    static const MotorParam ProfileUUID2;
    static const MotorParam ProfileUUID3;
    static const MotorParam ProfileUUID4;
    static const MotorParam ProfileUUID5;
    static const MotorParam ProfileUUID6;
    static const MotorParam ProfileUUID7;
    static const MotorParam ProfileUUID1Cache;
    static const MotorParam ProfileUUID2Cache;
    static const MotorParam ProfileUUID3Cache;
    static const MotorParam ProfileUUID4Cache;
    static const MotorParam ProfileUUID5Cache;
    static const MotorParam ProfileUUID6Cache;
    static const MotorParam ProfileUUID7Cache;
    static const MotorParam FilterFactorMode1Cache;
    static const MotorParam FilterFactorMode2Cache;
    static const MotorParam FilterFactorMode3Cache;
    static const MotorParam ReactivityStartupMode1Cache;
    static const MotorParam ReactivityStartupMode2Cache;
    static const MotorParam ReactivityStartupMode3Cache;
    static const MotorParam SupportRelationWattsMode1Cache;
    static const MotorParam SupportRelationWattsMode2Cache;
    static const MotorParam SupportRelationWattsMode3Cache;
    static const MotorParam MaxWattMode1Cache;
    static const MotorParam MaxWattMode2Cache;
    static const MotorParam MaxWattMode3Cache;
    static const MotorParam GearPlayMilDegLoad;
    static const MotorParam ProfileUUID8;
    static const MotorParam ProfileUUID8Cache;
    static const MotorParam FWVersionLSB;
    static const MotorParam FWVersionMSB;
    static const MotorParam DeviceType;
    static const MotorParam CANDebug1En;
    static const MotorParam BLVersionLSB;
    static const MotorParam BLVersionMSB;
    static const MotorParam OdometerLSB;
    static const MotorParam OdometerMSB;
    static const MotorParam MotorPCBArticleNum0;
    static const MotorParam MotorPCBArticleNum1;
    static const MotorParam MotorPCBArticleNum2;
    static const MotorParam MotorPCBArticleNum3;
    static const MotorParam MotorPCBArticleNumDateLSB;
    static const MotorParam MotorPCBArticleNumDateMSB;
    static const MotorParam FwkRPMValue;
    static const MotorParam FwkPresetRPMCommand;
    static const MotorParam LightDefaultOn;
    static const MotorParam BikeMaxGearRatio;
    static const MotorParam BikeMinGearRatio;
    static const MotorParam CassetteMinGear;
    static const MotorParam CassetteMaxGear;
    static const MotorParam ChainringMinGear;
    static const MotorParam ChainringMaxGear;
    static const MotorParam HubType;
    static const MotorParam HubMinGearRatio;
    static const MotorParam HubMaxGearRatio;
    static const MotorParam BhDebugVar11;
    static const MotorParam BhDebugVar12;
    static const MotorParam BhDebugVar13;
    static const MotorParam BhDebugVar14;
    static const MotorParam BhDebugVar15;
    static const MotorParam BhDebugVar16;
    static const MotorParam BhDebugVar17;
    static const MotorParam BhDebugVar18;
    static const MotorParam BhDebugVar19;
    static const MotorParam BhDebugVar20;
    static const MotorParam BhDebugVar21;
    static const MotorParam BhDebugVar22;
    static const MotorParam BhDebugVar23;
    static const MotorParam BhDebugVar24;
    static const MotorParam BhDebugVar25;
    static const MotorParam BhDebugVar26;
    static const MotorParam BhDebugVar27;
    static const MotorParam BhDebugVar28;
    static const MotorParam BhDebugVar29;
    static const MotorParam BhDebugVar30;
    static const MotorParam BhDebugVar31;
    static const MotorParam BhDebugVar32;
    static const MotorParam BhDebugVar33;
    static const MotorParam BhDebugVar34;
    static const MotorParam BhDebugVar35;
    static const MotorParam BhDebugVar36;
    static const MotorParam BhDebugVar37;
    static const MotorParam BhDebugVar38;
    static const MotorParam BhDebugVar39;
    static const MotorParam BhDebugVar40;
    static const MotorParam BikeSN8;
    static const MotorParam BikeSN9;
    static const MotorParam BikeSN10;
    static const MotorParam BikeSN11;
    static const MotorParam BikeSN12;
    static const MotorParam BikeSN13;
    static const MotorParam BikeSN14;
    static const MotorParam BikeSN15;
    static const MotorParam EnGearSensor;
    static const MotorParam AverageLightPower;
    static const MotorParam EnableOverrun;

private:
    constexpr MotorParam(int order, std::string_view name, std::uint32_t id, std::string_view mask, std::uint8_t access)
        : gantrel::quorra::parameters::AccessByteParam(name, id, mask, access), m_order(order)
    {
    }

    int m_order;
};

} // namespace gantrel::quorra::motor::parameters
