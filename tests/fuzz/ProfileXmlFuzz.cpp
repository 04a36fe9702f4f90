// The profile exchange reader over outside files: whatever the bytes, the import returns a list
// (never throws), and every profile it returns holds all three modes within their bounds.
// fuzz-links: gantrel_core_helpers_brenna
// fuzz-share: 4
#include "core/helpers/riding_behaviour/brenna/CustomizerXMLDataFile.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using gantrel::core::auth::AuthRoles;
using gantrel::core::helpers::riding_behaviour::CustomizerXMLDataFile;
using gantrel::core::helpers::riding_behaviour::SupportSetting;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("profiles.xml"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char *>(data), static_cast<qint64>(size));
    }
    for (const AuthRoles role : {AuthRoles::BASIC, AuthRoles::OEM}) {
        for (const auto &profile : CustomizerXMLDataFile::importProfileList(path, role)) {
            if (!profile.hasValidSettings())
                std::abort();
            for (const auto &[mode, s] : *profile.getSupportSettings()) {
                if (s.getMaxPower() < 60 || s.getMaxPower() > 300 || s.getSupportFactor() < 90 || s.getSupportFactor() > 420
                    || s.getRampUp() < 0 || s.getRampUp() > 100 || s.getReactivity() < 0 || s.getReactivity() > 100)
                    std::abort();
            }
        }
    }
    return 0;
}
