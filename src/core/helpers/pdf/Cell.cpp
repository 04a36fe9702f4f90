#include "core/helpers/pdf/Cell.h"

#include "core/helpers/pdf/Table.h"

namespace gantrel::core::helpers::pdf {

Cell Cell::text(const QString& text, const QFont& font)
{
    Cell c;
    c.m_content = Phrase{text, font};
    return c;
}

Cell Cell::table(const Table& table)
{
    Cell c;
    c.m_content = std::make_shared<const Table>(table);
    return c;
}

Cell Cell::image(const QImage& image, QPointF offset)
{
    Cell c;
    c.m_content = Picture{image, offset};
    return c;
}

Cell Cell::withText(const QString& text, const QFont& font) const
{
    Cell c = *this;
    c.m_content = Phrase{text, font};
    return c;
}

Cell Cell::withTable(const Table& table) const
{
    Cell c = *this;
    c.m_content = std::make_shared<const Table>(table);
    return c;
}

QString Cell::textValue() const
{
    const auto* phrase = std::get_if<Phrase>(&m_content);
    return phrase ? phrase->text : QString();
}

const QFont* Cell::font() const
{
    const auto* phrase = std::get_if<Phrase>(&m_content);
    return phrase ? &phrase->font : nullptr;
}

const Table* Cell::nested() const
{
    const auto* table = std::get_if<std::shared_ptr<const Table>>(&m_content);
    return table ? table->get() : nullptr;
}

} // namespace gantrel::core::helpers::pdf
