#pragma once
// Small exact JSON writer for texts that must match the system's form: compact (no blanks),
// keys in insertion order, doubles in TextForms::doubleText form (NaN and infinities as null),
// strings escaped as the system's reports do (", \, / and \b \f \n \r \t as two-character
// escapes; U+0000-U+001F, U+007F-U+009F and U+2000-U+20FF as \uXXXX in upper-case hex).
//
//   JsonWriter w;
//   w.beginObject().key("Code").value(17).key("Errors").beginArray().endArray().endObject();
//   w.toString() == R"({"Code":17,"Errors":[]})"
//
// Misuse (a value where a key is due, unbalanced ends, toString of an unfinished document)
// throws std::logic_error.

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <vector>

namespace gantrel::utility {

class JsonWriter
{
public:
    JsonWriter& beginObject();
    JsonWriter& endObject();
    JsonWriter& beginArray();
    JsonWriter& endArray();
    JsonWriter& key(QStringView name);
    JsonWriter& key(const char* name) { return key(QString::fromUtf8(name)); }

    JsonWriter& value(QStringView text);
    JsonWriter& value(const QString& text) { return value(QStringView(text)); }
    JsonWriter& value(const char* text); // nullptr writes null
    JsonWriter& value(bool b);
    JsonWriter& value(int v) { return value(static_cast<long long>(v)); }
    JsonWriter& value(long v) { return value(static_cast<long long>(v)); }
    JsonWriter& value(long long v);
    JsonWriter& value(unsigned v) { return value(static_cast<unsigned long long>(v)); }
    JsonWriter& value(unsigned long v) { return value(static_cast<unsigned long long>(v)); }
    JsonWriter& value(unsigned long long v);
    JsonWriter& value(double v);
    JsonWriter& nullValue();
    // A value that is already JSON text (for example another writer's output); written unchanged.
    JsonWriter& rawValue(QStringView json);

    // The document; throws std::logic_error unless exactly one complete value was written.
    QString toString() const;
    QByteArray toUtf8() const { return toString().toUtf8(); }

    // The string as a JSON string literal, quotes included.
    static QString quote(QStringView text);

private:
    enum class Frame { Object, Array };
    struct Level
    {
        Frame frame;
        bool hasMember = false;
        bool keyPending = false;
    };
    void beforeValue();
    void afterValue();

    QString m_out;
    std::vector<Level> m_stack;
    bool m_done = false;
};

} // namespace gantrel::utility
