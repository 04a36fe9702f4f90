/*
 * Checks the unpacking of ZIP archives into a map from entry name to content, including passwords,
 * size limits, damaged input and the byte wrap put around a container. The archives come from the
 * zip and 7z programs and from Python, run on files the fixture writes into a temporary folder, so
 * these tools must be installed. Two tests then patch fields of the central directory to declare
 * things no tool would write. Refusals are expected as ZipperError, and where the reason matters
 * its text is checked too.
 */
#include "utility/Zipper.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

using gantrel::utility::Zipper;
using gantrel::utility::ZipperError;

namespace {

// Letters and digits only, so the password can follow -P or -p as it is and cannot be mistaken for
// an option.
QString randomPassword()
{
    const QString alphabet = QStringLiteral("abcdefghijkmnopqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789");
    QString pw;
    for (int i = 0; i < 20; ++i)
        pw += alphabet[QRandomGenerator::global()->bounded(int(alphabet.size()))];
    return pw;
}

QByteArray randomBytes(int n)
{
    QByteArray b(n, '\0');
    for (int i = 0; i < n; ++i)
        b[i] = static_cast<char>(QRandomGenerator::global()->bounded(256));
    return b;
}

// A new fixture is made for each test, so the folder starts without archives and the contents are
// drawn afresh.
class ZipperTest : public testing::Test
{
protected:
    // A failed ASSERT in write() leaves only write(), not this method; the test would still run,
    // without that file.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        QDir(m_dir.path()).mkpath("src/dir");
        write("src/a.bin", m_a);
        write("src/dir/b.bin", m_b);
    }

    void write(const QString& rel, const QByteArray& content)
    {
        QFile f(m_dir.filePath(rel));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }

    // Runs a tool in the source folder and returns the archive it made.
    QByteArray archive(const QString& program, const QStringList& args, const QString& name)
    {
        QProcess p;
        p.setWorkingDirectory(m_dir.filePath("src"));
        p.start(program, args);
        // EXPECT and not ASSERT, because a fatal assertion cannot return from a function with a
        // result. After a failure the test goes on with whatever was read, possibly nothing.
        EXPECT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString() << p.readAllStandardOutput().toStdString();
        QFile f(m_dir.filePath("src/" + name));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }

    // Uses the traditional ZIP encryption, while the method below uses AES-256. Both tools add to
    // an archive that already exists, so the two write to different names and a test calls each at
    // most once.
    QByteArray zipCrypto(const QString& pw)
    {
        return archive("zip", {"-q", "-r", "-P", pw, "out.zip", "a.bin", "dir/b.bin"}, "out.zip");
    }
    QByteArray sevenZipAes(const QString& pw)
    {
        return archive("7z", {"a", "-bd", "-tzip", "-mem=AES256", "-p" + pw, "out7.zip", "a.bin", "dir/b.bin"},
                       "out7.zip");
    }

    QTemporaryDir m_dir;
    // Random bytes hardly compress, so the entry takes up about 10000 bytes in the archive as
    // well. The run of x in the other file shrinks to very little but inflates to 50100 bytes,
    // which the limit tests rely on.
    QByteArray m_a = randomBytes(10000);
    QByteArray m_b = QByteArray(50000, 'x') + randomBytes(100);
};

} // namespace

TEST_F(ZipperTest, ProtectedArchivesOpenWithTheirPassword)
{
    const QString pw = randomPassword();
    for (const QByteArray& data : {zipCrypto(pw), sevenZipAes(pw)}) {
        const auto entries = Zipper::unPack(data, pw, false);
        // Only files are named on the command lines, so there is no entry for the folder.
        EXPECT_EQ(entries.size(), 2);
        EXPECT_EQ(entries.value("a.bin"), m_a);
        EXPECT_EQ(entries.value("dir/b.bin"), m_b);
    }
}

