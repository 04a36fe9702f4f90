#include "kovanta/KovantaError.h"
#include "kovanta/KovantaKeys.h"
#include "support/kovanta/KovantaTestKeys.h"
#include "utility/Secrets.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <array>
#include <memory>
#include <cstdint>
#include <vector>

using gantrel::kovanta::KeysUnavailableError;
using gantrel::kovanta::KovantaKeys;
using gantrel::test::KovantaTestKeys;
using gantrel::utility::Secrets;

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes fromHex(const char *hex)
{
    const QByteArray b = QByteArray::fromHex(hex);
    return {b.begin(), b.end()};
}

template <std::size_t N>
std::array<std::uint8_t, N> arrayFromHex(const char *hex)
{
    const Bytes b = fromHex(hex);
    std::array<std::uint8_t, N> out{};
    std::copy(b.begin(), b.end(), out.begin());
    return out;
}

// NIST SP 800-38A, F.2.1 / F.2.2 CBC-AES128.
const char *const NistKey = "2b7e151628aed2a6abf7158809cf4f3c";
const char *const NistIv = "000102030405060708090a0b0c0d0e0f";
const char *const NistPlain = "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
                              "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710";
const char *const NistCipher = "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"
                               "73bed6b8e3c1743b7116e69e222295163ff1caa1681fac09120eca307586e1a7";

class KovantaKeysTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        Secrets::setFilePathForTesting(Secrets::defaultFilePath());
        KovantaKeys::resetForTesting();
    }

    void useDeployment(const QByteArray &text)
    {
        ASSERT_TRUE(m_dir.isValid());
        const QString path = m_dir.filePath(QStringLiteral("deployment-%1.properties").arg(++m_files));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        f.close();
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0600), 0);
        Secrets::setFilePathForTesting(path);
        KovantaKeys::resetForTesting();
    }

    QTemporaryDir m_dir;
    int m_files = 0;
};

TEST_F(KovantaKeysTest, CipherMatchesTheNistVectorsFrameByFrame)
{
    const KovantaKeys::AesCrypt crypt(arrayFromHex<16>(NistKey), arrayFromHex<16>(NistIv));
    const Bytes plain = fromHex(NistPlain);
    const Bytes expected = fromHex(NistCipher);
    // Twice: the chaining starts afresh with every call, whatever came before.
    for (int round = 0; round < 2; ++round) {
        Bytes out(plain.size());
        ASSERT_TRUE(crypt.encrypt(plain, out));
        EXPECT_EQ(out, expected);
        Bytes back(plain.size());
        ASSERT_TRUE(crypt.decrypt(expected, back));
        EXPECT_EQ(back, plain);
    }
    // The first block alone is the first block of the chain.
    Bytes first(16);
    ASSERT_TRUE(crypt.encrypt(std::span(plain).first(16), first));
    EXPECT_EQ(first, Bytes(expected.begin(), expected.begin() + 16));
}

TEST_F(KovantaKeysTest, RefusesWhatItCannotCipherInsteadOfHandingBackTheInput)
{
    const KovantaTestKeys material;
    const KovantaKeys keys(material.material());
    struct Case
    {
        int slot;
        std::size_t length;
        bool accepted;
    };
    const Case cases[] = {{3, 16, true},  {16, 64, true},  {0, 32, true},  {3, 0, false},
                          {3, 8, false},  {3, 15, false},  {3, 17, false}, {-1, 16, false},
                          {8, 16, false}, {15, 16, false}, {17, 16, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "slot " << c.slot << ", " << c.length << " bytes");
        const Bytes in(c.length, 0x5A);
        Bytes out(c.length);
        EXPECT_EQ(keys.encrypt(c.slot, in, out), c.accepted);
        EXPECT_EQ(keys.decrypt(c.slot, in, out), c.accepted);
    }
    // Output room that differs from the input is refused too.
    Bytes small(15);
    EXPECT_FALSE(keys.encrypt(3, Bytes(16, 1), small));
}

TEST_F(KovantaKeysTest, MaterialMustFillExactlyTheKeyedSlots)
{
    const KovantaTestKeys good;
    // Every keyed slot but L16.
    KovantaKeys::Material lacking = good.material();
    lacking.keys[16] = std::nullopt;
    EXPECT_THROW((void)std::make_unique<KovantaKeys>(lacking), std::invalid_argument);
    // Every keyed slot and L9 too.
    KovantaKeys::Material extra = good.material();
    extra.keys[9] = KovantaKeys::Key{};
    EXPECT_THROW((void)std::make_unique<KovantaKeys>(extra), std::invalid_argument);
    EXPECT_NO_THROW((void)std::make_unique<KovantaKeys>(good.material()));
}

TEST_F(KovantaKeysTest, StoreComesFromTheDeploymentSecretsAndFailsClosedWithoutThem)
{
    const KovantaTestKeys material;
    useDeployment(material.deploymentText());
    const auto keys = KovantaKeys::getInstance();
    ASSERT_TRUE(keys);
    EXPECT_EQ(keys->fixedChallenge(), material.material().fixedChallenge);
    // The store enciphers as a cipher of the same key and IV does.
    const KovantaKeys::AesCrypt reference(*material.material().keys[5], material.material().iv);
    const Bytes in(32, 0xA5);
    Bytes viaStore(32), viaReference(32);
    ASSERT_TRUE(keys->encrypt(5, in, viaStore));
    ASSERT_TRUE(reference.encrypt(in, viaReference));
    EXPECT_EQ(viaStore, viaReference);

    // Each value missing, or not its length of hexadecimal text: no store at all.
    const QByteArray full = material.deploymentText();
    const QList<QByteArray> lines = full.split('\n');
    for (qsizetype drop = 0; drop < lines.size() - 1; ++drop) {
        QByteArray text;
        for (qsizetype i = 0; i < lines.size(); ++i)
            if (i != drop)
                text += lines[i] + '\n';
        SCOPED_TRACE(lines[drop].left(lines[drop].indexOf('=')).toStdString());
        useDeployment(text);
        EXPECT_EQ(KovantaKeys::find(), nullptr);
        try {
            (void)KovantaKeys::getInstance();
            ADD_FAILURE() << "a store without every value";
        } catch (const KeysUnavailableError &e) {
            EXPECT_STREQ(e.what(), "Keys Not Initialized");
        }
    }
    QByteArray shortKey = full;
    shortKey.replace(material.keyHex(2).toLatin1(), material.keyHex(2).left(30).toLatin1());
    useDeployment(shortKey);
    EXPECT_EQ(KovantaKeys::find(), nullptr);
    QByteArray notHex = full;
    notHex.replace(material.ivHex().toLatin1(), "zz" + material.ivHex().mid(2).toLatin1());
    useDeployment(notHex);
    EXPECT_EQ(KovantaKeys::find(), nullptr);
}

} // namespace
