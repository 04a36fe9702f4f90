// Type-ahead filtering of an editable combo box driven by key events.
#include "core/helpers/ui/AutoCompleteComboBoxListener.h"

#include <QAbstractItemView>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

using gantrel::core::helpers::ui::AutoCompleteComboBoxListener;

namespace {

QStringList items(const QComboBox& box)
{
    QStringList out;
    for (int i = 0; i < box.count(); ++i)
        out << box.itemText(i);
    return out;
}

struct Fixture
{
    QComboBox box;
    AutoCompleteComboBoxListener* listener;
    Fixture()
    {
        box.addItems({QStringLiteral("Event Log"), QStringLiteral("Catalog"), QStringLiteral("Battery")});
        // The box is not editable by default and lineEdit() would be null, so the listener has to
        // make it editable before the constructor uses the field below.
        listener = new AutoCompleteComboBoxListener(&box);
        box.show();
        box.activateWindow();
        box.setFocus();
        // Adding items to an empty combo box selects the first one. Its text has to go, or typed
        // letters would be mixed with it.
        box.lineEdit()->clear();
    }
};

TEST(AutoCompleteComboBoxListenerTest, TypingNarrowsCaseInsensitively)
{
    Fixture f;
    QTest::keyClicks(&f.box, QStringLiteral("LoG"));
    EXPECT_EQ(f.box.lineEdit()->text(), QStringLiteral("LoG"));
    // The match ignores case and may lie anywhere in the item, so "LoG" finds both "Event Log" and
    // "Catalog".
    EXPECT_EQ(items(f.box), (QStringList{QStringLiteral("Event Log"), QStringLiteral("Catalog")}));
    EXPECT_TRUE(f.box.view()->isVisible());

    QTest::keyClick(&f.box, Qt::Key_X);
    EXPECT_TRUE(items(f.box).isEmpty());
    EXPECT_FALSE(f.box.view()->isVisible());

    // The box is empty at this point. Two items can return only because the listener filters its
    // own full list, which data() shows still has three entries.
    QTest::keyClick(&f.box, Qt::Key_Backspace);
    EXPECT_EQ(items(f.box).size(), 2);
    EXPECT_EQ(f.listener->data().size(), 3);
}

TEST(AutoCompleteComboBoxListenerTest, BackspaceInTheMiddleKeepsTheCaret)
{
    Fixture f;
    QTest::keyClicks(&f.box, QStringLiteral("batt"));
    f.box.lineEdit()->setCursorPosition(2);
    QTest::keyClick(&f.box, Qt::Key_Backspace);
    EXPECT_EQ(f.box.lineEdit()->text(), QStringLiteral("btt"));
    // The caret moves from 2 to 1, as in a plain text field. Position 3, the end of "btt", would
    // mean that refilling the box had moved it.
    EXPECT_EQ(f.box.lineEdit()->cursorPosition(), 1);
}

TEST(AutoCompleteComboBoxListenerTest, UpAndDownNeverFilter)
{
    Fixture f;
    QTest::keyClicks(&f.box, QStringLiteral("cat"));
    ASSERT_EQ(items(f.box).size(), 1);
    // With the popup closed, the two keys can be told apart: Up leaves it closed and Down opens
    // it, and neither changes the filtered items.
    f.box.hidePopup();
    QTest::keyClick(&f.box, Qt::Key_Up);
    EXPECT_FALSE(f.box.view()->isVisible());
    EXPECT_EQ(items(f.box).size(), 1);
    QTest::keyClick(&f.box, Qt::Key_Down);
    EXPECT_TRUE(f.box.view()->isVisible());
    EXPECT_EQ(items(f.box).size(), 1);
}

} // namespace
