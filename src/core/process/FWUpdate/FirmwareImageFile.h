#pragma once
// A raw firmware image file as the updaters take it from the user: the whole content, byte for
// byte. A file that cannot be read gives an empty image; the reason goes to standard error.
#include <QByteArray>

#include <filesystem>

namespace gantrel::core::process::FWUpdate {

class FirmwareImageFile
{
public:
    FirmwareImageFile() = delete;

    // The file's bytes; empty when it cannot be opened or read.
    static QByteArray read(const std::filesystem::path& file);
};

} // namespace gantrel::core::process::FWUpdate
