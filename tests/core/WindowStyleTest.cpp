// Small parts the window's own style sheet paints by their names (they carry no sheet of their
// own, which would give each one a style and caches of its own): a drop shadow's hairline edge
// and a side-menu entry's notice badge, a red circle.
#include "core/ServiceGantrelApp.h"
#include "core/SideMenuHandle.h"
#include "core/helpers/Utilities.h"
#include "core/helpers/ui/BoxShadow.h"
#include "support/core/ShellFixture.h"

#include <QImage>
#include <QLabel>
#include <QStyle>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace gantrel::test {
namespace {

class WindowStyleTest : public ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        m_window.setStyleSheet(core::ServiceGantrelApp::getStyles().join(QLatin1Char('\n')));
        m_window.resize(400, 300);
    }

    // The widget drawn as the window's sheet styles it, under the name it has now.
    static QImage drawn(QWidget* widget)
    {
        widget->style()->unpolish(widget);
        widget->style()->polish(widget);
        return widget->grab().toImage();
    }

    QWidget m_window;
};

TEST_F(WindowStyleTest, TheShadowBoxEdgeIsDrawnByItsName)
{
    auto* layout = new QVBoxLayout(&m_window);
    auto* control = new QLabel(QStringLiteral("control"));
    layout->addWidget(control);
    core::helpers::Utilities::dropShadow({control});
    auto* box = qobject_cast<core::helpers::ui::BoxShadow*>(control->parentWidget());
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->styleSheet().isEmpty());
    box->setShadowVisible(false); // the edge alone
    m_window.show();

    const QImage named = drawn(box);
    box->setObjectName(QStringLiteral("unnamedBox"));
    const QImage unnamed = drawn(box);
    ASSERT_EQ(named.size(), unnamed.size());
    const int middle = named.height() / 2;
    // The left edge darkens under the name, the inside is the same either way.
    EXPECT_LT(qGray(named.pixel(0, middle)), qGray(unnamed.pixel(0, middle)));
    EXPECT_EQ(named.pixel(named.width() / 2, middle), unnamed.pixel(unnamed.width() / 2, middle));
}

TEST_F(WindowStyleTest, TheMenuBadgeIsARedCircle)
{
    auto* handle = new core::SideMenuHandle(QStringLiteral("sync"), QStringLiteral("FIRMWARE UPDATE"), &m_window);
    handle->resize(300, 40);
    QWidget* badge = handle->badge();
    EXPECT_TRUE(badge->styleSheet().isEmpty()) << "a sheet of its own";
    badge->show();
    m_window.show();

    const QImage dot = drawn(badge);
    ASSERT_EQ(dot.size(), QSize(12, 12));
    EXPECT_EQ(QColor(dot.pixel(6, 6)), QColor(QStringLiteral("#D32F2F")));
    // A circle of radius 6: in the entry as drawn, its box's corners show what lies behind.
    const QImage entry = handle->grab().toImage();
    const QPoint at = badge->mapTo(handle, QPoint(0, 0));
    EXPECT_EQ(QColor(entry.pixel(at + QPoint(6, 6))), QColor(QStringLiteral("#D32F2F")));
    for (const QPoint corner : {QPoint(0, 0), QPoint(11, 0), QPoint(0, 11), QPoint(11, 11)})
        EXPECT_NE(QColor(entry.pixel(at + corner)), QColor(QStringLiteral("#D32F2F"))) << corner.x() << "," << corner.y();
    badge->setObjectName(QStringLiteral("unnamedBadge"));
    EXPECT_NE(QColor(drawn(badge).pixel(6, 6)), QColor(QStringLiteral("#D32F2F")));
}

} // namespace
} // namespace gantrel::test
