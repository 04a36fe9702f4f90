#include "core/helpers/ui/PlainTextLimit.h"

#include <QPlainTextEdit>
#include <QPointer>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <memory>

namespace gantrel::core::helpers::ui {

namespace {

// Where the document's last edit put its new characters.
struct LastInsert
{
    int position = 0;
    int added = 0;
};

int length(const QTextDocument* document)
{
    // characterCount() counts the paragraph separator after the last block.
    return document->characterCount() - 1;
}

void enforce(QPlainTextEdit* edit, int limit, const LastInsert& last)
{
    QTextDocument* document = edit->document();
    const int excess = length(document) - limit;
    if (excess <= 0)
        return;
    // Drop the tail of what the edit inserted; anything still over (text set from elsewhere)
    // goes from the end.
    const int end = std::min(last.position + last.added, length(document));
    const int from = std::max({0, end - excess, last.position});
    QTextCursor cursor(document);
    cursor.setPosition(from);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    const int removed = end - from;
    cursor.removeSelectedText();
    if (removed < excess) {
        cursor.setPosition(limit);
        cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
}

} // namespace

void PlainTextLimit::install(QPlainTextEdit* edit, int limit)
{
    if (edit == nullptr || limit < 0)
        return;
    auto last = std::make_shared<LastInsert>();
    QObject::connect(edit->document(), &QTextDocument::contentsChange, edit, [last](int position, int, int added) {
        last->position = position;
        last->added = added;
    });
    QObject::connect(edit, &QPlainTextEdit::textChanged, edit, [edit, limit, last] { enforce(edit, limit, *last); });
    *last = LastInsert{length(edit->document()), 0};
    enforce(edit, limit, *last);
}

} // namespace gantrel::core::helpers::ui
