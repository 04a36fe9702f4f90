// The flash-fix report as JSON, read back by Python's json module.
#include "core/process/quorra/motorflashfix/QorMotorFlashFixError.h"
#include "core/process/quorra/motorflashfix/Report.h"

#include "core/process/PythonJsonCheck.h"

#include <gtest/gtest.h>

using namespace gantrel::core::process;
using namespace gantrel::core::process::motorflashfix;
using gantrel::core::test::expectJsonHolds;
using FS = gantrel::quorra::motor::FlashState;

TEST(FlashFixReportTest, MembersNullsAndOptionalBlocks)
{
    const Report plain("DU-123", "1.4.0", "1.5.2", FS::ERASED, FS::ERASED_LEGALIZED, true, false, true, 2200,
                       std::nullopt, 25.0, 0.0, 2496, 2496, 25.0, 25.0, std::vector<ProcessError>{}, std::nullopt,
                       std::nullopt, std::nullopt);
    const ProcessError warning(3, ProcessCode::QOR_MOTOR_FLASH_FIX, 3, ProcessError::ErrorLevel::WARNING, "careful");
    const Report failed(
        QString(), "1.4.0", "1.4.0", FS::INTACT, FS::INTACT_DISABLED, false, true, false, std::nullopt, std::nullopt,
        std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
        std::vector<ProcessError>{warning, QorMotorFlashFixError(QorMotorFlashFixError::E::USER_DECLINED_FIX)},
        FWUpdate::QorFWUpdateReport(), std::nullopt, std::nullopt);

    const QString text = plain.toJSONString();
    EXPECT_TRUE(text.contains("\"InitialMaxSpeed\":25.0,\"InitialMaxSpeedOEM\":0.0")) << text.toStdString();
    EXPECT_FALSE(text.contains(u'\n'));
    expectJsonHolds({
        {text, "j['Version'] == '2.0' and type(j['Version']) is str and j['updateAttempted'] is True"},
        {text, "len(j) == 17 and not {'Errors', 'UpdateReport', 'Gantrel', 'Bike'} & set(j)"},
        {text, "j['InitialWheelLengthOEM'] is None and j['InitialWheelLength'] == 2200 and "
               "type(j['FinalWheelLength']) is int"},
        {text, "j['InitialFlashState'] == 'ERASED' and j['FinalFlashState'] == 'ERASED_LEGALIZED' and "
               "j['FlashErased'] is True and j['UserDeclinedUpdate'] is False"},
        {failed.toJSONString(), "j['Errors'] == [{'Code': '273003', 'Level': 'WARNING', 'Description': 'careful'}, "
                                "{'Code': '273006', 'Level': 'ERROR', 'Description': 'User declined the fix'}]"},
        {failed.toJSONString(), "j['DriveUnitIdentifier'] is None and j['FinalMaxSpeed'] is None and "
                                "j['UpdateReport']['Version'] == '1.0'"},
    });
}
