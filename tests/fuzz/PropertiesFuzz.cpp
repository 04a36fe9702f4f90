// Properties text from outside (deployment file, message bundles): both readers take any bytes.
// fuzz-links: gantrel_utility gantrel_core_helpers
#include "core/helpers/MessageBundle.h"
#include "utility/Secrets.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray text(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    (void)gantrel::utility::Secrets::parseProperties(text);
    const auto bundle = gantrel::core::helpers::MessageBundle::parse(text, QStringLiteral("en"));
    if (bundle) {
        for (const QString &key : bundle->keys())
            (void)bundle->get(key);
    }
    return 0;
}
