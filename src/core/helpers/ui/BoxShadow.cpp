#include "core/helpers/ui/BoxShadow.h"

#include "core/helpers/ui/ConcatListBinding.h"

#include <QEvent>
#include <QPainter>

#include <cmath>

namespace gantrel::core::helpers::ui {

namespace {

// Separable Gaussian blur of a premultiplied ARGB image; radius as the scene toolkits use it
// (sigma = radius / 3).
void gaussianBlur(QImage& image, double radius)
{
    if (!(radius > 0))
        return;
    const double sigma = radius / 3.0;
    const int r = static_cast<int>(std::ceil(radius));
    std::vector<double> kernel(2 * r + 1);
    double sum = 0;
    for (int i = -r; i <= r; ++i) {
        kernel[i + r] = std::exp(-(i * i) / (2 * sigma * sigma));
        sum += kernel[i + r];
    }
    for (auto& k : kernel)
        k /= sum;

    const int w = image.width();
    const int h = image.height();
    auto pass = [&](bool horizontal) {
        QImage out(w, h, QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < h; ++y) {
            auto* dst = reinterpret_cast<QRgb*>(out.scanLine(y));
            for (int x = 0; x < w; ++x) {
                double a = 0, rr = 0, g = 0, b = 0;
                for (int k = -r; k <= r; ++k) {
                    const int sx = horizontal ? x + k : x;
                    const int sy = horizontal ? y : y + k;
                    if (sx < 0 || sy < 0 || sx >= w || sy >= h)
                        continue;
                    const QRgb p = reinterpret_cast<const QRgb*>(image.constScanLine(sy))[sx];
                    const double f = kernel[k + r];
                    a += qAlpha(p) * f;
                    rr += qRed(p) * f;
                    g += qGreen(p) * f;
                    b += qBlue(p) * f;
                }
                dst[x] = qRgba(int(std::lround(rr)), int(std::lround(g)), int(std::lround(b)), int(std::lround(a)));
            }
        }
        image = out;
    };
    pass(true);
    pass(false);
}

} // namespace

// ---- ShadowTemplate --------------------------------------------------------------------------

BoxShadow::ShadowTemplate::ShadowTemplate(double blur, const QColor& fill) : m_blur(blur)
{
    const int c = blur > 0 ? static_cast<int>(std::ceil(blur)) : 0;
    m_m = 2 * c;
    const int size = 2 * m_m + 5;
    m_canvas = QImage(size, size, QImage::Format_ARGB32_Premultiplied);
    m_canvas.fill(Qt::transparent);
    {
        QPainter painter(&m_canvas);
        painter.fillRect(QRect(c, c, 2 * c + 5, 2 * c + 5), fill);
    }
    gaussianBlur(m_canvas, blur);

    const int m = m_m;
    const QRect params[9] = {
        createParams(0, 0, m, m),     createParams(m, 0, 5, m),         createParams(m + 5, 0, m, m),
        createParams(0, m, m, 5),     createParams(m + 5, m, m, 5),     createParams(0, m + 5, m, m),
        createParams(m, m + 5, 5, m), createParams(m + 5, m + 5, m, m), createParams(m, m, 5, 5),
    };
    for (int i = 0; i < 9; ++i)
        m_slices[i] = params[i].isEmpty() ? QImage() : m_canvas.copy(params[i]);
}

std::array<BoxShadow::ShadowTemplate::Piece, 9> BoxShadow::ShadowTemplate::createBackground(double width,
                                                                                            double height) const
{
    const double m = m_m;
    const double wm = std::max(0.0, width - 2 * m);
    const double hm = std::max(0.0, height - 2 * m);
    return {{
        {TopLeft, QRectF(0, 0, m, m)},
        {Top, QRectF(m, 0, wm, m)},
        {TopRight, QRectF(width - m, 0, m, m)},
        {Left, QRectF(0, m, m, hm)},
        {Right, QRectF(width - m, m, m, hm)},
        {BottomLeft, QRectF(0, height - m, m, m)},
        {Bottom, QRectF(m, height - m, wm, m)},
        {BottomRight, QRectF(width - m, height - m, m, m)},
        {Center, QRectF(m, m, wm, hm)},
    }};
}

// ---- the shadow child -----------------------------------------------------------------------

class BoxShadow::ShadowPainter : public QWidget
{
public:
    explicit ShadowPainter(BoxShadow* box) : QWidget(box), m_box(box)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setObjectName(QStringLiteral("boxShadowRegion"));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const auto& tmpl = m_box->shadowTemplate();
        const QRectF g = m_box->shadowGeometry();
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        for (const auto& piece : tmpl.createBackground(g.width(), g.height())) {
            const QImage& img = tmpl.slice(piece.slice);
            if (!img.isNull() && !piece.target.isEmpty())
                painter.drawImage(piece.target, img);
        }
    }

private:
    BoxShadow* m_box;
};

// ---- BoxShadow ------------------------------------------------------------------------------

