#include "quorra/FirmwareBundle.h"
#include "quorra/FirmwareResourceError.h"
#include "quorra/QuorraError.h"
#include "utility/OutputConsole.h"
#include "utility/Secrets.h"

#include "support/quorra/BundleFactory.h"
#include "support/quorra/CapturingConsole.h"
#include "support/utility/ZipBomb.h"
#include "support/utility/ZipCapCases.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QResource>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <functional>

using gantrel::quorra::FirmwareArticle;
using gantrel::quorra::FirmwareBundle;
using gantrel::quorra::FirmwareResourceError;
using gantrel::quorra::FirmwareType;
using gantrel::quorra::InvalidArgumentError;
using gantrel::quorra::ModuleType;
using gantrel::test::quorra::BundleFactory;
using gantrel::test::quorra::BundleKeyMaterial;
using gantrel::test::quorra::CapturingConsole;
using gantrel::utility::Secrets;

namespace {

// Packed versions in the motor and hub scheme: major << 24 | minor << 16 | flags << 8 | commits.
constexpr std::int64_t V2_6 = 0x02068000;
constexpr std::int64_t V0_9 = 0x00098000;
constexpr std::int64_t V1_9 = 0x01098000;
constexpr std::int64_t TS2_8_0 = 0x02080000; // three-part scheme

// An index entry as its JSON object text.
QByteArray entry(const QString &file, const QString &hash, const QByteArray &fwType, std::int64_t version)
{
    return "{\"file_name\":\"" + file.toUtf8() + "\",\"sha1_hash\":\"" + hash.toUtf8() + "\",\"fw-type\":" + fwType
           + ",\"version\":" + QByteArray::number(version) + "}";
}

QByteArray index(const QByteArray &formatVersion, const QByteArray &name, const QList<QByteArray> &entries)
{
    return "{\"version\":" + formatVersion + ",\"content\":{\"version\":" + name + ",\"entries\":[" + entries.join(',')
           + "]}}";
}

class FirmwareBundleTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_material = new BundleKeyMaterial(BundleFactory::generateKeyMaterial());
        s_other = new BundleKeyMaterial(BundleFactory::generateKeyMaterial());
    }
    static void TearDownTestSuite()
    {
        delete s_material;
        delete s_other;
    }

    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        gantrel::utility::OutputConsole::resetForTesting();
        gantrel::utility::OutputConsole::init(m_console);
        useDeployment(BundleFactory::deploymentText(*s_material));
        m_app = BundleFactory::randomBytes(3000);
        m_bl = BundleFactory::randomBytes(700);
        m_updater = BundleFactory::randomBytes(500);
        m_ts = BundleFactory::randomBytes(1200);
    }
    void TearDown() override
    {
        Secrets::setFilePathForTesting(Secrets::defaultFilePath());
        gantrel::utility::OutputConsole::resetForTesting();
    }

    void useDeployment(const QByteArray &text)
    {
        const QString path = m_dir.filePath(QStringLiteral("deployment-%1.properties").arg(++m_files));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        f.close();
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0600), 0);
        Secrets::setFilePathForTesting(path);
    }

    // The archive entries of a complete bundle "017": a G4 motor with all three images and a torque
    // sensor application, listed by the index under the given name.
    BundleFactory::Entries completeEntries(const QString &indexName = QStringLiteral("index.json")) const
    {
        const QByteArray idx = index("1", "\"017\"",
                                     {entry("motor/app.bin", BundleFactory::sha1Hex(m_app), "212002", V2_6),
                                      entry("motor/bl.bin", BundleFactory::sha1Hex(m_bl), "\"212001\"", V0_9),
                                      entry("motor/blu.bin", BundleFactory::sha1Hex(m_updater), "212005", V0_9),
                                      entry("ts.bin", BundleFactory::sha1Hex(m_ts), "222002", TS2_8_0)});
        return {{indexName, idx},
                {QStringLiteral("motor/app.bin"), m_app},
                {QStringLiteral("motor/bl.bin"), m_bl},
                {QStringLiteral("motor/blu.bin"), m_updater},
                {QStringLiteral("ts.bin"), m_ts},
                {QStringLiteral("readme.txt"), QByteArray("not named by the index")}};
    }

    QByteArray bundleBytes(const BundleFactory::Entries &entries) const
    {
        return BundleFactory::encrypt(BundleFactory::zip(entries), *s_material);
    }

    std::filesystem::path writeFile(const QString &name, const QByteArray &content)
    {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return path.toStdString();
    }

    FirmwareBundle manifest(const QByteArray &text)
    {
        return FirmwareBundle(writeFile(QStringLiteral("manifest.json"), text), QStringLiteral("/bundles/x.bundle"));
    }

    static BundleKeyMaterial *s_material;
    static BundleKeyMaterial *s_other;
    QTemporaryDir m_dir;
    int m_files = 0;
    std::shared_ptr<CapturingConsole> m_console = std::make_shared<CapturingConsole>();
    QByteArray m_app, m_bl, m_updater, m_ts;
};

