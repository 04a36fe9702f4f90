// Version texts as bundles, manifests, servers and modules give them: any text is packed for
// every module type and for the tool's own schemes (0 when it is no version), and any packed
// number is written as text. A text that packs to a number writes back to a text that packs to
// the same number.
// fuzz-links: gantrel_quorra
#include "SilentConsole.h"

#include "quorra/ModuleType.h"
#include "quorra/VersionUtil.h"
#include "utility/NativeUtils.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

using gantrel::quorra::ModuleTypes;
using gantrel::quorra::VersionUtil;
using gantrel::utility::NativeUtils;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    gantrel::fuzz::SilentConsole::install();
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    for (const auto &row : ModuleTypes::table()) {
        const std::uint64_t packed = VersionUtil::constructVersion(row.value, text);
        const QString back = VersionUtil::parseVersion(row.value, packed);
        if (packed != 0 && VersionUtil::constructVersion(row.value, back) != packed)
            std::abort();
    }
    using Construct = std::uint64_t (*)(const QString &);
    using Parse = QString (*)(std::uint64_t);
    const std::pair<Construct, Parse> schemes[] = {
        {&NativeUtils::constructGantrelVersion, &NativeUtils::parseGantrelVersion},
        {&NativeUtils::constructQuorraVersion, &NativeUtils::parseQuorraVersion},
        {&NativeUtils::constructQuorraTPVersion, &NativeUtils::parseQuorraTPVersion},
    };
    for (const auto &[construct, parse] : schemes) {
        const std::uint64_t packed = construct(text);
        if (packed != 0 && construct(parse(packed)) != packed)
            std::abort();
    }
    // Any packed number has a text in every scheme.
    if (size >= 8) {
        std::uint64_t packed = 0;
        std::memcpy(&packed, data, sizeof packed);
        for (const auto &row : ModuleTypes::table())
            (void)VersionUtil::parseVersion(row.value, packed);
        for (const auto &[construct, parse] : schemes)
            (void)parse(packed);
    }
    return 0;
}
