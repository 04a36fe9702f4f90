#include "core/helpers/riding_behaviour/XmlDocumentReader.h"
#include "core/helpers/riding_behaviour/XmlFileError.h"

#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <optional>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using gantrel::core::helpers::riding_behaviour::XmlDocumentReader;
using gantrel::core::helpers::riding_behaviour::XmlFileError;

namespace {

// An element with `count` distinct attributes.
QByteArray withAttributes(int count, const QByteArray& value = "1")
{
    QByteArray tag = "<Mode";
    for (int i = 0; i < count; ++i)
        tag += " a" + QByteArray::number(i) + "=\"" + value + "\"";
    return tag + "/>";
}

QByteArray document(const QByteArray& body, const QByteArray& prolog = "<?xml version=\"1.0\"?>")
{
    return prolog + "<Velko>" + body + "</Velko>";
}

QByteArray utf16(const QByteArray& utf8)
{
    QStringEncoder encoder(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
    return encoder.encode(QString::fromUtf8(utf8));
}

// The error text of a read, or nullopt when it gave a document.
std::optional<std::string> refusal(const QByteArray& bytes)
{
    try {
        XmlDocumentReader::readBytes(bytes);
        return std::nullopt;
    } catch (const XmlFileError& e) {
        return std::string(e.what());
    }
}

struct XmlDocumentReaderRefusal
{
    const char* label;
    QByteArray bytes;
    const char* reason;
};

class XmlDocumentReaderHostile : public testing::TestWithParam<XmlDocumentReaderRefusal>
{
};

TEST_P(XmlDocumentReaderHostile, IsRefusedWithItsReason)
{
    const auto error = refusal(GetParam().bytes);
    ASSERT_TRUE(error) << GetParam().label;
    EXPECT_NE(error->find(GetParam().reason), std::string::npos) << *error;
}

// Two thirds of the attribute bound in each of two elements: each passes alone, together
// they do not.
const QByteArray kHalfOfTheAttributeText(XmlDocumentReader::kMaxAttributeSize * 2 / 3, 'v');

INSTANTIATE_TEST_SUITE_P(
    Inputs, XmlDocumentReaderHostile,
    testing::Values(
        XmlDocumentReaderRefusal{"bareDoctype", document("", "<!DOCTYPE Velko>"), "declarations are not allowed"},
        XmlDocumentReaderRefusal{"doctypeWithSystemId", document("", "<!DOCTYPE Velko SYSTEM \"velko.dtd\">"),
                                 "declarations are not allowed"},
        XmlDocumentReaderRefusal{"internalEntity", document("&n;", "<!DOCTYPE Velko [<!ENTITY n \"Tour\">]>"),
                                 "declarations are not allowed"},
        XmlDocumentReaderRefusal{"doctypeAfterAComment", document("", "<!-- x --><!DOCTYPE Velko>"),
                                 "declarations are not allowed"},
        XmlDocumentReaderRefusal{"entityDeclarationWithoutDoctype", document("<!ENTITY n \"x\">"),
                                 "declarations are not allowed"},
        XmlDocumentReaderRefusal{"utf16Doctype", utf16(document("", "<!DOCTYPE Velko [<!ENTITY n \"x\">]>")),
                                 "declarations are not allowed"},
        XmlDocumentReaderRefusal{"oneAttributeTooMany",
                                 document(withAttributes(XmlDocumentReader::kMaxAttributesPerElement + 1)),
                                 "more than 32 attributes"},
        XmlDocumentReaderRefusal{"thousandsOfAttributes", document(withAttributes(20000)), "more than 32 attributes"},
        XmlDocumentReaderRefusal{"attributesInUtf16", utf16(document(withAttributes(100))), "more than 32 attributes"},
        // Values holding ">" do not end the tag for the count.
        XmlDocumentReaderRefusal{"attributeValuesWithClosingBrackets", document(withAttributes(40, "a>b")),
                                 "more than 32 attributes"},
        XmlDocumentReaderRefusal{"unterminatedTagWithManyAttributes", "<Velko>" + withAttributes(5000).chopped(2),
                                 "more than 32 attributes"},
        XmlDocumentReaderRefusal{
            "attributeTextOfTheDocument",
            document("<a v=\"" + kHalfOfTheAttributeText + "\"/><b v=\"" + kHalfOfTheAttributeText + "\"/>"),
            "attributes are larger than"},
        XmlDocumentReaderRefusal{"unknownEncoding", document("", "<?xml version=\"1.0\" encoding=\"x-none\"?>"),
                                 "not supported"},
        XmlDocumentReaderRefusal{"invalidUtf8", document("<a>\xff\xfe</a>"), "not valid UTF-8"},
        XmlDocumentReaderRefusal{"undeclaredEntity", document("<a>&nope;</a>"), "nope"}),
    [](const testing::TestParamInfo<XmlDocumentReaderRefusal>& info) { return std::string(info.param.label); });

TEST(XmlDocumentReaderValid, DocumentsWithinTheBoundsAreRead)
{
    struct Case
    {
        const char* label;
        QByteArray bytes;
        QString expectedText; // of the document element
    };
    const Case cases[] = {
        {"attributesAtTheBound", document(withAttributes(XmlDocumentReader::kMaxAttributesPerElement) + "x"), "x"},
        {"declarationsInsideCommentsAndCdata",
         document("<!-- <!DOCTYPE Velko> " + withAttributes(100) + " --><![CDATA[<!ENTITY n \"x\">]]>"),
         "<!ENTITY n \"x\">"},
        {"processingInstruction", document("<?velko a=\"1\" b=\"2\"?>y"), "y"},
        {"attributeTextBelowTheBound", document("<a v=\"" + kHalfOfTheAttributeText + "\">z</a>"), "z"},
        {"utf16WithByteOrderMark", utf16(document("<a b=\"\xc3\xa4\">\xc3\xa4</a>")), QStringLiteral("\u00e4")},
        {"latin1Declared", document("<a>\xe4</a>", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"),
         QStringLiteral("\u00e4")},
        {"predefinedEntities", document("<a t=\"&lt;&amp;&gt;\">&lt;&amp;&gt;&quot;</a>"), "<&>\""},
    };
    for (const Case& c : cases) {
        try {
            const QDomDocument doc = XmlDocumentReader::readBytes(c.bytes);
            EXPECT_EQ(doc.documentElement().tagName(), QStringLiteral("Velko")) << c.label;
            EXPECT_EQ(doc.documentElement().text(), c.expectedText) << c.label;
        } catch (const XmlFileError& e) {
            ADD_FAILURE() << c.label << ": " << e.what();
        }
    }
}

TEST(XmlDocumentReaderFiles, OnlyRegularFilesAreOpened)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString fifo = dir.filePath(QStringLiteral("pipe.xml"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString folder = dir.filePath(QStringLiteral("folder.xml"));
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString good = dir.filePath(QStringLiteral("good.xml"));
    {
        QFile f(good);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(document("ok"));
    }
    const QString link = dir.filePath(QStringLiteral("link.xml"));
    ASSERT_TRUE(QFile::link(good, link));

    for (const QString& path : {fifo, folder}) {
        // A FIFO without a writer blocks an ordinary open for ever; should the read block, a
        // writer that opens and closes at once releases it.
        auto read = std::async(std::launch::async, [&]() -> std::string {
            try {
                XmlDocumentReader::readFile(path);
                return "read";
            } catch (const XmlFileError& e) {
                return e.what();
            }
        });
        if (read.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            ADD_FAILURE() << path.toStdString() << ": the read blocked";
            ::close(::open(QFile::encodeName(path).constData(), O_WRONLY));
        }
        EXPECT_NE(read.get().find("is not a regular file"), std::string::npos) << path.toStdString();
    }
    // A link to a regular file is a regular file to its reader.
    EXPECT_EQ(XmlDocumentReader::readFile(link).documentElement().text(), QStringLiteral("ok"));
}

} // namespace