TEST_F(ZipperTest, WrongOrMissingPasswordIsRefused)
{
    const QString pw = randomPassword();
    const QByteArray aes = sevenZipAes(pw);
    const QByteArray crypto = zipCrypto(pw);
    for (const QByteArray& data : {aes, crypto}) {
        // Traditional encryption has a password check of a single byte, which a wrong password
        // passes about once in 256 times; broken data or the checksum must then give it away. So
        // both archives are held only to the error type, and the text is checked for AES alone.
        EXPECT_THROW(Zipper::unPack(data, pw + "x", false), ZipperError);
        EXPECT_THROW(Zipper::unPack(data, QString(), false), ZipperError);
    }
    try {
        Zipper::unPack(aes, "wrong", false);
        FAIL();
    } catch (const ZipperError& e) {
        EXPECT_NE(std::string(e.what()).find("Wrong password"), std::string::npos) << e.what();
    }
}

TEST_F(ZipperTest, PlainArchiveWithFolderEntryAndEmptyPassword)
{
    // Naming the folder with -r also stores an entry "dir/" without content, which makes three
    // entries.
    const QByteArray data = archive("zip", {"-q", "-r", "plain.zip", "a.bin", "dir"}, "plain.zip");
    const auto withEmpty = Zipper::unPack(data, QString(""), false);
    const auto withNone = Zipper::unPack(data, QString(), false);
    EXPECT_EQ(withEmpty, withNone);
    EXPECT_EQ(withEmpty.size(), 3);
    EXPECT_EQ(withEmpty.value("dir/"), QByteArray());
    // value() returns an empty array for a missing key too, so only this line proves that the
    // folder entry is there.
    EXPECT_TRUE(withEmpty.contains("dir/"));
    EXPECT_EQ(withEmpty.value("dir/b.bin"), m_b);
}

