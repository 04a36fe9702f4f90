// The German texts speak to the technician in one form, "Sie": no text of the German bundle
// and no German view uses the familiar "du" or its forms.
#include "core/helpers/MessageBundle.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextDocumentFragment>
#include <QXmlStreamReader>

namespace {

using gantrel::core::helpers::MessageBundle;

const QString kSourceRoot = QStringLiteral(GANTREL_TEST_SOURCE_DIR "/../src");

// The familiar forms as whole words, in any letter case.
QStringList familiarWords(const QString& text)
{
    // The trailing \b makes the alternation order irrelevant: on "deinen" the shorter "dein" and
    // "deine" match first but fail at the boundary, so the engine goes on to the whole word.
    static const QRegularExpression familiar(QStringLiteral("\\b(du|dich|dir|dein|deine|deinen|deinem|deiner|deines)\\b"),
                                             QRegularExpression::CaseInsensitiveOption);
    QStringList out;
    for (auto it = familiar.globalMatch(text); it.hasNext();)
        out << it.next().captured(1);
    return out;
}

TEST(GermanFormOfAddressTest, TheWordListFindsTheFamiliarFormsOnly)
{
    // The third text counts "Du", "dein", "dir" and "deines", which gives 4. In the last one
    // "Deinstallation" starts with "dein" but has no word boundary after it, so it counts 0.
    const struct
    {
        const char* text;
        int found;
    } cases[] = {{"Bist du sicher?", 1},
                 {"Verbinde deinen Computer mit dem Internet", 1},
                 {"Du brauchst dein Bike und dir hilft deines Händlers Rat", 4},
                 {"Sind Sie sicher, dass Sie Ihren Akku laden?", 0},
                 {"Dauer, Durchmesser, Direktantrieb, Deinstallation", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(familiarWords(QString::fromUtf8(c.text)).size(), c.found) << c.text;
}

TEST(GermanFormOfAddressTest, TheGermanBundleSaysSie)
{
    const auto bundle = MessageBundle::fromFile(kSourceRoot + QStringLiteral("/core/assets/Bundles_de.properties"),
                                                QStringLiteral("de"));
    ASSERT_TRUE(bundle);
    // Without this minimum a nearly empty bundle would pass, because the loop below would find
    // nothing to object to.
    ASSERT_GT(bundle->size(), 500);
    // Hits are gathered and reported together, so one run names every key that needs rewording.
    QStringList found;
    for (const QString& key : bundle->keys())
        if (const QStringList words = familiarWords(bundle->get(key).value_or(QString())); !words.isEmpty())
            found << key + QStringLiteral(": ") + words.join(QLatin1Char(' '));
    EXPECT_TRUE(found.isEmpty()) << found.join(QLatin1Char('\n')).toStdString();
}

TEST(GermanFormOfAddressTest, TheGermanViewsSaySie)
{
    QStringList found;
    int views = 0;
    QDirIterator it(kSourceRoot, {QStringLiteral("*_de.ui")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        ++views;
        // The texts the view shows, rich text read as the plain text it displays.
        QXmlStreamReader xml(&file);
        while (!xml.atEnd()) {
            // readNext() has to run first, as it moves the reader on; the name is looked at only
            // for start elements.
            if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != QLatin1String("string"))
                continue;
            // This reads up to the closing tag, so the loop carries on behind the element.
            const QString text = xml.readElementText();
            // Markup has to go before the search: an attribute such as dir="ltr" would otherwise
            // count as the familiar word "dir".
            const QString shown = Qt::mightBeRichText(text) ? QTextDocumentFragment::fromHtml(text).toPlainText() : text;
            if (const QStringList words = familiarWords(shown); !words.isEmpty())
                found << QFileInfo(path).fileName() + QStringLiteral(": ") + words.join(QLatin1Char(' '));
        }
    }
    // Guards against a scan that matches no files, which would leave the list empty and pass.
    EXPECT_GE(views, 5) << "the German guides and help views are read";
    EXPECT_TRUE(found.isEmpty()) << found.join(QLatin1Char('\n')).toStdString();
}

} // namespace
