// Double click edits, Enter commits, Escape restores, other click counts do nothing.
#include "core/helpers/ui/EditableLabel.h"

#include <QTest>

#include <gtest/gtest.h>

using gantrel::core::helpers::ui::EditableLabel;

namespace {

// The window is declared before the label because the label's initializer uses it as parent. The
// window also deletes the label on destruction.
struct Fixture
{
    QWidget window;
    EditableLabel* label = new EditableLabel(QStringLiteral("Front"), &window);
    Fixture()
    {
        label->resize(40, 20);
        window.show();
        window.activateWindow();
    }
    void edit(const QString& typed)
    {
        QTest::mouseDClick(label, Qt::LeftButton);
        // Selecting the old text makes the typed text replace it instead of being added to it.
        label->textField()->selectAll();
        QTest::keyClicks(label->textField(), typed);
    }
};

TEST(EditableLabelTest, DoubleClickOpensAFieldWithTheText)
{
    Fixture f;
    QTest::mouseDClick(f.label, Qt::LeftButton);
    ASSERT_TRUE(f.label->isEditing());
    EXPECT_EQ(f.label->textField()->text(), QStringLiteral("Front"));
    // The label is only 40 wide, so the field must not simply take over its width.
    EXPECT_GE(f.label->textField()->width(), 100);
    // During editing the label's own text is empty, and the current text has to be read from the
    // field.
    EXPECT_TRUE(f.label->text().isEmpty());
}

TEST(EditableLabelTest, EnterCommitsEscapeRestores)
{
    Fixture f;
    f.edit(QStringLiteral("Rear"));
    QTest::keyClick(f.label->textField(), Qt::Key_Return);
    EXPECT_FALSE(f.label->isEditing());
    EXPECT_EQ(f.label->text(), QStringLiteral("Rear"));

    f.edit(QStringLiteral("Side"));
    QTest::keyClick(f.label->textField(), Qt::Key_Escape);
    // Escape returns to the last committed text, "Rear", and not to the text "Front" that the
    // label was created with.
    EXPECT_EQ(f.label->text(), QStringLiteral("Rear"));
    // A later focus loss leaves the same text.
    f.label->toLabel();
    EXPECT_EQ(f.label->text(), QStringLiteral("Rear"));
}

TEST(EditableLabelTest, SingleClickDoesNotEdit)
{
    Fixture f;
    // One click must leave the label as it is.
    QTest::mouseClick(f.label, Qt::LeftButton);
    EXPECT_FALSE(f.label->isEditing());
    EXPECT_EQ(f.label->text(), QStringLiteral("Front"));
}

} // namespace