TEST_F(ZipperTest, LaterEntryOfTheSameNameWins)
{
    const QString path = m_dir.filePath("dup.zip");
    QProcess python;
    // Python's zipfile writes a second entry under the same name with no more than a warning,
    // which -W ignore silences.
    python.start("/usr/bin/python3", {"-W", "ignore", "-c",
                                      "import sys, zipfile\n"
                                      "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                                      "    z.writestr('x.bin', b'first')\n"
                                      "    z.writestr('x.bin', b'second')\n",
                                      path});
    ASSERT_TRUE(python.waitForFinished(30000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const auto entries = Zipper::unPack(f.readAll(), QString(), false);
    EXPECT_EQ(entries.size(), 1);
    EXPECT_EQ(entries.value("x.bin"), QByteArray("second"));
}

TEST_F(ZipperTest, OversizeEntryAndTotalAreRefused)
{
    const QString pw = randomPassword();
    const QByteArray data = sevenZipAes(pw);
    // Under this cap a.bin still fits and b.bin does not. The total cap further down lies between
    // the larger entry and the sum of 60100 bytes.
    Zipper::Limits entryCap;
    entryCap.maxEntrySize = 40000; // b.bin inflates to 50100 bytes
    EXPECT_THROW(Zipper::unPack(data, pw, false, entryCap), ZipperError);
    Zipper::Limits totalCap;
    totalCap.maxTotalSize = 55000; // 10000 + 50100
    EXPECT_THROW(Zipper::unPack(data, pw, false, totalCap), ZipperError);
    // Both limits are inclusive: values exactly equal to the sizes are accepted.
    Zipper::Limits roomy;
    roomy.maxEntrySize = 50100;
    roomy.maxTotalSize = 60100;
    EXPECT_EQ(Zipper::unPack(data, pw, false, roomy).size(), 2);
}

TEST_F(ZipperTest, DamagedArchiveIsRefused)
{
    const QByteArray data = zipCrypto(randomPassword());
    // The directory of a ZIP lies at its end, so half an archive has lost it and fails whatever
    // the password.
    EXPECT_THROW(Zipper::unPack(data.left(data.size() / 2), "x", false), ZipperError);
    EXPECT_THROW(Zipper::unPack(QByteArray("not a zip"), QString(), false), ZipperError);

    // A changed byte inside an AES entry's data fails its authentication.
    const QString pw = randomPassword();
    QByteArray aes = sevenZipAes(pw);
    // The first match is the name in the entry's local header. Skipping its 5 characters and 200
    // more bytes passes the rest of the header and lands in the 10000 bytes of content.
    const qsizetype at = aes.indexOf(QByteArray("a.bin")) + 5 + 200; // inside a.bin's stored data
    aes[at] = static_cast<char>(aes[at] ^ 0x01);
    EXPECT_THROW(Zipper::unPack(aes, pw, false), ZipperError);
}

TEST_F(ZipperTest, WrappedFileFormUndoesTheByteWrap)
{
    const QString pw = randomPassword();
    QByteArray container = sevenZipAes(pw);
    // Inverts 100 bytes at each end and appends the count as one more byte; the flag passed to
    // unPack below has this undone before the archive is opened.
    Zipper::wrap(container, 100);
    const QString path = m_dir.filePath("wrapped.bin");
    {
        // Leaving the block closes the file and flushes it, before unPack opens it by path.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(container);
    }
    const auto entries = Zipper::unPack(std::filesystem::path(path.toStdString()), pw, true);
    EXPECT_EQ(entries.value("a.bin"), m_a);
    EXPECT_EQ(entries.value("dir/b.bin"), m_b);
    // A file that cannot be found is reported with the same error type as a bad archive.
    EXPECT_THROW(Zipper::unPack(std::filesystem::path(m_dir.filePath("missing.bin").toStdString()), pw, false),
                 ZipperError);
}

TEST(ZipperWrapTest, UnwrapCases)
{
    const QByteArray body("0123456789");
    auto inverted = [](QByteArray b, std::initializer_list<int> positions) {
        for (int p : positions)
            b[p] = static_cast<char>(~static_cast<unsigned char>(b[p]));
        return b;
    };
    struct Case
    {
        // The last byte of the container is read as a signed count, so -5 is a negative number and
        // not 251, and inverts nothing.
        signed char count;
        QByteArray expected;
    };
    // For a count of 2 the ranges are positions 0 to 1 and 8 to 9 of the ten-byte body. A count of
    // 127 is cut to 10, both ranges cover the whole body, and the two inversions cancel out.
    const Case cases[] = {
        {0, body},
        {-5, body},
        {2, inverted(body, {0, 1, 8, 9})},
        {6, inverted(body, {0, 1, 2, 3, 6, 7, 8, 9})}, // 4 and 5 lie in both ranges: inverted twice
        {10, body},                                    // the whole body, twice over
        {127, body},                                   // limited to n - 1
    };
    for (const Case& c : cases) {
        QByteArray container = body + QByteArray(1, static_cast<char>(c.count));
        Zipper::unwrap(container);
        EXPECT_EQ(container, c.expected) << int(c.count);

        QByteArray again = container; // unwrap then wrap restores the container
        // The count byte must come back as given: for 127 the container ends in 127 again, not in
        // the 10 that was used.
        Zipper::wrap(again, c.count);
        EXPECT_EQ(again, body + QByteArray(1, static_cast<char>(c.count)));
    }
    QByteArray empty;
    // Without a last byte there is no count to read.
    EXPECT_THROW(Zipper::unwrap(empty), std::out_of_range);
}

namespace {

// Little-endian field access inside a ZIP container, for patching headers in tests.
void putLe(QByteArray& data, qsizetype at, std::uint32_t value, int bytes)
{
    // The low byte goes first, so 0x0041 over two bytes is written as 41 00. Existing bytes are
    // overwritten; the array is not meant to grow.
    for (int i = 0; i < bytes; ++i)
        data[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Position of the central-directory record of the entry called name.
qsizetype centralRecord(const QByteArray& data, const QByteArray& name)
{
    // The signature may also turn up by chance in random content, so a hit counts only if the name
    // matches. In a record the name's length is at offset 28, as two bytes with the low one first,
    // and the name itself follows the 46 fixed bytes.
    for (qsizetype at = data.indexOf("PK\x01\x02"); at >= 0; at = data.indexOf("PK\x01\x02", at + 4)) {
        const int nameLength = static_cast<unsigned char>(data[at + 28]) | static_cast<unsigned char>(data[at + 29]) << 8;
        if (data.mid(at + 46, nameLength) == name)
            return at;
    }
    // Callers have to check for this before they patch at an offset from it.
    return -1;
}

} // namespace

TEST_F(ZipperTest, DeclaredStoredSizeIsCheckedBeforeAnythingIsRead)
{
    const QString pw = randomPassword();
    const QByteArray aes = sevenZipAes(pw);
    // With -0 the entries are stored uncompressed, so this archive is over 60000 bytes long and a
    // declared 30000 still lies within it.
    const QByteArray plain = archive("zip", {"-q", "-0", "plain0.zip", "a.bin", "dir/b.bin"}, "plain0.zip");
    Zipper::Limits small; // a.bin (10000 bytes) is within it, b.bin is not reached
    small.maxEntrySize = 20000;
    struct Case
    {
        const char* label;
        QByteArray archive;
        QString password;
        std::uint32_t storedSize;
        Zipper::Limits limits;
        const char* reason;
    };
    // 0xFFFFFFF0 stays below 0xFFFFFFFF, which in a ZIP size field means that the real size is in
    // a ZIP64 record.
    const Case cases[] = {
        // A protected entry is read raw by its stored size: 2 GB must not be reserved for it.
        {"aes, huge", aes, pw, 0x7FFFFF00u, {}, "exceeds the archive"},
        {"aes, just past the end", aes, pw, static_cast<std::uint32_t>(aes.size() + 1), {}, "exceeds the archive"},
        {"plain, huge", plain, QString(), 0xFFFFFFF0u, {}, "exceeds the archive"},
        // Within the archive but more than an entry within the cap could take stored.
        {"plain, over the cap", plain, QString(), 30000, small, "30000 bytes stored"},
    };
    for (const Case& c : cases) {
        QByteArray patched = c.archive;
        const qsizetype at = centralRecord(patched, "a.bin");
        ASSERT_GE(at, 0) << c.label;
        // Offset 20 of a central record holds the compressed size. The local header keeps the true
        // one, so the refusal has to come from the directory's figure.
        putLe(patched, at + 20, c.storedSize, 4);
        try {
            Zipper::unPack(patched, c.password, false, c.limits);
            ADD_FAILURE() << c.label << ": accepted";
        } catch (const ZipperError& e) {
            // Checks the reason as well, since a patched archive could also be refused later, for
            // instance while it is being read.
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << c.label << ": " << e.what();
        }
    }
}

TEST_F(ZipperTest, UnknownEncryptionMethodIsRefused)
{
    // An entry flagged as encrypted (bit 0) with strong encryption (bit 6) but without the
    // record naming the method: libzip lists it with a method it cannot decipher.
    QByteArray data = archive("zip", {"-q", "-0", "strong.zip", "a.bin"}, "strong.zip");
    const qsizetype at = centralRecord(data, "a.bin");
    ASSERT_GE(at, 0);
    // Offset 8 is the flag field, after the signature and two version fields. All 16 bits are
    // replaced, so flags set by the tool are lost; the local header keeps its own.
    putLe(data, at + 8, 0x0041, 2);
    try {
        Zipper::unPack(data, "pw", false);
        FAIL() << "accepted";
    } catch (const ZipperError& e) {
        EXPECT_NE(std::string(e.what()).find("encryption method that is not supported"), std::string::npos) << e.what();
    }
}