BundleKeyMaterial *FirmwareBundleTest::s_material = nullptr;
BundleKeyMaterial *FirmwareBundleTest::s_other = nullptr;

TEST_F(FirmwareBundleTest, ValidBundleHandsOutItsImagesByteForByte)
{
    const QByteArray bytes = bundleBytes(completeEntries());
    const FirmwareBundle fromBytes(bytes);
    const FirmwareBundle fromFile(writeFile(QStringLiteral("Qor_017.bundle"), bytes));
    for (const FirmwareBundle *bundle : {&fromBytes, &fromFile}) {
        ASSERT_TRUE(bundle->isValid());
        EXPECT_EQ(bundle->getName(), QStringLiteral("017"));
        EXPECT_FALSE(bundle->isOnlyManifest());
        EXPECT_FALSE(bundle->isNotCompatible());
        EXPECT_FALSE(bundle->isForbidden());
        EXPECT_FALSE(bundle->getFwDownloadPath().has_value());
        EXPECT_EQ(bundle->getModuleFirmwares().size(), 2u);

        const auto *motor = bundle->getModuleFirmware(ModuleType::MOTOR_G4);
        ASSERT_NE(motor, nullptr);
        ASSERT_TRUE(motor->getAppEntry() && motor->getBlEntry() && motor->getBlUpdaterEntry());
        EXPECT_EQ(motor->getAppEntry()->getImage(), m_app);
        EXPECT_EQ(motor->getBlEntry()->getImage(), m_bl);
        EXPECT_EQ(motor->getBlUpdaterEntry()->getImage(), m_updater);
        EXPECT_EQ(motor->getAppEntry()->getFirmwareArticle(), FirmwareArticle::MOTOR_G4_APP);
        EXPECT_EQ(motor->getAppEntry()->getVersionString(), QStringLiteral("2.6"));
        EXPECT_EQ(motor->getAppEntry()->getFileName(), QStringLiteral("motor/app.bin"));
        EXPECT_EQ(motor->getAppEntry()->getSha1Hash(), BundleFactory::sha1Hex(m_app));

        const auto *ts = bundle->getFirmware(ModuleType::TORQUE_SENSOR, FirmwareType::APP);
        ASSERT_NE(ts, nullptr);
        EXPECT_EQ(ts->getImage(), m_ts);
        EXPECT_EQ(ts->getVersionString(), QStringLiteral("2.8.0"));

        EXPECT_EQ(bundle->getFirmware(ModuleType::MOTOR_G4, FirmwareType::TEST), &*motor->getAppEntry());
        EXPECT_EQ(bundle->getFirmware(ModuleType::MOTOR_G4, FirmwareType::BOOTLOADER_UPDATER),
                  &*motor->getBlUpdaterEntry());
        EXPECT_EQ(bundle->getFirmware(std::nullopt, FirmwareType::APP), nullptr);
        EXPECT_EQ(bundle->getFirmware(ModuleType::VESSA480_P, FirmwareType::APP), nullptr);
    }
    // The key material never reaches the console.
    for (const QString &line : m_console->lines())
        for (const QByteArray &secret :
             {s_material->bundleKey, s_material->bundleIv, s_material->salt, s_material->password.toLatin1()})
            EXPECT_FALSE(line.contains(QString::fromLatin1(secret))) << line.toStdString();
}

