#pragma once
// One encrypted layer of a key-set file as the key store reads it: base64(iv) ":"
// base64(AES-256-CBC(plain) under key, PKCS#7 padded). Suites and benchmarks build key sets with
// made-up key material from it.
#include <QByteArray>
#include <QString>

#include <array>

namespace gantrel::test::quorra {

class KeySetLayer
{
public:
    using Iv = std::array<unsigned char, 16>;

    static QString encrypt(const QByteArray &plain, const QByteArray &key, const Iv &iv);
    // The same with a fresh random iv.
    static QString encrypt(const QByteArray &plain, const QByteArray &key);
};

} // namespace gantrel::test::quorra
