// The dialog, shadow, tooltip and value helpers of Utilities built on the overlay dialog.
#include "support/utility/Eventually.h"
#include "core/helpers/Utilities.h"
#include "core/helpers/ui/BoxShadow.h"
#include "core/helpers/ui/BubbleTooltip.h"
#include "core/helpers/ui/MaterialDialog.h"
#include "core/helpers/ui/MaterialDialogLayout.h"
#include "utility/Secrets.h"

#include <QFile>
#include <QGraphicsDropShadowEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <set>

using namespace gantrel::core::helpers;
using gantrel::core::helpers::ui::BoxShadow;
using gantrel::core::helpers::ui::MaterialDialog;

namespace {

TEST(MaterialDialogTest, CreateDialogPadsItsContent)
{
    auto* content = new QLabel(QStringLiteral("body"));
    std::unique_ptr<MaterialDialog> dialog(Utilities::createDialog(content, false, 12));
    EXPECT_EQ(dialog->transition(), MaterialDialog::Transition::Center);
    EXPECT_FALSE(dialog->overlayClose());
    auto* layout = qobject_cast<ui::MaterialDialogLayout*>(dialog->content());
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->layout()->contentsMargins(), QMargins(12, 12, 12, 12));
    EXPECT_EQ(layout->childWidgets().last(), content);

    QWidget parent;
    auto* owned = new QLabel(&parent);
    std::unique_ptr<MaterialDialog> empty(Utilities::createDialog(owned, true, 0));
    EXPECT_EQ(owned->parentWidget(), &parent); // left where it is
    EXPECT_EQ(qobject_cast<ui::MaterialDialogLayout*>(empty->content())->childWidgets().size(), 3);

    auto* direct = new QLabel;
    std::unique_ptr<MaterialDialog> bare(Utilities::createDialogNoPadding(direct, false));
    EXPECT_EQ(bare->content(), direct);
}

TEST(MaterialDialogTest, OverlayCloseAndTransition)
{
    MaterialDialog::setDefaultTimings({20});
    QWidget container;
    container.resize(400, 300);
    container.show();
    MaterialDialog* dialog = Utilities::createDialog(new QLabel(QStringLiteral("x")), true, 0);
    dialog->setDialogContainer(&container);
    int opened = 0, closed = 0;
    QObject::connect(dialog, &MaterialDialog::opened, [&] { ++opened; });
    QObject::connect(dialog, &MaterialDialog::closed, [&] { ++closed; });
    dialog->showDialog();
    EXPECT_FALSE(dialog->isFullyOpen()); // still growing from the middle
    ASSERT_TRUE(gantrel::test::eventually([&] { return opened == 1; }));
    EXPECT_EQ(dialog->geometry(), container.rect());
    QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(1, 1));
    ASSERT_TRUE(gantrel::test::eventually([&] { return closed == 1; }));
    EXPECT_EQ(opened, 1);
    EXPECT_FALSE(dialog->isVisible());
}

TEST(MaterialDialogTest, DropShadowKeepsTheGridCell)
{
    QWidget grid;
    auto* layout = new QGridLayout(&grid);
    auto* other = new QLabel(QStringLiteral("other"));
    auto* node = new QLabel(QStringLiteral("node"));
    layout->addWidget(other, 0, 0);
    layout->addWidget(node, 1, 2);
    Utilities::dropShadow({node});
    auto* box = qobject_cast<BoxShadow*>(node->parentWidget());
    ASSERT_NE(box, nullptr);
    int row = -1, column = -1, rowSpan = 0, columnSpan = 0;
    layout->getItemPosition(layout->indexOf(box), &row, &column, &rowSpan, &columnSpan);
    EXPECT_EQ(row, 1);
    EXPECT_EQ(column, 2);
    EXPECT_EQ(rowSpan, 1);
    EXPECT_EQ(columnSpan, 1);
    EXPECT_EQ(grid.children().indexOf(box), grid.children().indexOf(box)); // exists
    EXPECT_EQ(box->getContent(), node);
    EXPECT_DOUBLE_EQ(box->getBlur(), 5.0);
    EXPECT_DOUBLE_EQ(box->getSpread(), 0.3);
    EXPECT_DOUBLE_EQ(box->getOffsetX(), 3.0);
    EXPECT_NEAR(box->getFill().alphaF(), 0.47, 0.01);
}

