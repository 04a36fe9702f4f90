#include "core/process/data/JsonValue.h"

namespace gantrel::core::data {

JsonValue::JsonValue(JsonArray array)
    : m_type(Type::Array), m_array(std::make_shared<const JsonArray>(std::move(array)))
{
}

JsonValue::JsonValue(JsonObject object)
    : m_type(Type::Object), m_object(std::make_shared<const JsonObject>(std::move(object)))
{
}

const JsonArray& JsonValue::toArray() const
{
    static const JsonArray empty;
    return m_array ? *m_array : empty;
}

const JsonObject& JsonValue::toObject() const
{
    static const JsonObject empty;
    return m_object ? *m_object : empty;
}

bool JsonValue::operator==(const JsonValue& other) const
{
    if (m_type != other.m_type)
        return false;
    switch (m_type) {
    case Type::Null:
        return true;
    case Type::Bool:
        return m_bool == other.m_bool;
    case Type::Integer:
        return m_integer == other.m_integer;
    case Type::Double:
        return m_double == other.m_double || (m_double != m_double && other.m_double != other.m_double);
    case Type::String:
        return m_text == other.m_text;
    case Type::Array:
        return toArray() == other.toArray();
    case Type::Object:
        return toObject() == other.toObject();
    }
    return false;
}

void JsonValue::write(utility::JsonWriter& writer) const
{
    switch (m_type) {
    case Type::Null:
        writer.nullValue();
        return;
    case Type::Bool:
        writer.value(m_bool);
        return;
    case Type::Integer:
        writer.value(m_integer);
        return;
    case Type::Double:
        writer.value(m_double);
        return;
    case Type::String:
        writer.value(m_text);
        return;
    case Type::Array:
        writer.beginArray();
        for (const JsonValue& v : toArray())
            v.write(writer);
        writer.endArray();
        return;
    case Type::Object:
        writer.beginObject();
        for (const auto& [key, v] : toObject()) {
            writer.key(key);
            v.write(writer);
        }
        writer.endObject();
        return;
    }
}

QString JsonValue::toJsonString() const
{
    utility::JsonWriter writer;
    write(writer);
    return writer.toString();
}

JsonObject& JsonObject::insert(const QString& key, JsonValue value)
{
    for (Member& member : m_members) {
        if (member.first == key) {
            member.second = std::move(value);
            return *this;
        }
    }
    m_members.emplace_back(key, std::move(value));
    return *this;
}

const JsonValue* JsonObject::find(const QString& key) const
{
    for (const Member& member : m_members)
        if (member.first == key)
            return &member.second;
    return nullptr;
}

JsonValue JsonObject::value(const QString& key) const
{
    const JsonValue* v = find(key);
    return v ? *v : JsonValue();
}

} // namespace gantrel::core::data
