#pragma once
// One value of a JSON report as the reports build it: null, a boolean, a whole number, a
// floating number, a text, an array or an object whose members keep the order they were
// inserted in. Written as the system's compact text by utility::JsonWriter (doubles in their
// shortest form, NaN and infinities as null, the system's escapes).
//
// A value type: arrays and objects are shared read-only once wrapped in a JsonValue.
#include "utility/JsonWriter.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace gantrel::core::data {

class JsonObject;
class JsonArray;

class JsonValue
{
public:
    enum class Type { Null, Bool, Integer, Double, String, Array, Object };

    JsonValue() = default;
    JsonValue(std::nullptr_t) {}
    JsonValue(bool b) : m_type(Type::Bool), m_bool(b) {}
    JsonValue(int v) : JsonValue(static_cast<long long>(v)) {}
    JsonValue(long v) : JsonValue(static_cast<long long>(v)) {}
    JsonValue(long long v) : m_type(Type::Integer), m_integer(v) {}
    JsonValue(unsigned v) : JsonValue(static_cast<long long>(v)) {}
    // 64-bit unsigned values keep their bit pattern as a signed 64-bit number.
    JsonValue(unsigned long v) : JsonValue(static_cast<long long>(v)) {}
    JsonValue(unsigned long long v) : JsonValue(static_cast<long long>(v)) {}
    JsonValue(double v) : m_type(Type::Double), m_double(v) {}
    JsonValue(QString text) : m_type(Type::String), m_text(std::move(text)) {}
    JsonValue(const char* text) : JsonValue(text ? JsonValue(QString::fromUtf8(text)) : JsonValue()) {}
    JsonValue(JsonArray array);
    JsonValue(JsonObject object);

    // An absent value is null.
    template <typename T>
    static JsonValue of(const std::optional<T>& value)
    {
        return value ? JsonValue(*value) : JsonValue();
    }

    Type type() const { return m_type; }
    bool isNull() const { return m_type == Type::Null; }
    bool toBool() const { return m_bool; }
    long long toInteger() const { return m_integer; }
    double toDouble() const { return m_type == Type::Integer ? static_cast<double>(m_integer) : m_double; }
    const QString& toText() const { return m_text; }
    // The array or object; an empty one for values of other types.
    const JsonArray& toArray() const;
    const JsonObject& toObject() const;

    bool operator==(const JsonValue& other) const;

    void write(utility::JsonWriter& writer) const;
    // The value as compact JSON text.
    QString toJsonString() const;

private:
    Type m_type = Type::Null;
    bool m_bool = false;
    long long m_integer = 0;
    double m_double = 0.0;
    QString m_text;
    std::shared_ptr<const JsonArray> m_array;
    std::shared_ptr<const JsonObject> m_object;
};

class JsonArray
{
public:
    JsonArray() = default;
    JsonArray(std::initializer_list<JsonValue> values) : m_values(values) {}

    void append(JsonValue value) { m_values.push_back(std::move(value)); }
    std::size_t size() const { return m_values.size(); }
    bool empty() const { return m_values.empty(); }
    const JsonValue& at(std::size_t i) const { return m_values.at(i); }
    auto begin() const { return m_values.begin(); }
    auto end() const { return m_values.end(); }
    bool operator==(const JsonArray&) const = default;

private:
    std::vector<JsonValue> m_values;
};

class JsonObject
{
public:
    using Member = std::pair<QString, JsonValue>;

    // Adds a member at the end, or replaces the value of the member with that key in place.
    JsonObject& insert(const QString& key, JsonValue value);
    const JsonValue* find(const QString& key) const;
    bool contains(const QString& key) const { return find(key) != nullptr; }
    // The member's value, null when there is none.
    JsonValue value(const QString& key) const;
    std::size_t size() const { return m_members.size(); }
    bool empty() const { return m_members.empty(); }
    auto begin() const { return m_members.begin(); }
    auto end() const { return m_members.end(); }
    bool operator==(const JsonObject&) const = default;

    QString toJsonString() const { return JsonValue(*this).toJsonString(); }

private:
    std::vector<Member> m_members;
};

} // namespace gantrel::core::data