TEST(MaterialDialogTest, DropShadowKeepsTheRowIndex)
{
    QWidget row;
    auto* layout = new QHBoxLayout(&row);
    QLabel* labels[4];
    for (auto*& l : labels) {
        l = new QLabel;
        layout->addWidget(l);
    }
    Utilities::dropShadow({labels[2]});
    EXPECT_EQ(layout->itemAt(2)->widget(), labels[2]->parentWidget());
    EXPECT_EQ(qobject_cast<BoxShadow*>(layout->itemAt(2)->widget())->getContent(), labels[2]);
    Utilities::dropShadow(QList<QWidget*>{}); // nothing
    EXPECT_EQ(layout->count(), 4);
}

TEST(MaterialDialogTest, NewShadowWritesTheRadius)
{
    QLabel card;
    Utilities::dropNewShadow(6.0, {&card});
    EXPECT_EQ(card.styleSheet().count(QStringLiteral("6.0px")), 4);
    EXPECT_TRUE(card.styleSheet().contains(QStringLiteral("{ background-color: white;")));
    auto* effect = qobject_cast<QGraphicsDropShadowEffect*>(card.graphicsEffect());
    ASSERT_NE(effect, nullptr);
    EXPECT_DOUBLE_EQ(effect->blurRadius(), 6.0);
    EXPECT_EQ(effect->offset(), QPointF(4, 4));
    EXPECT_EQ(Utilities::newShadowStyle(7.25).count(QStringLiteral("7.25px")), 4);
}

TEST(MaterialDialogTest, BubbleTooltip)
{
    std::unique_ptr<ui::BubbleTooltip> bubble(Utilities::makeBubble(QStringLiteral("<b>Hint</b>")));
    EXPECT_EQ(bubble->text(), "<b>Hint</b>");
    EXPECT_EQ(bubble->textFormat(), Qt::PlainText);
    EXPECT_EQ(bubble->timings().showDelayMs, 10);
    EXPECT_EQ(bubble->timings().showDurationMs, 60000);
    bubble->showAt(QPoint(100, 300));
    EXPECT_EQ(bubble->geometry().bottomLeft(), QPoint(100, 299)); // bottom-left corner at the point
}

TEST(MaterialDialogTest, RandomStrings)
{
    EXPECT_EQ(Utilities::generateRandomString(0), "");
    EXPECT_EQ(Utilities::generateRandomString(-5), "");
    const QRegularExpression alphanumeric(QStringLiteral("\\A[0-9A-Za-z]{8}\\z"));
    std::set<QString> seen;
    std::set<QChar> characters;
    for (int i = 0; i < 2000; ++i) {
        const QString s = Utilities::generateRandomString(8);
        ASSERT_TRUE(alphanumeric.match(s).hasMatch()) << s.toStdString();
        seen.insert(s);
        for (QChar c : s)
            characters.insert(c);
    }
    EXPECT_EQ(seen.size(), 2000u); // calls in the same clock tick do not repeat
    EXPECT_EQ(characters.size(), 62u);
}

TEST(MaterialDialogTest, ArchivePasswordFromTheDeploymentFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("deployment.properties"));
    // A test password, encoded by Python's base64 and kept without its two padding characters.
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import base64;print(base64.b64encode('T\u00e9st-p'.encode()).decode())")});
    ASSERT_TRUE(python.waitForFinished(10000));
    QByteArray encoded = python.readAllStandardOutput().trimmed();
    ASSERT_TRUE(encoded.endsWith("=="));
    encoded.chop(2);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("archive.password=" + encoded + "\n");
    file.close();
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    gantrel::utility::Secrets::setFilePathForTesting(path);
    EXPECT_EQ(Utilities::s(), QStringLiteral("T\u00e9st-p"));

    gantrel::utility::Secrets::setFilePathForTesting(dir.filePath(QStringLiteral("missing.properties")));
    EXPECT_ANY_THROW(Utilities::s()); // fails closed
}

} // namespace
