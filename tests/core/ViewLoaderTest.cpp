// Texts of a loaded view: every kind of field that shows a "%key" text gets the bundle's text,
// an unknown key shows the key itself.
#include "core/ViewLoader.h"
#include "core/helpers/MessageBundle.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace gantrel;

namespace {

// One kind of field: how to build it with a text, and how to read back the text it shows.
struct FieldCase
{
    const char* what;
    std::function<QWidget*(QWidget* parent, const QString& text)> make;
    std::function<QString(QWidget*)> shown;
};

// Reads the placeholder of whichever edit field the widget is. QPlainTextEdit and QTextEdit do not
// derive from each other, so each needs its own cast; other widgets give an empty string.
QString placeholderOf(QWidget* w)
{
    if (auto* line = qobject_cast<QLineEdit*>(w))
        return line->placeholderText();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(w))
        return plain->placeholderText();
    if (auto* rich = qobject_cast<QTextEdit*>(w))
        return rich->placeholderText();
    return {};
}

} // namespace

TEST(ViewLoaderTextsTest, PlaceholdersOfSingleAndMultiLineFieldsAreLookedUp)
{
    // The bundle holds just report.prompt, so report.missing is certain to be unknown.
    const auto bundle = core::helpers::MessageBundle::parse("report.prompt=Write here up to maximum 300 characters.\n");
    const FieldCase cases[] = {
        {"label", [](QWidget* p, const QString& t) { return new QLabel(t, p); },
         [](QWidget* w) { return static_cast<QLabel*>(w)->text(); }},
        {"button", [](QWidget* p, const QString& t) { return new QPushButton(t, p); },
         [](QWidget* w) { return static_cast<QPushButton*>(w)->text(); }},
        {"line edit",
         [](QWidget* p, const QString& t) {
             auto* e = new QLineEdit(p);
             e->setPlaceholderText(t);
             return e;
         },
         placeholderOf},
        {"plain text edit",
         [](QWidget* p, const QString& t) {
             auto* e = new QPlainTextEdit(p);
             e->setPlaceholderText(t);
             return e;
         },
         placeholderOf},
        {"rich text edit",
         [](QWidget* p, const QString& t) {
             auto* e = new QTextEdit(p);
             e->setPlaceholderText(t);
             return e;
         },
         placeholderOf},
    };
    for (const auto& c : cases) {
        // A fresh parent for each kind of field, which also deletes the three children at the end
        // of the round.
        QWidget root;
        QWidget* known = c.make(&root, QStringLiteral("%report.prompt"));
        QWidget* unknown = c.make(&root, QStringLiteral("%report.missing"));
        QWidget* plain = c.make(&root, QStringLiteral("as it is"));
        // One call on the parent has to reach all three children.
        core::ViewLoader::resolveTexts(&root, bundle);
        EXPECT_EQ(c.shown(known).toStdString(), "Write here up to maximum 300 characters.") << c.what;
        // The percent sign marks a key and is dropped even when the lookup finds nothing:
        // "%report.missing" shows as "report.missing".
        EXPECT_EQ(c.shown(unknown).toStdString(), "report.missing") << c.what;
        // Without a leading percent sign the text is no key and stays untouched.
        EXPECT_EQ(c.shown(plain).toStdString(), "as it is") << c.what;
    }
}
