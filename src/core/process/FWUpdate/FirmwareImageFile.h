#pragma once
// A raw firmware image file as the updaters take it from the user: the whole content, byte for
// byte, read through the shared bounded reader (no FIFO or device, nothing over the cap). A file
// that cannot be read gives an empty image; the reason goes to standard error.
#include <QByteArray>
#include <QtGlobal>

#include <filesystem>

namespace gantrel::core::process::FWUpdate {

class FirmwareImageFile
{
public:
    // Largest image file taken. The images are application or bootloader images of the modules'
    // microcontrollers, at most a few MiB of flash each; a file over 16 MiB is no such image.
    static constexpr qint64 MAX_SIZE = 16 * 1024 * 1024;

    FirmwareImageFile() = delete;

    // The file's bytes; empty when it cannot be opened or read or is larger than MAX_SIZE.
    static QByteArray read(const std::filesystem::path& file);
};

} // namespace gantrel::core::process::FWUpdate
