#include "core/process/FWUpdate/FirmwareImageFile.h"

#include "utility/OutputConsole.h"

#include <QFile>

namespace gantrel::core::process::FWUpdate {

QByteArray FirmwareImageFile::read(const std::filesystem::path& file)
{
    QFile in(QString::fromStdString(file.string()));
    if (!in.open(QIODevice::ReadOnly)) {
        utility::OutputConsole::toStandardError(QStringLiteral("Cannot read the firmware file ") + in.fileName()
                                                + ": " + in.errorString());
        return {};
    }
    QByteArray bytes = in.readAll();
    if (in.error() != QFileDevice::NoError) {
        utility::OutputConsole::toStandardError(QStringLiteral("Cannot read the firmware file ") + in.fileName()
                                                + ": " + in.errorString());
        return {};
    }
    return bytes;
}

} // namespace gantrel::core::process::FWUpdate
