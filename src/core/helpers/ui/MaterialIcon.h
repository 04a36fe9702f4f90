#pragma once
// A glyph of the material-design icon font, by name, in one fill colour and size.

#include <QColor>
#include <QLabel>

namespace gantrel::core::helpers::ui {

class MaterialIcon : public QLabel
{
    Q_OBJECT
public:
    explicit MaterialIcon(const QString& glyphName = QString(), const QColor& fill = Qt::black, int size = 30,
                          QWidget* parent = nullptr);

    void setGlyphName(const QString& name);
    const QString& glyphName() const { return m_glyphName; }
    void setFill(const QColor& fill);
    QColor fill() const { return m_fill; }
    void setGlyphSize(int size);
    int glyphSize() const { return m_size; }

private:
    void refresh();

    QString m_glyphName;
    QColor m_fill;
    int m_size;
};

} // namespace gantrel::core::helpers::ui
