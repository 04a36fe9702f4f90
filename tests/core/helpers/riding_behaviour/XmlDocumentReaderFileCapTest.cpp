// A profile or configuration file is read up to 4 MiB: a document of exactly that size is parsed,
// one byte more is refused before its bytes are read.
#include "core/helpers/riding_behaviour/XmlDocumentReader.h"
#include "core/helpers/riding_behaviour/XmlFileError.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

using gantrel::core::helpers::riding_behaviour::XmlDocumentReader;
using gantrel::core::helpers::riding_behaviour::XmlFileError;

namespace {

constexpr qint64 kCap = 4ll << 20;

// A valid document of exactly `size` bytes: a small root element and a comment that fills the rest.
QString documentFile(const QTemporaryDir& dir, const QString& name, qint64 size)
{
    const QByteArray head = "<?xml version=\"1.0\"?><root>ok</root><!--";
    const QByteArray tail = "-->";
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(head + QByteArray(size - head.size() - tail.size(), 'x') + tail);
    return path;
}

} // namespace

TEST(XmlDocumentReaderFileCapTest, ADocumentAtTheCapIsReadAndOneByteMoreIsRefused)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    EXPECT_EQ(XmlDocumentReader::readFile(documentFile(dir, "at-cap.xml", kCap)).documentElement().text(),
              QStringLiteral("ok"));
    const QString over = documentFile(dir, "over-cap.xml", kCap + 1);
    try {
        XmlDocumentReader::readFile(over);
        ADD_FAILURE() << "a document over the cap was read";
    } catch (const XmlFileError& e) {
        EXPECT_NE(std::string(e.what()).find("is larger than 4194304 bytes"), std::string::npos) << e.what();
    }
}