TEST_F(FirmwareBundleTest, IndexIsFoundByAnyNameContainingDotJson)
{
    for (const QString &name : {QStringLiteral("INDEX.JSON"), QStringLiteral("meta/index.json.bak")}) {
        const FirmwareBundle bundle(bundleBytes(completeEntries(name)));
        EXPECT_TRUE(bundle.isValid()) << name.toStdString();
    }
    const FirmwareBundle noIndex(bundleBytes(completeEntries(QStringLiteral("index.jsn"))));
    EXPECT_FALSE(noIndex.isValid());
    EXPECT_FALSE(noIndex.getName().has_value());
}

// Every broken source gives an empty, invalid bundle without raising.
TEST_F(FirmwareBundleTest, BrokenBundlesLoadAsInvalid)
{
    const QByteArray zip = BundleFactory::zip(completeEntries());
    BundleFactory::Entries missingFile = completeEntries();
    missingFile.erase(missingFile.begin() + 2); // motor/bl.bin
    const std::pair<const char *, QByteArray> cases[] = {
        {"enciphered under another key", BundleFactory::encrypt(zip, *s_other)},
        {"no bundle at all", BundleFactory::randomBytes(4096)},
        {"empty file", QByteArray()},
        {"truncated ciphertext", BundleFactory::encrypt(zip, *s_material).left(zip.size() / 2)},
        {"truncated archive", BundleFactory::encrypt(zip.left(zip.size() - 40), *s_material)},
        {"index names a missing file", bundleBytes(missingFile)},
        {"index is no JSON", bundleBytes({{"index.json", "{\"version\":1,"}})},
        {"entry without version",
         bundleBytes({{"index.json", index("1", "\"1\"",
                                           {"{\"file_name\":\"a\",\"sha1_hash\":\""
                                            + BundleFactory::sha1Hex("x").toUtf8() + "\",\"fw-type\":212002}"})},
                      {"a", "x"}})},
        {"empty entries", bundleBytes({{"index.json", index("1", "\"1\"", {})}})},
    };
    for (const auto &[what, bytes] : cases) {
        const FirmwareBundle bundle(bytes);
        EXPECT_FALSE(bundle.isValid()) << what;
        EXPECT_TRUE(bundle.getModuleFirmwares().empty()) << what;
        EXPECT_FALSE(bundle.isForbidden()) << what;
    }
}

TEST_F(FirmwareBundleTest, BadEntriesAreSkippedAlone)
{
    const QByteArray other = BundleFactory::randomBytes(100);
    const QByteArray idx =
        index("1", "17",
              {entry("app.bin", BundleFactory::sha1Hex(m_app), "212002", V2_6),
               entry("app2.bin", BundleFactory::sha1Hex(other), "212002", V1_9),           // same article: wins
               entry("bl.bin", BundleFactory::sha1Hex(m_app), "212001", V0_9),             // hash of another file
               entry("ts.bin", BundleFactory::sha1Hex(m_ts).toUpper(), "222002", TS2_8_0), // upper-case hash
               entry("x.bin", BundleFactory::sha1Hex(m_updater), "999999", V0_9),          // unknown article
               "{\"file_name\":\"hub.bin\",\"fw-type\":232001,\"version\":1}"});           // no hash
    const FirmwareBundle bundle(bundleBytes({{"index.json", idx},
                                             {"app.bin", m_app},
                                             {"app2.bin", other},
                                             {"bl.bin", m_bl},
                                             {"ts.bin", m_ts},
                                             {"x.bin", m_updater},
                                             {"hub.bin", m_bl}}));
    ASSERT_TRUE(bundle.isValid());
    EXPECT_EQ(bundle.getName(), QStringLiteral("17"));
    ASSERT_EQ(bundle.getModuleFirmwares().size(), 1u);
    const auto *motor = bundle.getModuleFirmware(ModuleType::MOTOR_G4);
    ASSERT_NE(motor, nullptr);
    EXPECT_EQ(motor->getAppEntry()->getImage(), other);
    EXPECT_EQ(motor->getAppEntry()->getVersion(), V1_9);
    EXPECT_FALSE(motor->getBlEntry().has_value());
}

