#pragma once
// The bottom bracket's OEM data (answer [2,4]): bike serial number, key serial number and the
// wheel length in mm.

#include "arvion/ArvionModule.h"
#include "arvion/torvel/properties/AnswerReader.h"
#include "arvion/torvel/properties/LockedRecord.h"
#include "arvion/torvel/properties/RecordJson.h"
#include "arvion/torvel/properties/TorvelOEMData.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <span>

namespace gantrel::arvion::torvel::properties {

struct BottomBracketOEMValues
{
    std::optional<QString> bikeSerialNumber;
    std::optional<QString> keySerialNumber;
    std::optional<std::int64_t> wheelLength;
};

class BottomBracketOEMData : public LockedRecord<BottomBracketOEMValues>
{
public:
    static constexpr std::size_t kPayloadSize = 24;

    // Converts both arrays to text before taking the lock, stores, fires "changed".
    void set(const QByteArray& bikeSerial, const QByteArray& keySerial, std::int64_t wheelLength)
    {
        store(Values{TorvelOEMData::bikeSerialText(bikeSerial), ArvionModule::formatAsciiToString(keySerial),
                     wheelLength});
    }

    bool decode(std::span<const std::uint8_t> payload)
    {
        const AnswerReader r(payload);
        if (!r.fits(kPayloadSize))
            return false;
        const auto bytes = [&payload](std::size_t from, std::size_t count) {
            return QByteArray(reinterpret_cast<const char*>(payload.data() + from), static_cast<qsizetype>(count));
        };
        set(bytes(0, 4) + bytes(12, 8), bytes(4, 4) + bytes(20, 4), r.u32(8));
        return true;
    }

    RecordJson::Members jsonMembers() const
    {
        const Values v = snapshot();
        return RecordJson(RecordJson::Nulls::Written)
            .add("bike_serial_number", v.bikeSerialNumber)
            .add("key_serial_number", v.keySerialNumber)
            .add("wheel_length", v.wheelLength)
            .take();
    }
    QString toJson() const { return RecordJson::toText(jsonMembers()); }
};

} // namespace gantrel::arvion::torvel::properties
