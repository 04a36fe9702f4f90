#pragma once
// The JSON form of a unit record: its keys in order with their values, and the compact text
// that utility::JsonWriter makes of them. The member list is plain data, so a report can take
// it over without parsing text again.

#include "arvion/ArvionModule.h"
#include "utility/JsonWriter.h"

#include <QString>
#include <QVariant>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace gantrel::arvion::torvel::properties {

class RecordJson
{
public:
    // An invalid QVariant is JSON null; otherwise bool, qint64, double or QString.
    using Members = std::vector<std::pair<QString, QVariant>>;

    // Whether null members are written (as null) or left out.
    enum class Nulls { Written, LeftOut };

    explicit RecordJson(Nulls nulls) : m_nulls(nulls) {}

    RecordJson& add(const char* key, const std::optional<std::int32_t>& v)
    {
        return put(key, v ? QVariant(static_cast<qint64>(*v)) : QVariant());
    }
    RecordJson& add(const char* key, const std::optional<std::int64_t>& v)
    {
        return put(key, v ? QVariant(static_cast<qint64>(*v)) : QVariant());
    }
    RecordJson& add(const char* key, const std::optional<bool>& v) { return put(key, v ? QVariant(*v) : QVariant()); }
    RecordJson& add(const char* key, const std::optional<double>& v) { return put(key, v ? QVariant(*v) : QVariant()); }
    RecordJson& add(const char* key, const std::optional<QString>& v)
    {
        return put(key, v ? QVariant(*v) : QVariant());
    }
    template <typename Enum>
    requires std::is_enum_v<Enum> RecordJson& add(const char* key, const std::optional<Enum>& v)
    {
        return put(key, v ? QVariant(ArvionModule::name(*v)) : QVariant());
    }

    Members take() { return std::move(m_members); }

    // Writes the members as one object.
    static void write(utility::JsonWriter& writer, const Members& members);
    static QString toText(const Members& members);

private:
    RecordJson& put(const char* key, QVariant value)
    {
        if (value.isValid() || m_nulls == Nulls::Written)
            m_members.emplace_back(QString::fromLatin1(key), std::move(value));
        return *this;
    }

    Nulls m_nulls;
    Members m_members;
};

} // namespace gantrel::arvion::torvel::properties
