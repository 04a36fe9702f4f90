#include "core/process/quorra/FWUpdate/UpdaterFixture.h"
#include "support/utility/ZipBomb.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace gantrel::core::process::FWUpdate::test {
namespace {

class QorFWUpdaterIntakeTest : public UpdaterFixture
{
protected:
    // Runs the bundle check alone (a selective start of no module) and gives the stored codes.
    std::vector<QString> checkOnly(QorFWUpdater::Bundle bundle, std::vector<State>* states = nullptr)
    {
        auto updater = makeUpdater();
        auto caller = std::make_shared<RecordingCaller>();
        EXPECT_TRUE(updater->start(caller, bundle, false, false, false, false, false, true, false));
        EXPECT_TRUE(waitIdle(*updater));
        if (states)
            *states = caller->states();
        return errorCodes(*updater);
    }
};

TEST_F(QorFWUpdaterIntakeTest, DisplayPackageSplitsByLastExtension)
{
    using Map = std::map<QString, QByteArray>;
    struct Case
    {
        const char* name;
        BundleFactory::Entries entries;
        Map expected;
    };
    const std::vector<Case> cases{
        {"capital extensions",
         {{"app.DAT", "init"}, {"app.BIN", "image"}},
         {{"initPacket", "init"}, {"firmware", "image"}}},
        {"only the last extension counts",
         {{"a.dat.bin", "image"}, {"b.bin.dat", "init"}},
         {{"initPacket", "init"}, {"firmware", "image"}}},
        {"no init packet", {{"fw/app.bin", "image"}, {"manifest.json", "{}"}}, {{"firmware", "image"}}},
        {"only other entries", {{"manifest.json", "{}"}, {"readme.txt", "x"}}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QorFWUpdater::parseZipFile(BundleFactory::zip(c.entries)), c.expected) << c.name;
    EXPECT_TRUE(QorFWUpdater::parseZipFile("this is no zip archive").empty());
    EXPECT_TRUE(QorFWUpdater::parseZipFile({}).empty());
    EXPECT_TRUE(m_console->lines().isEmpty());
}

// A display package is bounded by what it holds (an init packet and an image of a few MiB):
// one that would unpack beyond its caps yields nothing, whatever its headers declare.
TEST_F(QorFWUpdaterIntakeTest, DisplayPackageBeyondItsCapsYieldsNothing)
{
    using gantrel::test::ZipBombEntry;
    constexpr std::uint64_t MiB = 1024 * 1024;
    const ZipBombEntry init{"app.dat", "init"};
    struct Case
    {
        const char* name;
        std::vector<ZipBombEntry> entries;
        std::size_t expected; // keys found
    };
    const std::vector<Case> cases{
        {"an image of 15 MiB", {init, {"app.bin", "image", 15 * MiB}}, 2},
        {"an image of 17 MiB", {init, {"app.bin", "image", 17 * MiB}}, 0},
        {"three entries of 15 MiB", {init, {"a.bin", {}, 15 * MiB}, {"b.bin", {}, 15 * MiB}, {"c.bin", {}, 15 * MiB}}, 0},
        {"an image of 17 MiB declared as 1 KiB", {init, {"app.bin", "image", 17 * MiB, 1024}}, 0},
        {"three entries of 15 MiB declared as 1 KiB",
         {init, {"a.bin", {}, 15 * MiB, 1024}, {"b.bin", {}, 15 * MiB, 1024}, {"c.bin", {}, 15 * MiB, 1024}},
         0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QorFWUpdater::parseZipFile(gantrel::test::zipBomb(c.entries)).size(), c.expected) << c.name;
    EXPECT_TRUE(m_console->lines().isEmpty());
}

TEST_F(QorFWUpdaterIntakeTest, FirmwareFileIsReadWholeOrEmpty)
{
    const QByteArray image = BundleFactory::randomBytes(5000);
    const QString path = m_dir.filePath(QStringLiteral("image.bin"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(image);
    f.close();
    EXPECT_EQ(QorFWUpdater::parseBinFile(path.toStdString()), image);
    EXPECT_TRUE(QorFWUpdater::parseBinFile(m_dir.filePath(QStringLiteral("absent.bin")).toStdString()).isEmpty());
    EXPECT_TRUE(QorFWUpdater::parseBinFile(m_dir.path().toStdString()).isEmpty());
}

TEST_F(QorFWUpdaterIntakeTest, BundleCheckRefusesFormatVersionsOutsideOneToSeven)
{
    const std::pair<const char*, std::vector<QString>> cases[] = {
        {"1.0", {}}, {"7.0", {}}, {"1", {}}, {"0.9", {"310014"}}, {"7.5", {"310014"}},
    };
    for (const auto& [version, expected] : cases) {
        const auto bundle = std::make_shared<const quorra::FirmwareBundle>(bundleFile(version));
        EXPECT_EQ(checkOnly(bundle), expected) << version;
    }
}

TEST_F(QorFWUpdaterIntakeTest, BundleCheckRefusesMissingDamagedAndUndownloadableBundles)
{
    std::vector<State> states;
    EXPECT_EQ(checkOnly(nullptr), std::vector<QString>{"310013"});
    EXPECT_EQ(checkOnly(std::make_shared<const quorra::FirmwareBundle>(QByteArray("garbage"))),
              std::vector<QString>{"310014"});
    // A manifest without a download address: one stored error, no download attempted.
    const auto manifest = std::make_shared<const quorra::FirmwareBundle>(
        std::optional<QJsonObject>(QJsonDocument::fromJson(indexText("1")).object()), QString());
    ASSERT_TRUE(manifest->isOnlyManifest());
    EXPECT_EQ(checkOnly(manifest, &states), std::vector<QString>{"310013"});
    EXPECT_EQ(std::count(states.begin(), states.end(), State::DOWNLOADING_BUNDLE), 0);
    EXPECT_EQ(states.back(), State::IDLE);
    EXPECT_EQ(std::count(states.begin(), states.end(), State::FINISHED), 0);
}

} // namespace
} // namespace gantrel::core::process::FWUpdate::test
