#pragma once
// The motor parameter sets of the flash fix: which parameters a backup reads, and the write set
// that restores a backup (when there is one) with legal maximum speeds and wheel circumferences
// in place of the backed-up ones.
#include "core/process/quorra/motorflashfix/FlashFixLegalization.h"
#include "quorra/parameters/Parameters.h"
#include "quorra/parameters/ReadableWritableParameter.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace gantrel::core::process::motorflashfix {

class FlashFixWriteSet
{
public:
    static constexpr std::uint32_t OldFirmwareBackupLimit = 144;
    static constexpr std::uint32_t BackupLimit = 32767;

    static constexpr std::uint32_t backupLimit(bool firmwareOlderThan15)
    {
        return firmwareOlderThan15 ? OldFirmwareBackupLimit : BackupLimit;
    }
    // The motor table's readable and writable parameters whose first raw id is not above the
    // limit, in the table's order.
    static std::vector<const quorra::parameters::ReadableWritableParameter*> backupSelection(std::uint32_t limit);
    // A read set over those parameters; nothing when none qualifies.
    static std::optional<quorra::parameters::Parameters> backupSet(std::uint32_t limit);

    // The backup's values written back (none without a backup), then BikeMaxSpeedOEM,
    // BikeMaxSpeed, WheelCircumference and WheelCircumferenceOEM replacing them in place; an
    // unknown wheel circumference is left as the backup has it.
    static quorra::parameters::Parameters legalizationSet(const std::optional<quorra::parameters::Parameters>& backup,
                                                          const FlashFixLegalization::Speeds& speeds,
                                                          const FlashFixLegalization::Wheels& wheels);
};

} // namespace gantrel::core::process::motorflashfix
