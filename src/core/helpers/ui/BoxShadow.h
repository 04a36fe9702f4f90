#pragma once
// A box that holds one content widget and paints a soft shadow behind it: the shadow is a second
// child under the content, its background stretched from nine slices of a blurred rectangle
// that are made only when the blur or the colour changes, never at a layout pass.

#include "core/helpers/ui/FixListBinding.h"
#include "core/helpers/ui/PropertyListBinding.h"

#include <QColor>
#include <QImage>
#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <array>
#include <memory>

namespace gantrel::core::helpers::ui {

class BoxShadow : public QWidget
{
    Q_OBJECT
    // Settable from style sheets as qproperty-shadowVisible, qproperty-blur, ...
    Q_PROPERTY(bool shadowVisible READ isShadowVisible WRITE setShadowVisible)
    Q_PROPERTY(double blur READ getBlur WRITE setBlur)
    Q_PROPERTY(double spread READ getSpread WRITE setSpread)
    Q_PROPERTY(double offsetX READ getOffsetX WRITE setOffsetX)
    Q_PROPERTY(double offsetY READ getOffsetY WRITE setOffsetY)
    Q_PROPERTY(QColor fill READ getFill WRITE setFill)
public:
    // The nine slices of a blurred rectangle for one blur and fill; immutable once made.
    class ShadowTemplate
    {
    public:
        enum Slice { TopLeft, Top, TopRight, Left, Right, BottomLeft, Bottom, BottomRight, Center };
        // One placed image of the background: the slice, its target rectangle.
        struct Piece
        {
            Slice slice;
            QRectF target;
        };

        ShadowTemplate(double blur, const QColor& fill);

        double blur() const { return m_blur; }
        int borderWidth() const { return m_m; } // m = 2 * ceil(blur)
        const QImage& canvas() const { return m_canvas; }
        const QImage& slice(Slice s) const { return m_slices[s]; }
        // The nine pieces that cover a background of the given size, in slice order.
        std::array<Piece, 9> createBackground(double width, double height) const;
        // The viewport rectangle of each slice on the canvas.
        static QRect createParams(int x, int y, int w, int h) { return QRect(x, y, w, h); }

    private:
        double m_blur;
        int m_m;
        QImage m_canvas;
        std::array<QImage, 9> m_slices;
    };

    explicit BoxShadow(QWidget* content, QWidget* parent = nullptr);
    ~BoxShadow() override;

    bool isShadowVisible() const { return m_shadowVisible; }
    void setShadowVisible(bool visible);
    double getBlur() const { return m_blur; }
    void setBlur(double blur);
    double getSpread() const { return m_spread; }
    void setSpread(double spread);
    double getOffsetX() const { return m_offsetX; }
    void setOffsetX(double offset);
    double getOffsetY() const { return m_offsetY; }
    void setOffsetY(double offset);
    QColor getFill() const { return m_fill; }
    void setFill(const QColor& fill);

    QWidget* getContent() const { return m_content.data(); }
    void setContent(QWidget* content);

    // The shadow child, its exact place (before rounding to pixels) and its template.
    QWidget* shadowRegion() const;
    QRectF shadowGeometry() const { return m_shadowGeometry; }
    const ShadowTemplate& shadowTemplate() const { return *m_template; }
    bool shadowShown() const;
    // The children in stacking order: the shadow first, then the content if any.
    const std::vector<QWidget*>& childrenList() { return m_children->get(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    static double clampBlur(double blur) { return blur > 0 || blur != blur ? blur : 0.0; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class ShadowPainter;
    void layoutChildren();
    void updateShadowTemplate();
    void updateShadowVisibility();
    void applyChildEdit(const FixListBinding<QWidget*>::Edit& edit);

    bool m_shadowVisible = true;
    double m_blur = 10.0;
    double m_spread = 0.0;
    double m_offsetX = 0.0;
    double m_offsetY = 0.0;
    QColor m_fill = QColor::fromRgbF(0, 0, 0, 0.75f);

    QPointer<QWidget> m_content;
    QPointer<QWidget> m_firstNode; // the shadow hides while this node is disabled
    ShadowPainter* m_shadow = nullptr;
    QRectF m_shadowGeometry;
    std::unique_ptr<ShadowTemplate> m_template;

    std::shared_ptr<PropertyListBinding<QWidget*>> m_shadowProperty;
    std::shared_ptr<PropertyListBinding<QWidget*>> m_contentProperty;
    std::unique_ptr<FixListBinding<QWidget*>> m_children;
};

} // namespace gantrel::core::helpers::ui
