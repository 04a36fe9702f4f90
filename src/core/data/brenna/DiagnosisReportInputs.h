#pragma once
// What the Brenna diagnosis report shows of a Torvel unit: copies of its records, each taken
// under the record's own lock, so the report reads a stable set while the unit keeps answering.
#include "arvion/torvel/properties/BMSError.h"
#include "arvion/torvel/properties/BottomBracketOEMData.h"
#include "arvion/torvel/properties/BottomBracketProductionData.h"
#include "arvion/torvel/properties/BottomBracketUsageData.h"
#include "arvion/torvel/properties/ConfigurationData.h"
#include "arvion/torvel/properties/DiagnosisData.h"
#include "arvion/torvel/properties/Fault.h"
#include "arvion/torvel/properties/RemoteOEMData.h"
#include "arvion/torvel/properties/RidingBehaviourData.h"
#include "arvion/torvel/properties/SystemInfoData.h"
#include "arvion/torvel/properties/TorvelOEMData.h"
#include "arvion/torvel/properties/TorvelProductionData.h"
#include "arvion/torvel/properties/TorvelUsageData.h"

#include <QList>

#include <array>
#include <cstdint>
#include <optional>

namespace gantrel::core::data {

struct DiagnosisReportInputs
{
    using DiagnosisFault = arvion::torvel::properties::DiagnosisData::DiagnosisFault;
    using Mode = arvion::torvel::properties::RidingBehaviourData::Mode;

    arvion::torvel::properties::SystemInfoValues systemInfo;
    arvion::torvel::properties::TorvelProductionValues production;
    arvion::torvel::properties::TorvelOEMValues oem;
    arvion::torvel::properties::TorvelUsageValues usage;
    arvion::torvel::properties::RemoteOEMValues remoteOem;
    arvion::torvel::properties::ConfigurationValues configuration;
    std::array<Mode, arvion::torvel::properties::RidingBehaviourData::kModes> ridingBehaviour{};
    // The unit's software version of its connection status (2.02 stands for 2.2, 2.11 for 2.11).
    double statusSoftwareVersion = 0.0;
    arvion::torvel::properties::BottomBracketUsageValues bottomBracketUsage;
    arvion::torvel::properties::BottomBracketProductionValues bottomBracketProduction;
    arvion::torvel::properties::BottomBracketOEMValues bottomBracketOem;
    // Absent until the unit has answered a diagnosis request.
    std::optional<QList<DiagnosisFault>> diagnosisFaults;
    std::int32_t sourceOfError = arvion::torvel::properties::DiagnosisData::kSourceUnknown;
    // In ascending fault number.
    QList<arvion::torvel::properties::Fault> faultMemory;
    // In arrival order.
    QList<arvion::torvel::properties::BMSErrorRowPerFlag> batteryRows;

    // The diagnosis record's fault list, absent while the unit has not answered a diagnosis
    // request (no fault state yet and no faults).
    static std::optional<QList<DiagnosisFault>> faultsOf(const arvion::torvel::properties::DiagnosisData& data)
    {
        QList<DiagnosisFault> faults = data.getFaults();
        if (!data.getFaultState() && faults.isEmpty())
            return std::nullopt;
        return faults;
    }

    // Takes every record of the unit model.
    template <typename Unit>
    static DiagnosisReportInputs of(Unit& unit)
    {
        DiagnosisReportInputs in;
        in.systemInfo = unit.getSystemInfoData().snapshot();
        in.production = unit.getTorvelProductionData().snapshot();
        in.oem = unit.getTorvelOEMData().snapshot();
        in.usage = unit.getTorvelUsageData().snapshot();
        in.remoteOem = unit.getRemoteOEMData().snapshot();
        in.configuration = unit.getConfigurationData().snapshot();
        in.ridingBehaviour = unit.getRidingBehaviourData().modes();
        in.statusSoftwareVersion = unit.getStatus().getSoftwareVersion();
        in.bottomBracketUsage = unit.getBottomBracketUsageData().snapshot();
        in.bottomBracketProduction = unit.getBottomBracketProductionData().snapshot();
        in.bottomBracketOem = unit.getBottomBracketOEMData().snapshot();
        in.diagnosisFaults = faultsOf(unit.getDiagnosisData());
        in.sourceOfError = unit.getDiagnosisData().getSourceOfError();
        in.faultMemory = unit.getFaultMemory().getFaultMemory();
        in.batteryRows = unit.get_bms_error_memory().getRows();
        return in;
    }
};

} // namespace gantrel::core::data