TEST_F(FirmwareBundleTest, MissingKeyMaterialFailsClosedWithOneMessage)
{
    const QByteArray bytes = bundleBytes(completeEntries());
    for (const QString &missing : {FirmwareBundle::SALT, FirmwareBundle::PASSWORD, FirmwareBundle::KEY_CONSTANT}) {
        useDeployment(BundleFactory::deploymentText(*s_material, missing));
        m_console->clear();
        const FirmwareBundle bundle(bytes);
        EXPECT_FALSE(bundle.isValid()) << missing.toStdString();
        const QStringList lines = m_console->lines();
        ASSERT_EQ(lines.size(), 1) << missing.toStdString();
        EXPECT_TRUE(lines[0].startsWith(QStringLiteral("E Firmware bundle files cannot be opened")))
            << lines[0].toStdString();
        EXPECT_TRUE(lines[0].contains(missing)) << lines[0].toStdString();
    }
    // A salt that does not fit the key constant is refused the same way.
    BundleKeyMaterial wrongSalt = *s_material;
    wrongSalt.salt = BundleFactory::randomText(67);
    useDeployment(BundleFactory::deploymentText(wrongSalt));
    m_console->clear();
    EXPECT_FALSE(FirmwareBundle(bytes).isValid());
    ASSERT_EQ(m_console->lines().size(), 1);
    EXPECT_TRUE(m_console->lines()[0].contains(FirmwareBundle::KEY_CONSTANT));
}

TEST_F(FirmwareBundleTest, OversizedArchiveIsRefused)
{
    BundleFactory::Entries entries = completeEntries();
    entries.emplace_back(QStringLiteral("padding.bin"), QByteArray(64 * 1024, '\0')); // compresses well
    const QByteArray bytes = bundleBytes(entries);
    EXPECT_TRUE(FirmwareBundle(bytes).isValid());

    FirmwareBundle::Limits tight;
    tight.archive.maxTotalSize = 32 * 1024;
    EXPECT_FALSE(FirmwareBundle(bytes, tight).isValid());
    FirmwareBundle::Limits smallFile;
    smallFile.maxFileSize = static_cast<std::uint64_t>(bytes.size()) - 1;
    EXPECT_FALSE(FirmwareBundle(bytes, smallFile).isValid());
    EXPECT_FALSE(FirmwareBundle(writeFile(QStringLiteral("big.bundle"), bytes), smallFile).isValid());
}

