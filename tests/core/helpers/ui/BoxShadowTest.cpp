// Geometry, template sizes, visibility and the stable child list of the shadow box.
#include "core/helpers/ui/BoxShadow.h"

#include <QCoreApplication>
#include <QLabel>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using gantrel::core::helpers::ui::BoxShadow;

namespace {

// With the default blur of 10 the shadow reaches 10 beyond each edge, so 100 by 40 becomes 120 by
// 60. The template has corners of twice the blur and a middle of 5, which gives 20 + 5 + 20 = 45
// per side.
TEST(BoxShadowTest, DefaultsGiveTheShadowAroundTheRegion)
{
    auto* content = new QLabel(QStringLiteral("card"));
    BoxShadow box(content);
    box.resize(100, 40);
    box.show(); // a hidden widget gets its resize event only when shown
    EXPECT_DOUBLE_EQ(box.getBlur(), 10.0);
    EXPECT_EQ(box.shadowGeometry(), QRectF(-10, -10, 120, 60));
    EXPECT_EQ(box.shadowTemplate().canvas().size(), QSize(45, 45));
    EXPECT_EQ(box.shadowTemplate().slice(BoxShadow::ShadowTemplate::TopLeft).size(), QSize(20, 20));
    EXPECT_EQ(box.shadowTemplate().slice(BoxShadow::ShadowTemplate::Top).size(), QSize(5, 20));
    EXPECT_EQ(content->geometry(), QRect(0, 0, 100, 40));
    EXPECT_EQ(box.childrenList(), (std::vector<QWidget*>{box.shadowRegion(), content}));
}

// The spread is shared between both sides: x is -(5 + 0.3 / 2) = -5.15, and the width is 100 + 10
// + 0.3 = 110.3. With a blur of 5 the template measures 10 + 5 + 10 = 25.
TEST(BoxShadowTest, DropShadowValues)
{
    BoxShadow box(new QLabel);
    box.setBlur(5.0);
    box.setSpread(0.3);
    box.setOffsetX(3.0);
    box.resize(100, 40);
    box.show(); // a hidden widget gets its resize event only when shown
    EXPECT_EQ(box.shadowTemplate().canvas().size(), QSize(25, 25));
    const QRectF g = box.shadowGeometry();
    EXPECT_NEAR(g.x(), -5.15, 1e-9);
    EXPECT_NEAR(g.y(), -5.15, 1e-9);
    EXPECT_NEAR(g.width(), 110.3, 1e-9);
    EXPECT_NEAR(g.height(), 50.3, 1e-9);
    // The offset shifts the painted child only.
    EXPECT_EQ(box.shadowRegion()->x(), -3);
}

// The middle of the template must be clearly opaque and its corner almost transparent. A negative
// blur counts as 0, which leaves no border and only the middle of 5 by 5.
TEST(BoxShadowTest, BlurIsFadedAndClamped)
{
    BoxShadow box(new QLabel);
    const QImage& canvas = box.shadowTemplate().canvas();
    const int mid = canvas.width() / 2;
    EXPECT_GT(qAlpha(canvas.pixel(mid, mid)), 150);
    EXPECT_LT(qAlpha(canvas.pixel(0, 0)), 10);
    box.setBlur(-4);
    EXPECT_EQ(box.shadowTemplate().borderWidth(), 0);
    EXPECT_EQ(box.shadowTemplate().canvas().size(), QSize(5, 5));
}

// Two corners of 20 need 40, but the region is only 30 wide. The middle is limited to 0 instead of
// becoming -10, and the right column starts at 30 - 20 = 10, so it overlaps the left one.
TEST(BoxShadowTest, NarrowRegionGivesEmptyMiddleSlices)
{
    BoxShadow box(new QLabel);
    const auto pieces = box.shadowTemplate().createBackground(30, 30); // m = 20
    EXPECT_EQ(pieces[BoxShadow::ShadowTemplate::Top].target.width(), 0);
    EXPECT_EQ(pieces[BoxShadow::ShadowTemplate::Center].target.width(), 0);
    EXPECT_EQ(pieces[BoxShadow::ShadowTemplate::TopRight].target.x(), 10);
}

// The shadow needs both conditions, enabled content and its own switch. Either one hides the
// shadow alone, while the content stays visible.
TEST(BoxShadowTest, DisabledContentOrSwitchHidesTheShadow)
{
    auto* content = new QLabel;
    BoxShadow box(content);
    box.show();
    EXPECT_TRUE(box.shadowShown());
    content->setEnabled(false);
    EXPECT_FALSE(box.shadowShown());
    EXPECT_TRUE(content->isVisible());
    content->setEnabled(true);
    EXPECT_TRUE(box.shadowShown());
    box.setShadowVisible(false);
    EXPECT_FALSE(box.shadowShown());
}

TEST(BoxShadowTest, ReplacingTheContentKeepsTheShadow)
{
    auto* first = new QLabel;
    BoxShadow box(first);
    QWidget* shadow = box.shadowRegion();
    auto* second = new QLabel;
    box.setContent(second);
    EXPECT_EQ(box.childrenList(), (std::vector<QWidget*>{shadow, second}));
    EXPECT_EQ(second->parentWidget(), &box);
    // The box gives up ownership of replaced content by clearing its parent, so the test has to
    // delete the first label itself.
    EXPECT_EQ(first->parentWidget(), nullptr);
    delete first;
    box.setContent(nullptr);
    EXPECT_EQ(box.childrenList(), std::vector<QWidget*>{shadow});
    // Without content the box falls back to the size hint of a plain QWidget.
    EXPECT_EQ(box.sizeHint(), QWidget().sizeHint());
}

TEST(BoxShadowTest, TheBoxFollowsItsContentsSizeHint)
{
    // A card whose chart is shown (or added) after the box was made around it.
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->addWidget(new QLabel(QStringLiteral("title")));
    auto* chart = new QWidget;
    chart->setMinimumHeight(300);
    // A hidden widget takes no room in a layout, so the box starts out lower than the chart's
    // minimum height of 300.
    chart->hide();
    layout->addWidget(chart);
    QWidget window;
    auto* outer = new QVBoxLayout(&window);
    auto* box = new BoxShadow(content);
    outer->addWidget(box);
    // The stretch takes up the spare height of the window. Without it the box could be tall from
    // the start, and its growth would prove nothing.
    outer->addStretch();
    window.resize(400, 800);
    window.show();
    QCoreApplication::processEvents();
    const int before = box->height();
    EXPECT_LT(before, 300);
    chart->show();
    // Layout changes travel from the content up to the window through posted events, so a single
    // round may not be enough.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_GE(box->height(), 300) << "the box grows with its content";
    EXPECT_GE(content->height(), 300);
}

} // namespace
