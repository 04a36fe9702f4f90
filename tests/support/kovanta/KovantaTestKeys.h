#pragma once
// Made-up key material for the Kovanta authenticated frames: a key per keyed slot, the IV and the
// fixed challenge, drawn from a seeded generator so a failure repeats. Installs itself as the
// process-wide key store, or writes itself as deployment-file text for the secrets path.
#include "kovanta/KovantaKeys.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <random>
#include <span>

namespace gantrel::test {

class KovantaTestKeys
{
public:
    explicit KovantaTestKeys(std::uint32_t seed = 20261219)
    {
        std::mt19937 random(seed);
        const auto fill = [&](auto &bytes) {
            for (auto &b : bytes)
                b = static_cast<std::uint8_t>(random());
        };
        for (const int s : gantrel::kovanta::KovantaKeys::KeyedSlots) {
            gantrel::kovanta::KovantaKeys::Key key{};
            fill(key);
            m_material.keys[static_cast<std::size_t>(s)] = key;
        }
        fill(m_material.iv);
        fill(m_material.fixedChallenge);
    }

    const gantrel::kovanta::KovantaKeys::Material &material() const { return m_material; }

    // Replaces the process-wide store with these keys.
    void install() const
    {
        gantrel::kovanta::KovantaKeys::resetForTesting();
        gantrel::kovanta::KovantaKeys::install(std::make_shared<const gantrel::kovanta::KovantaKeys>(m_material));
    }

    QString keyHex(int slot) const { return hex(*m_material.keys[static_cast<std::size_t>(slot)]); }
    QString ivHex() const { return hex(m_material.iv); }
    QString fixedChallengeHex() const { return hex(m_material.fixedChallenge); }

    // Deployment-file lines of every value.
    QByteArray deploymentText() const
    {
        QByteArray text;
        for (const int s : gantrel::kovanta::KovantaKeys::KeyedSlots)
            text +=
                (gantrel::kovanta::KovantaKeys::keyName(s) + QLatin1Char('=') + keyHex(s) + QLatin1Char('\n')).toLatin1();
        text += (gantrel::kovanta::KovantaKeys::IV + QLatin1Char('=') + ivHex() + QLatin1Char('\n')).toLatin1();
        text += (gantrel::kovanta::KovantaKeys::FIXED_CHALLENGE + QLatin1Char('=') + fixedChallengeHex()
                 + QLatin1Char('\n'))
                    .toLatin1();
        return text;
    }

    static QString hex(std::span<const std::uint8_t> bytes)
    {
        return QString::fromLatin1(
            QByteArray(reinterpret_cast<const char *>(bytes.data()), static_cast<qsizetype>(bytes.size())).toHex());
    }

private:
    gantrel::kovanta::KovantaKeys::Material m_material;
};

} // namespace gantrel::test