// The archive is bounded by what a bundle holds (images of a few MiB), not by what its headers
// declare: a bundle whose archive would unpack beyond the caps loads as invalid.
TEST_F(FirmwareBundleTest, ArchiveBeyondItsCapsIsRefused)
{
    using gantrel::test::ZipBombEntry;
    constexpr std::uint64_t MiB = 1024 * 1024;
    const auto bundleWith = [&](const std::vector<ZipBombEntry> &padding) {
        std::vector<ZipBombEntry> entries;
        for (const auto &[name, content] : completeEntries())
            entries.push_back({name, content});
        entries.insert(entries.end(), padding.begin(), padding.end());
        return FirmwareBundle(BundleFactory::encrypt(gantrel::test::zipBomb(entries), *s_material));
    };
    const auto fiveOf = [](std::uint64_t size, std::optional<std::uint32_t> declared) {
        std::vector<ZipBombEntry> padding;
        for (int i = 0; i < 5; ++i)
            padding.push_back({QStringLiteral("pad%1.bin").arg(i), {}, size, declared});
        return padding;
    };
    struct Case
    {
        const char *name;
        std::vector<ZipBombEntry> padding;
        bool valid;
    };
    const std::vector<Case> cases{
        {"an entry of 15 MiB", {{"pad.bin", {}, 15 * MiB}}, true},
        {"an entry of 17 MiB", {{"pad.bin", {}, 17 * MiB}}, false},
        {"five entries of 15 MiB", fiveOf(15 * MiB, std::nullopt), false},
        {"17 MiB declared as 1 KiB", {{"pad.bin", {}, 17 * MiB, 1024}}, false},
        {"five entries of 15 MiB declared as 1 KiB", fiveOf(15 * MiB, 1024), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(bundleWith(c.padding).isValid(), c.valid) << c.name;
}

// 256 entries, 16 MiB an entry and 64 MiB in all load; one entry or one byte more does not,
// whatever the headers declare.
TEST_F(FirmwareBundleTest, ArchiveExactlyAtItsCapsLoadsAndOneOverDoesNot)
{
    std::vector<gantrel::test::ZipBombEntry> needed;
    for (const auto &[name, content] : completeEntries())
        needed.push_back({name, content});
    // The caps a bundle is promised, stated here rather than read from the loader.
    constexpr gantrel::utility::ZipperLimits caps{16ull << 20, 64ull << 20, 256};
    for (const auto &c : gantrel::test::zipCapCases(caps, needed)) {
        SCOPED_TRACE(c.name);
        const FirmwareBundle bundle(BundleFactory::encrypt(gantrel::test::zipBomb(c.entries), *s_material));
        ASSERT_EQ(bundle.isValid(), c.accepted);
        if (c.accepted) {
            const auto *app = bundle.getFirmware(ModuleType::MOTOR_G4, FirmwareType::APP);
            ASSERT_NE(app, nullptr);
            EXPECT_EQ(app->getImage(), m_app);
        }
    }
}

// An image listed for one module type is handed out for that type only: asking for any other
// type, a sibling of the same role included, gives nothing.
TEST_F(FirmwareBundleTest, ImagesAreHandedOutForTheirOwnModuleTypeOnly)
{
    const QByteArray f4App = BundleFactory::randomBytes(900), f4Bl = BundleFactory::randomBytes(800),
                     f4Updater = BundleFactory::randomBytes(700), battery = BundleFactory::randomBytes(600),
                     hub = BundleFactory::randomBytes(500);
    const QByteArray idx = index("1", "\"018\"",
                                 {entry("f4/app.bin", BundleFactory::sha1Hex(f4App), "212004", V2_6),
                                  entry("f4/bl.bin", BundleFactory::sha1Hex(f4Bl), "212003", V0_9),
                                  entry("f4/blu.bin", BundleFactory::sha1Hex(f4Updater), "212006", V1_9),
                                  entry("battery.bin", BundleFactory::sha1Hex(battery), "252004", V2_6),
                                  entry("hub.bin", BundleFactory::sha1Hex(hub), "232002", V2_6)});
    const FirmwareBundle bundle(bundleBytes({{QStringLiteral("index.json"), idx},
                                             {QStringLiteral("f4/app.bin"), f4App},
                                             {QStringLiteral("f4/bl.bin"), f4Bl},
                                             {QStringLiteral("f4/blu.bin"), f4Updater},
                                             {QStringLiteral("battery.bin"), battery},
                                             {QStringLiteral("hub.bin"), hub}}));
    ASSERT_TRUE(bundle.isValid());
    using Images = std::map<FirmwareType, QByteArray>;
    const std::map<ModuleType, Images> held{
        {ModuleType::MOTOR_F4,
         {{FirmwareType::APP, f4App}, {FirmwareType::BOOTLOADER, f4Bl}, {FirmwareType::BOOTLOADER_UPDATER, f4Updater}}},
        {ModuleType::VESSA480_C, {{FirmwareType::APP, battery}}},
        {ModuleType::GLIMRA_HUB, {{FirmwareType::APP, hub}}},
    };
    for (const auto &row : gantrel::quorra::ModuleTypes::table()) {
        const auto found = held.find(row.value);
        EXPECT_EQ(bundle.getModuleFirmware(row.value) != nullptr, found != held.end()) << row.name;
        for (const FirmwareType type : {FirmwareType::APP, FirmwareType::BOOTLOADER, FirmwareType::BOOTLOADER_UPDATER}) {
            const auto *image = bundle.getFirmware(row.value, type);
            const bool expected = found != held.end() && found->second.count(type) > 0;
            ASSERT_EQ(image != nullptr, expected) << row.name << " " << static_cast<int>(type);
            if (expected) {
                EXPECT_EQ(image->getImage(), found->second.at(type)) << row.name << " " << static_cast<int>(type);
            }
        }
    }
}

// The three AES key sizes, each enciphered by openssl with the matching cipher.
TEST_F(FirmwareBundleTest, BundleKeyLengthSelectsTheAesVariant)
{
    const QByteArray zip = BundleFactory::zip(completeEntries());
    for (int length : {16, 24, 32}) {
        const FirmwareBundle::BundleKey key{BundleFactory::randomBytes(length), BundleFactory::randomBytes(16)};
        EXPECT_TRUE(FirmwareBundle(BundleFactory::encrypt(zip, key.key, key.iv), key).isValid()) << length;
    }
    EXPECT_FALSE(FirmwareBundle(zip, std::optional<FirmwareBundle::BundleKey>()).isValid());
}

TEST_F(FirmwareBundleTest, FormatVersionDecidesCompatibility)
{
    const QByteArray body = entry("a", "-", "212002", V2_6);
    const std::pair<QByteArray, bool> cases[] = {
        {"1", false},         {"1.0", false}, {"\"1.0\"", false}, {"7", false},
        {"\" 7.0 \"", false}, {"0.9", true},  {"7.5", true},      {"\"0\"", true},
    };
    for (const auto &[version, notCompatible] : cases) {
        const FirmwareBundle bundle = manifest(index(version, "\"9\"", {body}));
        EXPECT_TRUE(bundle.isValid()) << version.toStdString();
        EXPECT_EQ(bundle.isNotCompatible(), notCompatible) << version.toStdString();
    }
    for (const QByteArray &bad : {QByteArray("\"abc\""), QByteArray("true"), QByteArray("null")}) {
        const FirmwareBundle bundle = manifest(index(bad, "\"9\"", {body}));
        EXPECT_FALSE(bundle.isValid()) << bad.toStdString();
        EXPECT_FALSE(bundle.getName().has_value()) << bad.toStdString();
    }
}

// Numbers keep their JSON kind: a real where an integer belongs stops the loading.
TEST_F(FirmwareBundleTest, ManifestNumbersKeepIntegerAndRealApart)
{
    const std::pair<QByteArray, std::optional<FirmwareArticle>> cases[] = {
        {"{\"fw-type\":212002,\"version\":33980416}", FirmwareArticle::MOTOR_G4_APP},
        {"{\"fw-type\":\"212002\",\"version\":33980416}", FirmwareArticle::MOTOR_G4_APP},
        {"{\"fw-type\":4295179298,\"version\":33980416}", FirmwareArticle::MOTOR_G4_APP}, // low 32 bits
        {"{\"fw-type\":212002.0,\"version\":33980416}", std::nullopt},
        {"{\"fw-type\":212002,\"version\":33980416.0}", std::nullopt},
        {"{\"fw-type\":212002,\"version\":\"33980416\"}", std::nullopt},
        {"{\"fw-type\":\"21 2002\",\"version\":33980416}", std::nullopt},
        {"{\"version\":33980416}", std::nullopt},
    };
    for (const auto &[item, article] : cases) {
        const FirmwareBundle bundle = manifest(index("2", "\"9\"", {item}));
        EXPECT_EQ(bundle.isValid(), article.has_value()) << item.toStdString();
        if (article) {
            const auto *e = bundle.getFirmware(article->getModuleType(), article->getFirmwareType());
            ASSERT_NE(e, nullptr);
            EXPECT_EQ(e->getVersion(), 33980416);
            EXPECT_FALSE(e->getImage().has_value());
        }
    }
}

TEST_F(FirmwareBundleTest, ManifestsCarryVersionsAndTheDownloadPath)
{
    const QByteArray text =
        index("3", "\"230202-final\"",
              {entry("missing.bin", "not-checked", "212002", V2_6), entry("ts.bin", "", "222002", TS2_8_0)});
    const FirmwareBundle fromFile = manifest(text);
    const FirmwareBundle parsed(QJsonDocument::fromJson(text).object(), QStringLiteral("/bundles/x.bundle"));
    for (const FirmwareBundle *bundle : {&fromFile, &parsed}) {
        ASSERT_TRUE(bundle->isValid());
        EXPECT_TRUE(bundle->isOnlyManifest());
        EXPECT_EQ(bundle->getFwDownloadPath(), QStringLiteral("/bundles/x.bundle"));
        const auto *app = bundle->getFirmware(ModuleType::MOTOR_G4, FirmwareType::APP);
        ASSERT_NE(app, nullptr);
        EXPECT_EQ(app->getSha1Hash(), QStringLiteral("not-checked"));
        EXPECT_EQ(app->getFileName(), QStringLiteral("missing.bin"));
    }
    // Only the parsed-manifest constructor maps the legacy names.
    EXPECT_EQ(fromFile.getName(), QStringLiteral("230202-final"));
    EXPECT_EQ(parsed.getName(), QStringLiteral("005"));
    for (const auto &[legacy, name] : {std::pair{"220704", "002"}, {"220929", "003"}, {"017", "017"}}) {
        const QByteArray t = index("3", "\"" + QByteArray(legacy) + "\"", {entry("a", "", "212002", V2_6)});
        EXPECT_EQ(FirmwareBundle(QJsonDocument::fromJson(t).object(), QString()).getName(), QString::fromLatin1(name));
    }
    const FirmwareBundle none(std::optional<QJsonObject>(), QStringLiteral("/p"));
    EXPECT_FALSE(none.isValid());
    EXPECT_FALSE(none.getName().has_value());
    EXPECT_FALSE(manifest("{not json").isValid());
}

TEST_F(FirmwareBundleTest, ForbiddenMotorApplicationVersions)
{
    struct Case
    {
        const char *motorArticle;
        std::int64_t version;
        bool forbidden;
    };
    const Case cases[] = {
        {"212002", 0x01058000, false}, // 1.5
        {"212002", 0x01050100, false}, // 1.5-rc1
        {"212002", 0x01058003, true},  // 1.5-3
        {"212002", 0x0105C000, true},  // 1.5-dirty
        {"212002", 0x01068000, true},  // 1.6
        {"212004", 0x01078000, true},  // F4 1.7
        {"212002", 0x01088000, true},  // 1.8
        {"212002", 0x01080200, true},  // 1.8-rc2
        {"212002", 0x01088001, false}, // 1.8-1
        {"212004", 0x01098000, false}, // F4 1.9
        {"212001", 0x01068000, false}, // a bootloader does not count
    };
    for (const Case &c : cases) {
        const FirmwareBundle bundle = manifest(index("1", "\"9\"", {entry("a", "", c.motorArticle, c.version)}));
        EXPECT_EQ(bundle.isForbidden(), c.forbidden) << c.motorArticle << " " << std::hex << c.version;
    }
}

TEST_F(FirmwareBundleTest, ValidityDependsOnTheBootloaderPairOutsideTheDisplay)
{
    using Types = std::vector<FirmwareArticle>;
    auto bundleOf = [](const Types &articles) {
        std::map<ModuleType, std::map<FirmwareType, FirmwareBundle::FirmwareEntry>> byModule;
        for (FirmwareArticle a : articles)
            byModule[a.getModuleType()].insert_or_assign(a.getFirmwareType(),
                                                         FirmwareBundle::FirmwareEntry(a, 1, {}, {}, std::nullopt));
        FirmwareBundle::ModuleFirmwareMap map;
        for (const auto &[type, entries] : byModule)
            map.emplace(type, FirmwareBundle::ModuleFirmware(type, entries));
        return FirmwareBundle(QStringLiteral("x"), QDateTime::currentDateTime(), true, map);
    };
    const std::pair<Types, bool> cases[] = {
        {{}, false},
        {{FirmwareArticle::VESSA480_P_APP}, true},
        {{FirmwareArticle::MOTOR_G4_APP, FirmwareArticle::MOTOR_G4_BL}, false},
        {{FirmwareArticle::MOTOR_G4_BL_UPDATER}, false},
        {{FirmwareArticle::MOTOR_G4_BL, FirmwareArticle::MOTOR_G4_BL_UPDATER}, false},
        {{FirmwareArticle::MOTOR_G4_APP, FirmwareArticle::MOTOR_G4_BL, FirmwareArticle::MOTOR_G4_BL_UPDATER}, true},
        {{FirmwareArticle::HRTHUB_BL}, true},
        {{FirmwareArticle::HRTHUB_BL, FirmwareArticle::TS_BL}, false},
    };
    for (const auto &[articles, valid] : cases) {
        const FirmwareBundle bundle = bundleOf(articles);
        EXPECT_EQ(bundle.isValid(), valid) << articles.size();
        EXPECT_FALSE(bundle.isForbidden());
        EXPECT_FALSE(bundle.isNotCompatible());
    }
}

TEST_F(FirmwareBundleTest, OneImageBundle)
{
    const FirmwareBundle bundle(m_app, ModuleType::VESSA480_C, FirmwareType::APP, 0x03050011);
    EXPECT_EQ(bundle.getName(), QStringLiteral("UNKNOWN"));
    EXPECT_FALSE(bundle.isOnlyManifest());
    const auto *e = bundle.getFirmware(ModuleType::VESSA480_C, FirmwareType::APP);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->getFirmwareArticle(), FirmwareArticle::VESSA480_C_APP);
    EXPECT_EQ(e->getImage(), m_app);
    EXPECT_EQ(e->getFileName(), QString());
    EXPECT_EQ(e->getVersionString(), QStringLiteral("3.5.17"));
    EXPECT_THROW(FirmwareBundle(m_app, ModuleType::TORQUE_SENSOR, FirmwareType::BOOTLOADER_UPDATER, 1),
                 InvalidArgumentError);
    EXPECT_THROW(FirmwareBundle::FirmwareEntry(std::nullopt, 1, {}, {}, {}), InvalidArgumentError);
}

TEST_F(FirmwareBundleTest, BuiltInResources)
{
    try {
        FirmwareBundle::getFlashEraseFixFirmware(ModuleType::TORQUE_SENSOR);
        ADD_FAILURE() << "no error";
    } catch (const InvalidArgumentError &e) {
        EXPECT_STREQ(e.what(), "Module type not supported");
    }
    EXPECT_THROW(FirmwareBundle::getFlashEraseFixFirmware(ModuleType::MOTOR_G4), FirmwareResourceError);
    EXPECT_THROW(FirmwareBundle::getFixMotorBundle(), FirmwareResourceError);

    // With the resources present (compiled by rcc at test time).
    const QByteArray g4 = BundleFactory::randomBytes(256);
    const QByteArray f4 = BundleFactory::randomBytes(128);
    QDir(m_dir.path()).mkpath(QStringLiteral("res/quorra/fix"));
    QDir(m_dir.path()).mkpath(QStringLiteral("res/quorra/delete_flash_fix"));
    writeFile(QStringLiteral("res/quorra/delete_flash_fix/g4.bin"), g4);
    writeFile(QStringLiteral("res/quorra/delete_flash_fix/f4.bin"), f4);
    writeFile(QStringLiteral("res/quorra/fix/Qor_009.bundle"), bundleBytes(completeEntries()));
    writeFile(QStringLiteral("res/r.qrc"), "<RCC><qresource prefix=\"/\"><file>quorra/fix/Qor_009.bundle</file>"
                                           "<file>quorra/delete_flash_fix/g4.bin</file>"
                                           "<file>quorra/delete_flash_fix/f4.bin</file></qresource></RCC>");
    const QString rcc = m_dir.filePath(QStringLiteral("r.rcc"));
    BundleFactory::run(QStringLiteral("/usr/lib/qt6/libexec/rcc"),
                       {QStringLiteral("-binary"), QStringLiteral("r.qrc"), QStringLiteral("-o"), rcc}, QByteArray(),
                       m_dir.filePath(QStringLiteral("res")));
    ASSERT_TRUE(QResource::registerResource(rcc));
    EXPECT_EQ(FirmwareBundle::getFlashEraseFixFirmware(ModuleType::MOTOR_G4), g4);
    EXPECT_EQ(FirmwareBundle::getFlashEraseFixFirmware(ModuleType::MOTOR_F4), f4);
    const FirmwareBundle fix = FirmwareBundle::getFixMotorBundle();
    EXPECT_TRUE(fix.isValid());
    EXPECT_EQ(fix.getName(), QStringLiteral("017"));
    QResource::unregisterResource(rcc);
}

} // namespace
