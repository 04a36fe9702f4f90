/*
 * Checks JsonWriter's exact output text, its round trip through Qt's JSON parser and its refusal
 * of calls in the wrong order. A document is built by chained calls, where each object member
 * needs a key followed by one value, and is read with toString or toUtf8 once every container is
 * closed.
 */
#include "utility/JsonWriter.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <limits>

using gantrel::utility::JsonWriter;

TEST(JsonWriterTest, EscapesStringsAsTheSystemDoes)
{
    struct Case
    {
        QString text;
        QString json;
    };
    // The non-ASCII cases sit on the edges of the escaped ranges: U+009F is escaped but U+00A0 is
    // not, and U+2000 to U+20FF are escaped while U+1FFF and U+2100 pass through. Hex digits are
    // upper case, and the slash is escaped too.
    const Case cases[] = {
        {"plain", R"("plain")"},
        {"a\"b", R"("a\"b")"},
        {"a\\b", R"("a\\b")"},
        {"a/b", R"("a\/b")"},
        {"\b\f\n\r\t", R"("\b\f\n\r\t")"},
        {QString(QChar(0x00)) + QChar(0x1F), R"("\u0000\u001F")"},
        {QString(QChar(0x7F)) + QChar(0x9F) + QChar(0xA0), "\"\\u007F\\u009F" + QString(QChar(0xA0)) + "\""},
        {QString(QChar(0x1FFF)) + QChar(0x2000) + QChar(0x20AC) + QChar(0x20FF) + QChar(0x2100),
         "\"" + QString(QChar(0x1FFF)) + "\\u2000\\u20AC\\u20FF" + QString(QChar(0x2100)) + "\""},
        {QString::fromUtf8("Größe 测试"), QString::fromUtf8("\"Größe 测试\"")},
        {"", R"("")"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(JsonWriter::quote(c.text), c.json) << c.json.toStdString();
        // Whatever the escapes, a standard reader gets the text back.
        JsonWriter w;
        // The text serves as both key and value, so the escaping of member names is covered as
        // well.
        w.beginObject().key(c.text).value(c.text).endObject();
        const QJsonObject back = QJsonDocument::fromJson(w.toUtf8()).object();
        EXPECT_EQ(back.value(c.text).toString(), c.text);
    }
}

TEST(JsonWriterTest, WritesCompactDocumentsInInsertionOrder)
{
    JsonWriter w;
    w.beginObject()
        .key("zeta")
        .value(1)
        .key("alpha")
        .value(-9223372036854775807LL - 1)
        .key("big")
        .value(18446744073709551615ULL)
        .key("d")
        .value(25.0)
        .key("small")
        .value(1.0e-4)
        .key("large")
        .value(1.2e7)
        .key("nan")
        .value(std::nan(""))
        .key("inf")
        .value(-std::numeric_limits<double>::infinity())
        .key("t")
        .value(true)
        .key("f")
        .value(false)
        .key("none")
        .nullValue()
        .key("cstr")
        .value(static_cast<const char*>(nullptr))
        .key("list")
        .beginArray()
        .value("a")
        .beginObject()
        .endObject()
        .beginArray()
        .endArray()
        .value(2.5)
        .endArray()
        .key("raw")
        .rawValue(QStringLiteral(R"({"x":1})"))
        .endObject();
    // Doubles always show a fraction or an exponent, so 25.0 does not shrink to 25. NaN, infinity
    // and a null C string become null, since JSON has no form for the first two. The raw value is
    // inserted without quotes or escapes.
    EXPECT_EQ(w.toString(), R"({"zeta":1,"alpha":-9223372036854775808,"big":18446744073709551615,"d":25.0,"small":1.0E-4,)"
                            R"("large":1.2E7,"nan":null,"inf":null,"t":true,"f":false,"none":null,"cstr":null,)"
                            R"("list":["a",{},[],2.5],"raw":{"x":1}})");

    JsonWriter top;
    // A bare value outside any container is a complete document.
    top.value("only");
    EXPECT_EQ(top.toString(), R"("only")");
}

TEST(JsonWriterTest, MisuseIsRefused)
{
    EXPECT_THROW(JsonWriter().toString(), std::logic_error);
    EXPECT_THROW(JsonWriter().beginObject().value(1), std::logic_error);             // value without a key
    EXPECT_THROW(JsonWriter().beginArray().key("k"), std::logic_error);              // key in an array
    EXPECT_THROW(JsonWriter().beginObject().key("k").endObject(), std::logic_error); // key without value
    EXPECT_THROW(JsonWriter().beginArray().endObject(), std::logic_error);
    EXPECT_THROW(JsonWriter().value(1).value(2), std::logic_error); // two documents
    // The writer is named because toString must fail while the object is still open, not for lack
    // of content as in the first case.
    JsonWriter open;
    open.beginObject();
    EXPECT_THROW(open.toString(), std::logic_error);
}
