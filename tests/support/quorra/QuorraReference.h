#pragma once
// Runs the independent Python reference (quorra_reference.py) for authenticated blocks,
// challenge frames, CRC-32 and key sets, and generates test key material.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>

namespace gantrel::test::quorra {

class QuorraReference
{
public:
    using Key = std::array<std::uint8_t, 16>;

    // scriptPath: the reference script; python: "/usr/bin/python3" unless given.
    explicit QuorraReference(QString scriptPath, QString python = QStringLiteral("/usr/bin/python3"));

    QByteArray block(const Key &key, std::uint32_t challenge, const QByteArray &data) const;
    // The data bytes, or nothing when the block's CRC does not match the challenge.
    std::optional<QByteArray> open(const Key &key, std::uint32_t challenge, const QByteArray &block) const;
    QByteArray challengeFrame(const Key &key, std::uint32_t value) const;
    std::uint32_t crc32(const QByteArray &data) const;
    // A key-set text for the JSON contents {"date","version","secureCAN","image"}.
    QString keySet(const QString &password, const QString &salt, const QByteArray &contentsJson) const;

    // Fresh random key material.
    static Key randomKey();
    // A printable ASCII text of `length` random characters.
    static QString randomText(int length);

private:
    QString run(const QStringList &args) const;

    QString m_script;
    QString m_python;
};

} // namespace gantrel::test::quorra
