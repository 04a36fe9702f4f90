#include "core/process/FWUpdate/FirmwareImageFile.h"

#include "utility/OutputConsole.h"
#include "utility/RegularFile.h"

#include <QString>

namespace gantrel::core::process::FWUpdate {

QByteArray FirmwareImageFile::read(const std::filesystem::path& file)
{
    try {
        return utility::RegularFile::read(QString::fromStdString(file.string()), MAX_SIZE);
    } catch (const utility::RegularFileError& e) {
        utility::OutputConsole::toStandardError(QStringLiteral("Cannot read the firmware file: ")
                                                + QString::fromUtf8(e.what()));
        return {};
    }
}

} // namespace gantrel::core::process::FWUpdate
