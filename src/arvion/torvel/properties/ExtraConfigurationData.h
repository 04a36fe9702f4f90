#pragma once
// The unit's extended configuration (answer [3,8], forty signed values a01..a10, b01..b10,
// c01..c10, d11..d20) and its firmware test name and commit hash (answer [3,9]).

#include "arvion/ArvionModule.h"
#include "arvion/torvel/properties/AnswerReader.h"
#include "arvion/torvel/properties/LockedRecord.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace gantrel::arvion::torvel::properties {

struct ExtraConfigurationValues
{
    // Value k of the answer; 0..9 a01..a10, 10..19 b01..b10, 20..29 c01..c10, 30..39 d11..d20.
    std::array<std::optional<std::int32_t>, 40> values{};
    QString firmwareTestName;
    std::optional<QString> firmwareCommitHash;
};

class ExtraConfigurationData : public LockedRecord<ExtraConfigurationValues>
{
public:
    static constexpr std::size_t kPayloadSize = 80;
    static constexpr std::size_t kTestNamePayloadSize = 47;

    // Forty values null, the test name empty.
    void init() { reset(); }

    // Answer [3,8]; the texts stay.
    bool decode(std::span<const std::uint8_t> payload)
    {
        const AnswerReader r(payload);
        if (!r.fits(kPayloadSize))
            return false;
        update([&r](Values& v) {
            for (std::size_t k = 0; k < v.values.size(); ++k)
                v.values[k] = r.s16(2 * k);
        });
        return true;
    }

    // Answer [3,9]: bytes 0..39 the test name, 40..46 the commit hash; the values stay.
    bool decodeFirmwareTestName(std::span<const std::uint8_t> payload)
    {
        if (payload.size() < kTestNamePayloadSize)
            return false;
        const auto* bytes = reinterpret_cast<const char*>(payload.data());
        const QString name = ArvionModule::formatAsciiToString(QByteArray(bytes, 40));
        const QString hash = ArvionModule::formatAsciiToString(QByteArray(bytes + 40, 7));
        update([&](Values& v) {
            v.firmwareTestName = name;
            v.firmwareCommitHash = hash;
        });
        return true;
    }
};

} // namespace gantrel::arvion::torvel::properties
