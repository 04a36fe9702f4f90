#include "arvion/torvel/properties/RecordJson.h"

namespace gantrel::arvion::torvel::properties {

void RecordJson::write(utility::JsonWriter& writer, const Members& members)
{
    writer.beginObject();
    for (const auto& [key, value] : members) {
        writer.key(key);
        switch (value.typeId()) {
        case QMetaType::Bool:
            writer.value(value.toBool());
            break;
        case QMetaType::LongLong:
            writer.value(static_cast<long long>(value.toLongLong()));
            break;
        case QMetaType::Double:
            writer.value(value.toDouble());
            break;
        case QMetaType::QString:
            writer.value(value.toString());
            break;
        default:
            writer.nullValue();
            break;
        }
    }
    writer.endObject();
}

QString RecordJson::toText(const Members& members)
{
    utility::JsonWriter writer;
    write(writer, members);
    return writer.toString();
}

} // namespace gantrel::arvion::torvel::properties
