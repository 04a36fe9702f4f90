// Every text key the program looks up exists in each shipped language: the keys of the views
// (%key texts in .ui files), the keys written as literals in the sources, the lower-cased
// preset names the profiles look up, and every key of the English bundle.
#include "core/helpers/MessageBundle.h"
#include "core/helpers/riding_behaviour/brenna/CustomizationProfile.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

namespace {

using gantrel::core::helpers::BundlePtr;
using gantrel::core::helpers::MessageBundle;

const QString kSourceRoot = QStringLiteral(GANTREL_TEST_SOURCE_DIR "/../src");

BundlePtr bundleFor(const char* language)
{
    return MessageBundle::fromFile(kSourceRoot
                                   + QStringLiteral("/core/assets/Bundles_%1.properties").arg(QLatin1String(language)));
}

// Matches of the first capture group of `pattern` in every file under src/ with one of `suffixes`.
QSet<QString> keysInSources(const QStringList& suffixes, const QRegularExpression& pattern)
{
    QSet<QString> out;
    QDirIterator it(kSourceRoot, suffixes, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(file.readAll());
        for (auto m = pattern.globalMatch(text); m.hasNext();)
            out.insert(m.next().captured(1));
    }
    return out;
}

TEST(BundleKeysTest, EveryKeyTheProgramUsesExistsInEachLanguage)
{
    const BundlePtr english = bundleFor("en");
    ASSERT_NE(english, nullptr);

    QSet<QString> used = keysInSources({QStringLiteral("*.ui")},
                                       QRegularExpression(QStringLiteral(">%([A-Za-z][A-Za-z0-9_.\\-]*)<")));
    ASSERT_GT(used.size(), 100); // the scan found the views

    // Literals shaped like keys whose first segment is one the bundles use ("qor_config.title").
    QSet<QString> prefixes;
    for (const QString& key : english->keys())
        if (key.contains(QLatin1Char('.')))
            prefixes.insert(key.section(QLatin1Char('.'), 0, 0));
    const QSet<QString> literals =
        keysInSources({QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                      QRegularExpression(QStringLiteral("\"([A-Za-z_][A-Za-z0-9_]*(?:\\.[A-Za-z0-9_\\-]+)+)\"")));
    // A literal ending in "_" is the prefix of keys completed by a number, not a key.
    for (const QString& literal : literals)
        if (prefixes.contains(literal.section(QLatin1Char('.'), 0, 0)) && !literal.endsWith(QLatin1Char('_')))
            used.insert(literal);

    // The preset a profile starts from shows its name through the bundle.
    using gantrel::core::helpers::riding_behaviour::CustomizationProfile;
    ASSERT_TRUE(CustomizationProfile::MODERATE().getName().has_value());
    used.insert(CustomizationProfile::MODERATE().getName()->toLower());

    for (const QString& key : english->keys())
        used.insert(key);

    for (const char* language : {"en", "de", "zh"}) {
        const BundlePtr bundle = bundleFor(language);
        ASSERT_NE(bundle, nullptr) << language;
        for (const QString& key : used)
            EXPECT_TRUE(bundle->contains(key)) << language << ": " << key.toStdString();
    }
}

} // namespace
