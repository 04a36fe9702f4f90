// The kit's card and shadow frames on the pages' own layouts, and the icon font's name table.
#include "core/helpers/IconFont.h"
#include "core/helpers/Utilities.h"
#include "core/helpers/ui/BoxShadow.h"

#include <QFile>
#include <QHBoxLayout>
#include <QRegularExpression>
#include <QImage>
#include <QLabel>
#include <QRawFont>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

using gantrel::core::helpers::IconFont;
using gantrel::core::helpers::Utilities;
using gantrel::core::helpers::ui::BoxShadow;

TEST(ShadowAndIconKitTest, NewShadowStylesTheCardButNotTheControlsInside)
{
    QWidget card;
    card.resize(200, 100);
    auto* inner = new QLabel(&card);
    inner->setGeometry(50, 30, 40, 40);
    inner->setAutoFillBackground(true);
    QPalette red = inner->palette();
    red.setColor(QPalette::Window, Qt::red);
    inner->setPalette(red);
    Utilities::dropNewShadow(6.0, {&card});
    EXPECT_FALSE(card.objectName().isEmpty()); // named, so the sheet can select it
    EXPECT_TRUE(card.styleSheet().startsWith(QLatin1Char('#') + card.objectName() + QLatin1String(" {")));

    card.setGraphicsEffect(nullptr); // the look of the sheet alone
    card.show();
    const QImage picture = card.grab().toImage();
    EXPECT_EQ(QColor(picture.pixel(10, 50)), QColor(Qt::white)); // the card is white
    EXPECT_EQ(QColor(picture.pixel(70, 50)), QColor(Qt::red));   // the label keeps its own look

    QWidget named;
    named.setObjectName(QStringLiteral("bikeTile"));
    Utilities::dropNewShadow(6.0, {&named});
    EXPECT_EQ(named.objectName(), "bikeTile");
    EXPECT_TRUE(named.styleSheet().startsWith(QLatin1String("#bikeTile { background-color: white;")));
}

TEST(ShadowAndIconKitTest, DropShadowTakesThePlaceOfAControlInANestedLayout)
{
    QWidget parent;
    auto* top = new QVBoxLayout(&parent);
    auto* row = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("above")));
    top->addLayout(row);
    QLabel* cells[3];
    for (auto*& c : cells) {
        c = new QLabel(&parent);
        row->addWidget(c);
    }
    row->setStretch(1, 2);
    Utilities::dropShadow({cells[1]});
    auto* box = qobject_cast<BoxShadow*>(row->itemAt(1)->widget());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getContent(), cells[1]);
    EXPECT_EQ(row->stretch(1), 2);
    EXPECT_EQ(row->count(), 3);
    EXPECT_EQ(top->count(), 2);
}

TEST(ShadowAndIconKitTest, EveryNamedGlyphIsInTheFont)
{
    // Names the pages use, the outlined forms included.
    for (const char* name : {"PHOTO_CAMERA", "CAMERA", "STOP", "PLAY_ARROW", "LINK", "LINK_OFF", "LOCK_O",
                             "BATTERY_1_BAR_O", "POWER_O", "POWER_OFF_O", "REFRESH", "INFO_OUTLINE", "CANCEL", "UPLOAD",
                             "CLOUD_DOWNLOAD", "EAST", "RADIO_BUTTON_CHECKED", "QR_CODE_2", "DIRECTIONS_BIKE"})
        EXPECT_FALSE(IconFont::glyph(QLatin1String(name)).isEmpty()) << name;
    if (!IconFont::isAvailable())
        GTEST_SKIP() << "the icon font is not installed";
    const QRawFont font(
        QStringLiteral("/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf"), 24);
    ASSERT_TRUE(font.isValid());
    for (const QString& name : IconFont::names())
        EXPECT_TRUE(font.supportsCharacter(IconFont::glyph(name).at(0))) << name.toStdString();
}

TEST(ShadowAndIconKitTest, EveryNameHasTheCodePointTheFontPackageGivesIt)
{
    // The font package's own name table ("battery_1_bar": ebd9,) is the independent reference.
    QFile variables(QStringLiteral("/usr/share/fonts-material-design-icons-iconfont/scss/_variables.scss"));
    if (!variables.open(QIODevice::ReadOnly))
        GTEST_SKIP() << "the icon font's name table is not installed";
    const QString text = QString::fromUtf8(variables.readAll());
    const QRegularExpression row(QStringLiteral("\"([a-z0-9_]+)\":\\s*([0-9a-f]+),"));
    QHash<QString, QString> codes;
    for (auto it = row.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        codes.insert(m.captured(1).toUpper(), m.captured(2));
    }
    ASSERT_GT(codes.size(), 1000);
    for (const QString& name : IconFont::names()) {
        ASSERT_TRUE(codes.contains(name)) << name.toStdString();
        EXPECT_EQ(QString::number(IconFont::glyph(name).at(0).unicode(), 16), codes.value(name)) << name.toStdString();
    }
}

} // namespace
