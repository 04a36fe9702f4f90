#include "quorra/motor/parameters/MotorParam.h"

#include <algorithm>
#include <array>

namespace gantrel::quorra::motor::parameters {

constinit const MotorParam MotorParam::Response{0, "Response", 0x00, "H", 0x00};
constinit const MotorParam MotorParam::Rst{1, "Rst", 0x01, "H", 0x03};
constinit const MotorParam MotorParam::Go2BL{2, "Go2BL", 0x02, "H", 0x03};
constinit const MotorParam MotorParam::SupMode{3, "SupMode", 0x03, "H", 0x0C};
constinit const MotorParam MotorParam::SelfTestStart{4, "SelfTestStart", 0x04, "H", 0x03};
constinit const MotorParam MotorParam::SerNumLSB{5, "SerNumLSB", 0x05, "H", 0x1C};
constinit const MotorParam MotorParam::SerNumMSB{6, "SerNumMSB", 0x06, "H", 0x1C};
constinit const MotorParam MotorParam::SelfTestRe{7, "SelfTestRe", 0x07, "H", 0x10};
constinit const MotorParam MotorParam::PrdFac{8, "PrdFac", 0x08, "B", 0x1C};
constinit const MotorParam MotorParam::LightState{9, "LightState", 0x09, "H", 0x04};
constinit const MotorParam MotorParam::PrdDateLSB{10, "PrdDateLSB", 0x0A, "H", 0x1C};
constinit const MotorParam MotorParam::PrdDateMSB{11, "PrdDateMSB", 0x0B, "H", 0x1C};
constinit const MotorParam MotorParam::HVoltageEn{12, "HVoltageEn", 0x0C, "H", 0x03};
constinit const MotorParam MotorParam::WheelCircumference{13, "WheelCircumference", 0x0D, "H", 0x1C};
constinit const MotorParam MotorParam::MotorHWVer{14, "MotorHWVer", 0x0E, "H", 0x1C};
constinit const MotorParam MotorParam::RestartBike{15, "RestartBike", 0x0F, "H", 0x03};
constinit const MotorParam MotorParam::SetBikeState{16, "SetBikeState", 0x10, "H", 0x03};
constinit const MotorParam MotorParam::EnDigLock{17, "EnDigLock", 0x11, "H", 0x1C};
constinit const MotorParam MotorParam::SetDigLock{18, "SetDigLock", 0x12, "H", 0x1C};
constinit const MotorParam MotorParam::EnIOT{19, "EnIOT", 0x13, "H", 0x1C};
constinit const MotorParam MotorParam::MotorTorqueConstant{20, "MotorTorqueConstant", 0x14, "H", 0x1C};
constinit const MotorParam MotorParam::EOLPeakTorque{21, "EOLPeakTorque", 0x15, "h", 0x1C};
constinit const MotorParam MotorParam::EOLLowestTorque{22, "EOLLowestTorque", 0x16, "h", 0x1C};
constinit const MotorParam MotorParam::EOLAvgTorque{23, "EOLAvgTorque", 0x17, "h", 0x1C};
constinit const MotorParam MotorParam::WheelCircumferenceMaxAdj{24, "WheelCircumferenceMaxAdj", 0x18, "H", 0x1C};
constinit const MotorParam MotorParam::WheelCircumferenceOEM{25, "WheelCircumferenceOEM", 0x19, "H", 0x1C};
constinit const MotorParam MotorParam::BikeMaxSpeed{26, "BikeMaxSpeed", 0x1A, "H", 0x14};
constinit const MotorParam MotorParam::BikeMaxSpeedOEM{27, "BikeMaxSpeedOEM", 0x1B, "H", 0x1C};
constinit const MotorParam MotorParam::SNDatePlaceArticleLSB{28, "SNDatePlaceArticleLSB", 0x1C, "H", 0x1C};
constinit const MotorParam MotorParam::SNDatePlaceArticleMSB{29, "SNDatePlaceArticleMSB", 0x1D, "H", 0x1C};
constinit const MotorParam MotorParam::LightInstalled{30, "LightInstalled", 0x1E, "H", 0x14};
constinit const MotorParam MotorParam::BatteryInstalled{31, "BatteryInstalled", 0x1F, "H", 0x1C};
constinit const MotorParam MotorParam::MaxMotorRPMNoSpeedSensor{32, "MaxMotorRPMNoSpeedSensor", 0x20, "H", 0x1C};
constinit const MotorParam MotorParam::OEMSerialNumberLSB{33, "OEMSerialNumberLSB", 0x21, "H", 0x1C};
constinit const MotorParam MotorParam::OEMSerialNumberMSB{34, "OEMSerialNumberMSB", 0x22, "H", 0x1C};
constinit const MotorParam MotorParam::BikeSN1{35, "BikeSN1", 0x23, "BB", 0x1C};
constinit const MotorParam MotorParam::BikeSN2{36, "BikeSN2", 0x24, "BB", 0x1C};
constinit const MotorParam MotorParam::BikeSN3{37, "BikeSN3", 0x25, "BB", 0x1C};
constinit const MotorParam MotorParam::BikeSN0{38, "BikeSN0", 0x26, "BB", 0x1C};
constinit const MotorParam MotorParam::BikeSN4{39, "BikeSN4", 0x27, "BB", 0x1C};
constinit const MotorParam MotorParam::BikeSN5{40, "BikeSN5", 0x28, "BB", 0x1C};
constinit const MotorParam MotorParam::BikeSN6{41, "BikeSN6", 0x29, "BB", 0x1C};
constinit const MotorParam MotorParam::BikeSN7{42, "BikeSN7", 0x2A, "BB", 0x1C};
constinit const MotorParam MotorParam::BikeKeySN1{43, "BikeKeySN1", 0x2B, "BB", 0x1C};
constinit const MotorParam MotorParam::BikeKeySN2{44, "BikeKeySN2", 0x2C, "BB", 0x1C};
constinit const MotorParam MotorParam::BikeKeySN3{45, "BikeKeySN3", 0x2D, "BB", 0x1C};
constinit const MotorParam MotorParam::BikeKeySN0{46, "BikeKeySN0", 0x2E, "BB", 0x1C};
constinit const MotorParam MotorParam::BikeName1{47, "BikeName1", 0x2F, "BB", 0x1C};
constinit const MotorParam MotorParam::BikeName2{48, "BikeName2", 0x30, "BB", 0x1C};
constinit const MotorParam MotorParam::BikeName3{49, "BikeName3", 0x31, "BB", 0x1C};
constinit const MotorParam MotorParam::BikeName4{50, "BikeName4", 0x32, "BB", 0x1C};
constinit const MotorParam MotorParam::BikeName5{51, "BikeName5", 0x33, "BB", 0x1C};
constinit const MotorParam MotorParam::BikeName6{52, "BikeName6", 0x34, "BB", 0x1C};
constinit const MotorParam MotorParam::BikeName7{53, "BikeName7", 0x35, "BB", 0x1C};
constinit const MotorParam MotorParam::BikeName8{54, "BikeName8", 0x36, "BB", 0x1C};
constinit const MotorParam MotorParam::BikeName9{55, "BikeName9", 0x37, "BB", 0x1C};
constinit const MotorParam MotorParam::BikeName10{56, "BikeName10", 0x38, "BB", 0x1C};
constinit const MotorParam MotorParam::BikeName11{57, "BikeName11", 0x39, "BB", 0x1C};
constinit const MotorParam MotorParam::BikeName12{58, "BikeName12", 0x3A, "BB", 0x1C};
constinit const MotorParam MotorParam::BikeName13{59, "BikeName13", 0x3B, "BB", 0x1C};
constinit const MotorParam MotorParam::BikeName14{60, "BikeName14", 0x3C, "BB", 0x1C};
constinit const MotorParam MotorParam::BikeName0{61, "BikeName0", 0x3D, "BB", 0x1C};
constinit const MotorParam MotorParam::BikeProdFacility{62, "BikeProdFacility", 0x3E, "H", 0x1C};
constinit const MotorParam MotorParam::OEM_EOLPeakTorque{63, "OEM_EOLPeakTorque", 0x3F, "h", 0x1C};
constinit const MotorParam MotorParam::OEM_EOLLowestTorque{64, "OEM_EOLLowestTorque", 0x40, "h", 0x1C};
constinit const MotorParam MotorParam::OEM_EOLAvgTorque{65, "OEM_EOLAvgTorque", 0x41, "h", 0x1C};
constinit const MotorParam MotorParam::BikePrdDateLSB{66, "BikePrdDateLSB", 0x42, "H", 0x1C};
constinit const MotorParam MotorParam::BikePrdDateMSB{67, "BikePrdDateMSB", 0x43, "H", 0x1C};
constinit const MotorParam MotorParam::FilterFactorMode1{68, "FilterFactorMode1", 0x44, "H", 0x14};
constinit const MotorParam MotorParam::GantrelVar1{69, "GantrelVar1", 0x45, "H", 0x1C};
constinit const MotorParam MotorParam::ReactivityStartupMode1{70, "ReactivityStartupMode1", 0x46, "H", 0x14};
constinit const MotorParam MotorParam::SupportRefTorqueMode1{71, "SupportRefTorqueMode1", 0x47, "H", 0x14};
constinit const MotorParam MotorParam::MaxWattMode1{72, "MaxWattMode1", 0x48, "H", 0x14};
constinit const MotorParam MotorParam::IdleTorqueDelayMode1{73, "IdleTorqueDelayMode1", 0x49, "H", 0x1C};
constinit const MotorParam MotorParam::FilterFactorMode2{74, "FilterFactorMode2", 0x4A, "H", 0x14};
constinit const MotorParam MotorParam::GantrelVar2{75, "GantrelVar2", 0x4B, "H", 0x1C};
constinit const MotorParam MotorParam::ReactivityStartupMode2{76, "ReactivityStartupMode2", 0x4C, "H", 0x14};
constinit const MotorParam MotorParam::SupportRefTorqueMode2{77, "SupportRefTorqueMode2", 0x4D, "H", 0x14};
constinit const MotorParam MotorParam::MaxWattMode2{78, "MaxWattMode2", 0x4E, "H", 0x14};
constinit const MotorParam MotorParam::IdleTorqueDelayMode2{79, "IdleTorqueDelayMode2", 0x4F, "H", 0x1C};
constinit const MotorParam MotorParam::FilterFactorMode3{80, "FilterFactorMode3", 0x50, "H", 0x14};
constinit const MotorParam MotorParam::GantrelVar3{81, "GantrelVar3", 0x51, "H", 0x1C};
constinit const MotorParam MotorParam::ReactivityStartupMode3{82, "ReactivityStartupMode3", 0x52, "H", 0x14};
constinit const MotorParam MotorParam::SupportRefTorqueMode3{83, "SupportRefTorqueMode3", 0x53, "H", 0x14};
constinit const MotorParam MotorParam::MaxWattMode3{84, "MaxWattMode3", 0x54, "H", 0x14};
constinit const MotorParam MotorParam::IdleTorqueDelayMode3{85, "IdleTorqueDelayMode3", 0x55, "H", 0x1C};
constinit const MotorParam MotorParam::StartupTorque{86, "StartupTorque", 0x56, "H", 0x1C};
constinit const MotorParam MotorParam::RestartTorque{87, "RestartTorque", 0x57, "H", 0x1C};
constinit const MotorParam MotorParam::IdleTorque{88, "IdleTorque", 0x58, "H", 0x1C};
constinit const MotorParam MotorParam::IdleTorqueFilterMult{89, "IdleTorqueFilterMult", 0x59, "H", 0x1C};
constinit const MotorParam MotorParam::IdleTorqueFilterTimeout{90, "IdleTorqueFilterTimeout", 0x5A, "H", 0x1C};
constinit const MotorParam MotorParam::IdleTorqueFilterUserThr{91, "IdleTorqueFilterUserThr", 0x5B, "H", 0x1C};
constinit const MotorParam MotorParam::BhDebugVar1{92, "BhDebugVar1", 0x5C, "h", 0x1C};
constinit const MotorParam MotorParam::BhDebugVar2{93, "BhDebugVar2", 0x5D, "h", 0x1C};
constinit const MotorParam MotorParam::BhDebugVar3{94, "BhDebugVar3", 0x5E, "h", 0x1C};
constinit const MotorParam MotorParam::BhDebugVar4{95, "BhDebugVar4", 0x5F, "h", 0x1C};
constinit const MotorParam MotorParam::BhDebugVar5{96, "BhDebugVar5", 0x60, "h", 0x1C};
constinit const MotorParam MotorParam::BhDebugVar6{97, "BhDebugVar6", 0x61, "h", 0x1C};
constinit const MotorParam MotorParam::BhDebugVar7{98, "BhDebugVar7", 0x62, "h", 0x1C};
constinit const MotorParam MotorParam::BhDebugVar8{99, "BhDebugVar8", 0x63, "h", 0x1C};
constinit const MotorParam MotorParam::BhDebugVar9{100, "BhDebugVar9", 0x64, "h", 0x1C};
constinit const MotorParam MotorParam::BhDebugVar10{101, "BhDebugVar10", 0x65, "h", 0x1C};
constinit const MotorParam MotorParam::MosfetType{102, "MosfetType", 0x66, "H", 0x1C};
constinit const MotorParam MotorParam::DeleteConfigFLASH{103, "DeleteConfigFLASH", 0x67, "H", 0x03};
constinit const MotorParam MotorParam::EnNitro{104, "EnNitro", 0x68, "H", 0x03};
constinit const MotorParam MotorParam::WalkAssistCounter{105, "WalkAssistCounter", 0x69, "H", 0x0C};
constinit const MotorParam MotorParam::SupportRelationWattsMode1{106, "SupportRelationWattsMode1", 0x6A, "H", 0x14};
constinit const MotorParam MotorParam::SupportRelationWattsMode2{107, "SupportRelationWattsMode2", 0x6B, "H", 0x14};
constinit const MotorParam MotorParam::SupportRelationWattsMode3{108, "SupportRelationWattsMode3", 0x6C, "H", 0x14};
constinit const MotorParam MotorParam::StartGearPlay{109, "StartGearPlay", 0x6D, "H", 0x03};
constinit const MotorParam MotorParam::GearPlayMilDegree{110, "GearPlayMilDegree", 0x6E, "H", 0x10};
constinit const MotorParam MotorParam::PushProfileCache{111, "PushProfileCache", 0x6F, "H", 0x01};
constinit const MotorParam MotorParam::PullProfileCache{112, "PullProfileCache", 0x70, "H", 0x01};
constinit const MotorParam MotorParam::ProfileUUID1{113, "ProfileUUID1", 0x71, "H", 0x14};
constinit const MotorParam MotorParam::ProfileUUID2{114, "ProfileUUID2", 0x72, "H", 0x14};
constinit const MotorParam MotorParam::ProfileUUID3{115, "ProfileUUID3", 0x73, "H", 0x14};
constinit const MotorParam MotorParam::ProfileUUID4{116, "ProfileUUID4", 0x74, "H", 0x14};
constinit const MotorParam MotorParam::ProfileUUID5{117, "ProfileUUID5", 0x75, "H", 0x14};
constinit const MotorParam MotorParam::ProfileUUID6{118, "ProfileUUID6", 0x76, "H", 0x14};
constinit const MotorParam MotorParam::ProfileUUID7{119, "ProfileUUID7", 0x77, "H", 0x14};
constinit const MotorParam MotorParam::ProfileUUID1Cache{120, "ProfileUUID1Cache", 0x78, "H", 0x14};
constinit const MotorParam MotorParam::ProfileUUID2Cache{121, "ProfileUUID2Cache", 0x79, "H", 0x14};
constinit const MotorParam MotorParam::ProfileUUID3Cache{122, "ProfileUUID3Cache", 0x7A, "H", 0x14};
constinit const MotorParam MotorParam::ProfileUUID4Cache{123, "ProfileUUID4Cache", 0x7B, "H", 0x14};
constinit const MotorParam MotorParam::ProfileUUID5Cache{124, "ProfileUUID5Cache", 0x7C, "H", 0x14};
constinit const MotorParam MotorParam::ProfileUUID6Cache{125, "ProfileUUID6Cache", 0x7D, "H", 0x14};
constinit const MotorParam MotorParam::ProfileUUID7Cache{126, "ProfileUUID7Cache", 0x7E, "H", 0x14};
constinit const MotorParam MotorParam::FilterFactorMode1Cache{127, "FilterFactorMode1Cache", 0x7F, "H", 0x14};
constinit const MotorParam MotorParam::FilterFactorMode2Cache{128, "FilterFactorMode2Cache", 0x80, "H", 0x14};
constinit const MotorParam MotorParam::FilterFactorMode3Cache{129, "FilterFactorMode3Cache", 0x81, "H", 0x14};
constinit const MotorParam MotorParam::ReactivityStartupMode1Cache{130, "ReactivityStartupMode1Cache", 0x82, "H", 0x14};
constinit const MotorParam MotorParam::ReactivityStartupMode2Cache{131, "ReactivityStartupMode2Cache", 0x83, "H", 0x14};
constinit const MotorParam MotorParam::ReactivityStartupMode3Cache{132, "ReactivityStartupMode3Cache", 0x84, "H", 0x14};
constinit const MotorParam MotorParam::SupportRelationWattsMode1Cache{133, "SupportRelationWattsMode1Cache", 0x85, "H",
                                                                      0x14};
constinit const MotorParam MotorParam::SupportRelationWattsMode2Cache{134, "SupportRelationWattsMode2Cache", 0x86, "H",
                                                                      0x14};
constinit const MotorParam MotorParam::SupportRelationWattsMode3Cache{135, "SupportRelationWattsMode3Cache", 0x87, "H",
                                                                      0x14};
constinit const MotorParam MotorParam::MaxWattMode1Cache{136, "MaxWattMode1Cache", 0x88, "H", 0x14};
constinit const MotorParam MotorParam::MaxWattMode2Cache{137, "MaxWattMode2Cache", 0x89, "H", 0x14};
constinit const MotorParam MotorParam::MaxWattMode3Cache{138, "MaxWattMode3Cache", 0x8A, "H", 0x14};
constinit const MotorParam MotorParam::GearPlayMilDegLoad{139, "GearPlayMilDegLoad", 0x8B, "H", 0x10};
constinit const MotorParam MotorParam::ProfileUUID8{140, "ProfileUUID8", 0x8C, "H", 0x14};
constinit const MotorParam MotorParam::ProfileUUID8Cache{141, "ProfileUUID8Cache", 0x8D, "H", 0x14};
constinit const MotorParam MotorParam::FWVersionLSB{142, "FWVersionLSB", 0x8E, "H", 0x10};
constinit const MotorParam MotorParam::FWVersionMSB{143, "FWVersionMSB", 0x8F, "H", 0x10};
constinit const MotorParam MotorParam::DeviceType{144, "DeviceType", 0x90, "B", 0x10};
constinit const MotorParam MotorParam::CANDebug1En{145, "CANDebug1En", 0x91, "H", 0x3C};
constinit const MotorParam MotorParam::BLVersionLSB{146, "BLVersionLSB", 0x92, "H", 0x10};
constinit const MotorParam MotorParam::BLVersionMSB{147, "BLVersionMSB", 0x93, "H", 0x10};
constinit const MotorParam MotorParam::OdometerLSB{148, "OdometerLSB", 0x94, "H", 0x1C};
constinit const MotorParam MotorParam::OdometerMSB{149, "OdometerMSB", 0x95, "H", 0x1C};
constinit const MotorParam MotorParam::MotorPCBArticleNum0{150, "MotorPCBArticleNum0", 0x96, "H", 0x1C};
constinit const MotorParam MotorParam::MotorPCBArticleNum1{151, "MotorPCBArticleNum1", 0x97, "H", 0x1C};
constinit const MotorParam MotorParam::MotorPCBArticleNum2{152, "MotorPCBArticleNum2", 0x98, "H", 0x1C};
constinit const MotorParam MotorParam::MotorPCBArticleNum3{153, "MotorPCBArticleNum3", 0x99, "H", 0x1C};
constinit const MotorParam MotorParam::MotorPCBArticleNumDateLSB{154, "MotorPCBArticleNumDateLSB", 0x9A, "H", 0x1C};
constinit const MotorParam MotorParam::MotorPCBArticleNumDateMSB{155, "MotorPCBArticleNumDateMSB", 0x9B, "H", 0x1C};
constinit const MotorParam MotorParam::FwkRPMValue{156, "FwkRPMValue", 0x9C, "H", 0x10};
constinit const MotorParam MotorParam::FwkPresetRPMCommand{157, "FwkPresetRPMCommand", 0x9D, "H", 0x1C};
constinit const MotorParam MotorParam::LightDefaultOn{158, "LightDefaultOn", 0x9E, "H", 0x1C};
constinit const MotorParam MotorParam::BikeMaxGearRatio{159, "BikeMaxGearRatio", 0x9F, "H", 0x1C};
constinit const MotorParam MotorParam::BikeMinGearRatio{160, "BikeMinGearRatio", 0xA0, "H", 0x1C};
constinit const MotorParam MotorParam::CassetteMinGear{161, "CassetteMinGear", 0xA1, "H", 0x1C};
constinit const MotorParam MotorParam::CassetteMaxGear{162, "CassetteMaxGear", 0xA2, "H", 0x1C};
constinit const MotorParam MotorParam::ChainringMinGear{163, "ChainringMinGear", 0xA3, "H", 0x1C};
constinit const MotorParam MotorParam::ChainringMaxGear{164, "ChainringMaxGear", 0xA4, "H", 0x1C};
constinit const MotorParam MotorParam::HubType{165, "HubType", 0xA5, "H", 0x1C};
constinit const MotorParam MotorParam::HubMinGearRatio{166, "HubMinGearRatio", 0xA6, "H", 0x1C};
constinit const MotorParam MotorParam::HubMaxGearRatio{167, "HubMaxGearRatio", 0xA7, "H", 0x1C};
constinit const MotorParam MotorParam::BhDebugVar11{168, "BhDebugVar11", 0xA8, "h", 0x1C};
constinit const MotorParam MotorParam::BhDebugVar12{169, "BhDebugVar12", 0xA9, "h", 0x1C};
constinit const MotorParam MotorParam::BhDebugVar13{170, "BhDebugVar13", 0xAA, "h", 0x1C};
constinit const MotorParam MotorParam::BhDebugVar14{171, "BhDebugVar14", 0xAB, "h", 0x1C};
constinit const MotorParam MotorParam::BhDebugVar15{172, "BhDebugVar15", 0xAC, "h", 0x1C};
constinit const MotorParam MotorParam::BhDebugVar16{173, "BhDebugVar16", 0xAD, "h", 0x1C};
constinit const MotorParam MotorParam::BhDebugVar17{174, "BhDebugVar17", 0xAE, "h", 0x1C};
constinit const MotorParam MotorParam::BhDebugVar18{175, "BhDebugVar18", 0xAF, "h", 0x1C};
constinit const MotorParam MotorParam::BhDebugVar19{176, "BhDebugVar19", 0xB0, "h", 0x1C};
constinit const MotorParam MotorParam::BhDebugVar20{177, "BhDebugVar20", 0xB1, "h", 0x1C};
constinit const MotorParam MotorParam::BhDebugVar21{178, "BhDebugVar21", 0xB2, "h", 0x1C};
constinit const MotorParam MotorParam::BhDebugVar22{179, "BhDebugVar22", 0xB3, "h", 0x1C};
constinit const MotorParam MotorParam::BhDebugVar23{180, "BhDebugVar23", 0xB4, "h", 0x1C};
constinit const MotorParam MotorParam::BhDebugVar24{181, "BhDebugVar24", 0xB5, "h", 0x1C};
constinit const MotorParam MotorParam::BhDebugVar25{182, "BhDebugVar25", 0xB6, "h", 0x1C};
constinit const MotorParam MotorParam::BhDebugVar26{183, "BhDebugVar26", 0xB7, "h", 0x1C};
constinit const MotorParam MotorParam::BhDebugVar27{184, "BhDebugVar27", 0xB8, "h", 0x1C};
constinit const MotorParam MotorParam::BhDebugVar28{185, "BhDebugVar28", 0xB9, "h", 0x1C};
constinit const MotorParam MotorParam::BhDebugVar29{186, "BhDebugVar29", 0xBA, "h", 0x1C};
constinit const MotorParam MotorParam::BhDebugVar30{187, "BhDebugVar30", 0xBB, "h", 0x1C};
constinit const MotorParam MotorParam::BhDebugVar31{188, "BhDebugVar31", 0xBC, "h", 0x1C};
constinit const MotorParam MotorParam::BhDebugVar32{189, "BhDebugVar32", 0xBD, "h", 0x1C};
constinit const MotorParam MotorParam::BhDebugVar33{190, "BhDebugVar33", 0xBE, "h", 0x1C};
constinit const MotorParam MotorParam::BhDebugVar34{191, "BhDebugVar34", 0xBF, "h", 0x1C};
constinit const MotorParam MotorParam::BhDebugVar35{192, "BhDebugVar35", 0xC0, "h", 0x1C};
constinit const MotorParam MotorParam::BhDebugVar36{193, "BhDebugVar36", 0xC1, "h", 0x1C};
constinit const MotorParam MotorParam::BhDebugVar37{194, "BhDebugVar37", 0xC2, "h", 0x1C};
constinit const MotorParam MotorParam::BhDebugVar38{195, "BhDebugVar38", 0xC3, "h", 0x1C};
constinit const MotorParam MotorParam::BhDebugVar39{196, "BhDebugVar39", 0xC4, "h", 0x1C};
constinit const MotorParam MotorParam::BhDebugVar40{197, "BhDebugVar40", 0xC5, "h", 0x1C};
constinit const MotorParam MotorParam::BikeSN8{198, "BikeSN8", 0xC6, "BB", 0x1C};
constinit const MotorParam MotorParam::BikeSN9{199, "BikeSN9", 0xC7, "BB", 0x1C};
constinit const MotorParam MotorParam::BikeSN10{200, "BikeSN10", 0xC8, "BB", 0x1C};
constinit const MotorParam MotorParam::BikeSN11{201, "BikeSN11", 0xC9, "BB", 0x1C};
constinit const MotorParam MotorParam::BikeSN12{202, "BikeSN12", 0xCA, "BB", 0x1C};
constinit const MotorParam MotorParam::BikeSN13{203, "BikeSN13", 0xCB, "BB", 0x1C};
constinit const MotorParam MotorParam::BikeSN14{204, "BikeSN14", 0xCC, "BB", 0x1C};
constinit const MotorParam MotorParam::BikeSN15{205, "BikeSN15", 0xCD, "BB", 0x1C};
constinit const MotorParam MotorParam::EnGearSensor{206, "EnGearSensor", 0xCE, "H", 0x1C};
constinit const MotorParam MotorParam::AverageLightPower{207, "AverageLightPower", 0xCF, "H", 0x14};
constinit const MotorParam MotorParam::EnableOverrun{208, "EnableOverrun", 0xD0, "B", 0x1C};

namespace {

constexpr std::array<const MotorParam *, MotorParam::Count> kRows{
    &MotorParam::Response,
    &MotorParam::Rst,
    &MotorParam::Go2BL,
    &MotorParam::SupMode,
    &MotorParam::SelfTestStart,
    &MotorParam::SerNumLSB,
    &MotorParam::SerNumMSB,
    &MotorParam::SelfTestRe,
    &MotorParam::PrdFac,
    &MotorParam::LightState,
    &MotorParam::PrdDateLSB,
    &MotorParam::PrdDateMSB,
    &MotorParam::HVoltageEn,
    &MotorParam::WheelCircumference,
    &MotorParam::MotorHWVer,
    &MotorParam::RestartBike,
    &MotorParam::SetBikeState,
    &MotorParam::EnDigLock,
    &MotorParam::SetDigLock,
    &MotorParam::EnIOT,
    &MotorParam::MotorTorqueConstant,
    &MotorParam::EOLPeakTorque,
    &MotorParam::EOLLowestTorque,
    &MotorParam::EOLAvgTorque,
    &MotorParam::WheelCircumferenceMaxAdj,
    &MotorParam::WheelCircumferenceOEM,
    &MotorParam::BikeMaxSpeed,
    &MotorParam::BikeMaxSpeedOEM,
    &MotorParam::SNDatePlaceArticleLSB,
    &MotorParam::SNDatePlaceArticleMSB,
    &MotorParam::LightInstalled,
    &MotorParam::BatteryInstalled,
    &MotorParam::MaxMotorRPMNoSpeedSensor,
    &MotorParam::OEMSerialNumberLSB,
    &MotorParam::OEMSerialNumberMSB,
    &MotorParam::BikeSN1,
    &MotorParam::BikeSN2,
    &MotorParam::BikeSN3,
    &MotorParam::BikeSN0,
    &MotorParam::BikeSN4,
    &MotorParam::BikeSN5,
    &MotorParam::BikeSN6,
    &MotorParam::BikeSN7,
    &MotorParam::BikeKeySN1,
    &MotorParam::BikeKeySN2,
    &MotorParam::BikeKeySN3,
    &MotorParam::BikeKeySN0,
    &MotorParam::BikeName1,
    &MotorParam::BikeName2,
    &MotorParam::BikeName3,
    &MotorParam::BikeName4,
    &MotorParam::BikeName5,
    &MotorParam::BikeName6,
    &MotorParam::BikeName7,
    &MotorParam::BikeName8,
    &MotorParam::BikeName9,
    &MotorParam::BikeName10,
    &MotorParam::BikeName11,
    &MotorParam::BikeName12,
    &MotorParam::BikeName13,
    &MotorParam::BikeName14,
    &MotorParam::BikeName0,
    &MotorParam::BikeProdFacility,
    &MotorParam::OEM_EOLPeakTorque,
    &MotorParam::OEM_EOLLowestTorque,
    &MotorParam::OEM_EOLAvgTorque,
    &MotorParam::BikePrdDateLSB,
    &MotorParam::BikePrdDateMSB,
    &MotorParam::FilterFactorMode1,
    &MotorParam::GantrelVar1,
    &MotorParam::ReactivityStartupMode1,
    &MotorParam::SupportRefTorqueMode1,
    &MotorParam::MaxWattMode1,
    &MotorParam::IdleTorqueDelayMode1,
    &MotorParam::FilterFactorMode2,
    &MotorParam::GantrelVar2,
    &MotorParam::ReactivityStartupMode2,
    &MotorParam::SupportRefTorqueMode2,
    &MotorParam::MaxWattMode2,
    &MotorParam::IdleTorqueDelayMode2,
    &MotorParam::FilterFactorMode3,
    &MotorParam::GantrelVar3,
    &MotorParam::ReactivityStartupMode3,
    &MotorParam::SupportRefTorqueMode3,
    &MotorParam::MaxWattMode3,
    &MotorParam::IdleTorqueDelayMode3,
    &MotorParam::StartupTorque,
    &MotorParam::RestartTorque,
    &MotorParam::IdleTorque,
    &MotorParam::IdleTorqueFilterMult,
    &MotorParam::IdleTorqueFilterTimeout,
    &MotorParam::IdleTorqueFilterUserThr,
    &MotorParam::BhDebugVar1,
    &MotorParam::BhDebugVar2,
    &MotorParam::BhDebugVar3,
    &MotorParam::BhDebugVar4,
    &MotorParam::BhDebugVar5,
    &MotorParam::BhDebugVar6,
    &MotorParam::BhDebugVar7,
    &MotorParam::BhDebugVar8,
    &MotorParam::BhDebugVar9,
    &MotorParam::BhDebugVar10,
    &MotorParam::MosfetType,
    &MotorParam::DeleteConfigFLASH,
    &MotorParam::EnNitro,
    &MotorParam::WalkAssistCounter,
    &MotorParam::SupportRelationWattsMode1,
    &MotorParam::SupportRelationWattsMode2,
    &MotorParam::SupportRelationWattsMode3,
    &MotorParam::StartGearPlay,
    &MotorParam::GearPlayMilDegree,
    &MotorParam::PushProfileCache,
    &MotorParam::PullProfileCache,
    &MotorParam::ProfileUUID1,
    &MotorParam::ProfileUUID2,
    &MotorParam::ProfileUUID3,
    &MotorParam::ProfileUUID4,
    &MotorParam::ProfileUUID5,
    &MotorParam::ProfileUUID6,
    &MotorParam::ProfileUUID7,
    &MotorParam::ProfileUUID1Cache,
    &MotorParam::ProfileUUID2Cache,
    &MotorParam::ProfileUUID3Cache,
    &MotorParam::ProfileUUID4Cache,
    &MotorParam::ProfileUUID5Cache,
    &MotorParam::ProfileUUID6Cache,
    &MotorParam::ProfileUUID7Cache,
    &MotorParam::FilterFactorMode1Cache,
    &MotorParam::FilterFactorMode2Cache,
    &MotorParam::FilterFactorMode3Cache,
    &MotorParam::ReactivityStartupMode1Cache,
    &MotorParam::ReactivityStartupMode2Cache,
    &MotorParam::ReactivityStartupMode3Cache,
    &MotorParam::SupportRelationWattsMode1Cache,
    &MotorParam::SupportRelationWattsMode2Cache,
    &MotorParam::SupportRelationWattsMode3Cache,
    &MotorParam::MaxWattMode1Cache,
    &MotorParam::MaxWattMode2Cache,
    &MotorParam::MaxWattMode3Cache,
    &MotorParam::GearPlayMilDegLoad,
    &MotorParam::ProfileUUID8,
    &MotorParam::ProfileUUID8Cache,
    &MotorParam::FWVersionLSB,
    &MotorParam::FWVersionMSB,
    &MotorParam::DeviceType,
    &MotorParam::CANDebug1En,
    &MotorParam::BLVersionLSB,
    &MotorParam::BLVersionMSB,
    &MotorParam::OdometerLSB,
    &MotorParam::OdometerMSB,
    &MotorParam::MotorPCBArticleNum0,
    &MotorParam::MotorPCBArticleNum1,
    &MotorParam::MotorPCBArticleNum2,
    &MotorParam::MotorPCBArticleNum3,
    &MotorParam::MotorPCBArticleNumDateLSB,
    &MotorParam::MotorPCBArticleNumDateMSB,
    &MotorParam::FwkRPMValue,
    &MotorParam::FwkPresetRPMCommand,
    &MotorParam::LightDefaultOn,
    &MotorParam::BikeMaxGearRatio,
    &MotorParam::BikeMinGearRatio,
    &MotorParam::CassetteMinGear,
    &MotorParam::CassetteMaxGear,
    &MotorParam::ChainringMinGear,
    &MotorParam::ChainringMaxGear,
    &MotorParam::HubType,
    &MotorParam::HubMinGearRatio,
    &MotorParam::HubMaxGearRatio,
    &MotorParam::BhDebugVar11,
    &MotorParam::BhDebugVar12,
    &MotorParam::BhDebugVar13,
    &MotorParam::BhDebugVar14,
    &MotorParam::BhDebugVar15,
    &MotorParam::BhDebugVar16,
    &MotorParam::BhDebugVar17,
    &MotorParam::BhDebugVar18,
    &MotorParam::BhDebugVar19,
    &MotorParam::BhDebugVar20,
    &MotorParam::BhDebugVar21,
    &MotorParam::BhDebugVar22,
    &MotorParam::BhDebugVar23,
    &MotorParam::BhDebugVar24,
    &MotorParam::BhDebugVar25,
    &MotorParam::BhDebugVar26,
    &MotorParam::BhDebugVar27,
    &MotorParam::BhDebugVar28,
    &MotorParam::BhDebugVar29,
    &MotorParam::BhDebugVar30,
    &MotorParam::BhDebugVar31,
    &MotorParam::BhDebugVar32,
    &MotorParam::BhDebugVar33,
    &MotorParam::BhDebugVar34,
    &MotorParam::BhDebugVar35,
    &MotorParam::BhDebugVar36,
    &MotorParam::BhDebugVar37,
    &MotorParam::BhDebugVar38,
    &MotorParam::BhDebugVar39,
    &MotorParam::BhDebugVar40,
    &MotorParam::BikeSN8,
    &MotorParam::BikeSN9,
    &MotorParam::BikeSN10,
    &MotorParam::BikeSN11,
    &MotorParam::BikeSN12,
    &MotorParam::BikeSN13,
    &MotorParam::BikeSN14,
    &MotorParam::BikeSN15,
    &MotorParam::EnGearSensor,
    &MotorParam::AverageLightPower,
    &MotorParam::EnableOverrun,
};

} // namespace

std::vector<const MotorParam *> MotorParam::values()
{
    return {kRows.begin(), kRows.end()};
}

const MotorParam *MotorParam::byId(std::uint32_t id)
{
    const auto it = std::find_if(kRows.begin(), kRows.end(), [id](const MotorParam *r) { return r->getId() == id; });
    return it != kRows.end() ? *it : nullptr;
}

const MotorParam *MotorParam::byName(std::string_view name)
{
    const auto it = std::find_if(kRows.begin(), kRows.end(), [name](const MotorParam *r) { return r->name() == name; });
    return it != kRows.end() ? *it : nullptr;
}

} // namespace gantrel::quorra::motor::parameters
