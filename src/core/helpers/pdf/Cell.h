#pragma once
// One cell of a PDF table: a text element in a font, a nested table that takes the cell's full
// width, or an inline image; with per-side borders and paddings, a border colour, an optional
// background, alignment and spans.
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPointF>
#include <QString>

#include <memory>
#include <variant>

namespace gantrel::core::helpers::pdf {

class Table;

class Cell
{
public:
    enum class Align { Left, Center };

    // Widths or paddings of the four sides, in points.
    struct Sides
    {
        double top = 0;
        double bottom = 0;
        double left = 0;
        double right = 0;
        static Sides all(double v) { return Sides{v, v, v, v}; }
        bool operator==(const Sides&) const = default;
    };

    struct Phrase
    {
        QString text;
        QFont font;
    };
    // An image drawn at one pixel per point, moved by offset from where the line puts it.
    struct Picture
    {
        QImage image;
        QPointF offset;
    };
    using Content = std::variant<std::monostate, Phrase, std::shared_ptr<const Table>, Picture>;

    Cell() = default;
    static Cell text(const QString& text, const QFont& font);
    static Cell table(const Table& table);
    static Cell image(const QImage& image, QPointF offset = {});

    // The same style with other content.
    Cell withText(const QString& text, const QFont& font) const;
    Cell withTable(const Table& table) const;

    Cell& setBorder(Sides border)
    {
        m_border = border;
        return *this;
    }
    Cell& setPadding(Sides padding)
    {
        m_padding = padding;
        return *this;
    }
    Cell& setPaddingTop(double v)
    {
        m_padding.top = v;
        return *this;
    }
    Cell& setPaddingBottom(double v)
    {
        m_padding.bottom = v;
        return *this;
    }
    Cell& setPaddingLeft(double v)
    {
        m_padding.left = v;
        return *this;
    }
    Cell& setPaddingRight(double v)
    {
        m_padding.right = v;
        return *this;
    }
    Cell& setBorderColor(const QColor& color)
    {
        m_borderColor = color;
        return *this;
    }
    // Fills the whole cell box under its borders and content; an invalid colour means none.
    Cell& setBackground(const QColor& color)
    {
        m_background = color;
        return *this;
    }
    Cell& setAlign(Align align)
    {
        m_align = align;
        return *this;
    }
    Cell& setColspan(int n)
    {
        m_colspan = n < 1 ? 1 : n;
        return *this;
    }
    Cell& setRowspan(int n)
    {
        m_rowspan = n < 1 ? 1 : n;
        return *this;
    }

    const Content& content() const { return m_content; }
    // The text of a text cell; empty for every other cell.
    QString textValue() const;
    const QFont* font() const;
    // The nested table, or nullptr.
    const Table* nested() const;
    const Sides& border() const { return m_border; }
    const Sides& padding() const { return m_padding; }
    const QColor& borderColor() const { return m_borderColor; }
    const QColor& background() const { return m_background; }
    Align align() const { return m_align; }
    int colspan() const { return m_colspan; }
    int rowspan() const { return m_rowspan; }

private:
    Content m_content;
    Sides m_border;
    Sides m_padding = Sides::all(2);
    QColor m_borderColor = Qt::black;
    QColor m_background;
    Align m_align = Align::Left;
    int m_colspan = 1;
    int m_rowspan = 1;
};

} // namespace gantrel::core::helpers::pdf
