#pragma once
// The remote's OEM data (answer [2,6]): the bike's name; an unnamed bike shows the default.

#include "arvion/ArvionModule.h"
#include "arvion/torvel/properties/LockedRecord.h"
#include "arvion/torvel/properties/RecordJson.h"

#include <QString>

#include <optional>
#include <span>

namespace gantrel::arvion::torvel::properties {

struct RemoteOEMValues
{
    std::optional<QString> bikeName;
};

class RemoteOEMData : public LockedRecord<RemoteOEMValues>
{
public:
    // Bytes 0..13 hold the name; nothing after them is read.
    static constexpr std::size_t kPayloadSize = 14;
    static inline const QString DEFAULT_BIKE_NAME = QStringLiteral("VELKO arvion");

    // Stores the name, or the default name for fourteen "0" characters, and fires "changed".
    void set(const QString& name)
    {
        store(Values{name == QStringLiteral("00000000000000") ? DEFAULT_BIKE_NAME : name});
    }

    bool decode(std::span<const std::uint8_t> payload)
    {
        if (payload.size() < kPayloadSize)
            return false;
        const QByteArray name(reinterpret_cast<const char*>(payload.data()), static_cast<qsizetype>(kPayloadSize));
        set(ArvionModule::formatAsciiToString(name));
        return true;
    }

    RecordJson::Members jsonMembers() const
    {
        return RecordJson(RecordJson::Nulls::Written).add("bike_name", snapshot().bikeName).take();
    }
    QString toJson() const { return RecordJson::toText(jsonMembers()); }
};

} // namespace gantrel::arvion::torvel::properties
