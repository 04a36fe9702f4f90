// The extra root certificate file that the deployment names, and the system's PEM bundle: any
// file content (PEM, DER or neither) gives a trust context or a clear error, never a crash or a
// read past the data. The first input byte chooses which of the two files the input is.
// fuzz-links: gantrel_core_http
#include "SilentConsole.h"

#include "core/helpers/http/HttpsError.h"
#include "core/helpers/http/HttpsOps.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>

namespace {

using gantrel::core::helpers::http::HttpsOps;

// A made-up self-signed root for the input that plays the extra root while the system bundle is
// valid (and the other way round).
constexpr char kRootPem[] = "-----BEGIN CERTIFICATE-----\n"
                            "MIIBgDCCASWgAwIBAgIUfh6MFw36RrxLri7PPbh6QSyfYnYwCgYIKoZIzj0EAwIw\n"
                            "FDESMBAGA1UEAwwJRnV6eiBSb290MCAXDTI2MTIxOTE2MjkzOVoYDzIxMjYxMTI1\n"
                            "MTYyOTM5WjAUMRIwEAYDVQQDDAlGdXp6IFJvb3QwWTATBgcqhkjOPQIBBggqhkjO\n"
                            "PQMBBwNCAAQMya6tD5aN49q7dD/Tc4jSv5f4o7m95HRI/IpNB0xmmVWmvn2uvzZS\n"
                            "NS9OU3pHHdeEdzgIWkNGVxNac2kaARQdo1MwUTAdBgNVHQ4EFgQU4IhV+JjKB9eq\n"
                            "6uOD6nrV3N/yMX8wHwYDVR0jBBgwFoAU4IhV+JjKB9eq6uOD6nrV3N/yMX8wDwYD\n"
                            "VR0TAQH/BAUwAwEB/zAKBggqhkjOPQQDAgNJADBGAiEAvlk382rbYZLl5FokHhYw\n"
                            "eMs+nLnZdZe3th5mVRp3qb8CIQCXKnDeAN2C9WC7+V1Q0BmImLws1VvY6cibojlN\n"
                            "zrxb8A==\n"
                            "-----END CERTIFICATE-----\n";

struct Files
{
    Files()
    {
        root = dir.filePath(QStringLiteral("root.pem"));
        input = dir.filePath(QStringLiteral("input"));
        QFile f(root);
        if (!f.open(QIODevice::WriteOnly) || f.write(kRootPem) < 0)
            std::abort();
    }
    QTemporaryDir dir;
    QString root;
    QString input;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    gantrel::fuzz::SilentConsole::install();
    static Files files;
    if (size < 1)
        return 0;
    {
        QFile f(files.input);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        f.write(reinterpret_cast<const char *>(data + 1), static_cast<qint64>(size - 1));
    }
    HttpsOps::TrustSources sources;
    if (data[0] & 1) {
        sources.systemBundle = files.input;
    } else {
        sources.systemBundle = files.root;
        sources.extraRoot = files.input;
    }
    HttpsOps::setTrustSourcesForTesting(sources);
    try {
        const auto context = HttpsOps::createTrustingSSLContext();
        if (!context)
            std::abort();
    } catch (const gantrel::core::helpers::http::HttpsError &) {
    }
    return 0;
}