BoxShadow::BoxShadow(QWidget* content, QWidget* parent) : QWidget(parent)
{
    m_shadow = new ShadowPainter(this);
    m_shadowProperty = std::make_shared<PropertyListBinding<QWidget*>>(m_shadow);
    m_contentProperty = std::make_shared<PropertyListBinding<QWidget*>>();
    auto concat = std::make_shared<ConcatListBinding<QWidget*>>(
        std::vector<std::shared_ptr<ListBinding<QWidget*>>>{m_shadowProperty, m_contentProperty});
    m_children = std::make_unique<FixListBinding<QWidget*>>(concat);
    m_children->get();
    m_children->setListener([this](const auto& edit) { applyChildEdit(edit); });

    m_firstNode = content;
    updateShadowTemplate();
    setContent(content);
    if (content != nullptr)
        content->installEventFilter(this);
    updateShadowVisibility();
}

BoxShadow::~BoxShadow()
{
    m_children->setListener({});
}

void BoxShadow::applyChildEdit(const FixListBinding<QWidget*>::Edit& edit)
{
    // The stable list decides which widget enters or leaves; everything else stays put.
    if (!edit.inserted.empty()) {
        for (QWidget* w : edit.inserted) {
            if (w != nullptr && w->parentWidget() != this)
                w->setParent(this);
            if (w != nullptr && w != m_shadow) {
                w->show();
                w->raise();
            }
        }
    }
    m_shadow->lower();
}

void BoxShadow::setContent(QWidget* content)
{
    QWidget* old = m_content.data();
    if (old == content)
        return;
    m_content = content;
    m_contentProperty->set(content != nullptr ? std::optional<QWidget*>(content) : std::nullopt);
    if (old != nullptr && old != content && old->parentWidget() == this) {
        old->hide();
        old->setParent(nullptr);
    }
    if (old != nullptr)
        old->removeEventFilter(this);
    if (content != nullptr)
        content->installEventFilter(this); // its size hint may change later (children shown, added)
    updateGeometry();
    layoutChildren();
}

bool BoxShadow::shadowShown() const
{
    return !m_shadow->isHidden();
}

void BoxShadow::updateShadowVisibility()
{
    const bool disabled = m_firstNode && !m_firstNode->isEnabled();
    m_shadow->setVisible(m_shadowVisible && !disabled);
}

bool BoxShadow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_firstNode.data() && event->type() == QEvent::EnabledChange)
        updateShadowVisibility();
    // The box sizes itself from its content: follow the content's new size hint.
    if (watched == m_content.data() && event->type() == QEvent::LayoutRequest) {
        updateGeometry();
        layoutChildren();
    }
    return QWidget::eventFilter(watched, event);
}

void BoxShadow::setShadowVisible(bool visible)
{
    m_shadowVisible = visible;
    updateShadowVisibility();
}

void BoxShadow::setBlur(double blur)
{
    m_blur = blur;
    updateShadowTemplate();
}

void BoxShadow::setSpread(double spread)
{
    m_spread = spread;
    layoutChildren();
}

void BoxShadow::setOffsetX(double offset)
{
    m_offsetX = offset;
    layoutChildren();
}

void BoxShadow::setOffsetY(double offset)
{
    m_offsetY = offset;
    layoutChildren();
}

void BoxShadow::setFill(const QColor& fill)
{
    m_fill = fill;
    updateShadowTemplate();
}

void BoxShadow::updateShadowTemplate()
{
    m_template = std::make_unique<ShadowTemplate>(clampBlur(m_blur), m_fill);
    layoutChildren();
}

void BoxShadow::layoutChildren()
{
    const QMargins in = contentsMargins();
    if (m_content)
        m_content->setGeometry(in.left(), in.top(), width() - in.left() - in.right(), height() - in.top() - in.bottom());
    const double b = clampBlur(m_blur);
    const double s = m_spread;
    m_shadowGeometry = QRectF(-b - s / 2, -b - s / 2, width() + 2 * b + s, height() + 2 * b + s);
    // The offsets shift the shadow on top of its place.
    m_shadow->setGeometry(m_shadowGeometry.translated(m_offsetX, m_offsetY).toAlignedRect());
    m_shadow->update();
}

void BoxShadow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutChildren();
}

QSize BoxShadow::sizeHint() const
{
    if (!m_content)
        return QWidget::sizeHint();
    const QMargins in = contentsMargins();
    // The content's own minimum size counts as well as its hint.
    return m_content->sizeHint().expandedTo(m_content->minimumSize()).grownBy(in);
}

QSize BoxShadow::minimumSizeHint() const
{
    if (!m_content)
        return QWidget::minimumSizeHint();
    const QMargins in = contentsMargins();
    return m_content->minimumSizeHint().expandedTo(m_content->minimumSize()).grownBy(in);
}

} // namespace gantrel::core::helpers::ui

namespace gantrel::core::helpers::ui {

QWidget* BoxShadow::shadowRegion() const
{
    return m_shadow;
}

} // namespace gantrel::core::helpers::ui
