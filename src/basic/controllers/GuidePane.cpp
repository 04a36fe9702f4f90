#include "basic/controllers/GuidePane.h"

#include "core/ViewLoader.h"
#include "core/controllers/BaseController.h"

#include <QColor>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QRect>
#include <QWidget>

#include <memory>

namespace gantrel::basic::controllers {

namespace {

// The guide's controller: the guide has no behaviour of its own.
class GuideController : public core::controllers::BaseController
{
public:
    explicit GuideController(QString view) : m_view(std::move(view)) {}
    QString getPageTitle() const override { return QString(); }
    QString getViewResourcePath() const override { return m_view; }
    void onLayOut() override {}
    void onLoad() override {}
    bool onUnLoad() override { return true; }

private:
    QString m_view;
};

} // namespace

void GuidePane::show(core::ViewLoader& loader, const QString& englishView, const QString& germanView,
                     const core::helpers::BundlePtr& bundle, QGridLayout& grid, QPointer<QWidget>& current)
{
    const bool german = bundle && bundle->language() == QLatin1String("de");
    const QString view = german ? germanView : englishView;
    auto guideController = std::make_unique<GuideController>(view);
    QWidget* loaded = loader.load(view, guideController.get(), bundle);
    guideController.release()->setParent(loaded);
    // A grid asks for the height of a wrapped text at its column's width, not at the narrower
    // maximum width of the guide, and so cuts its last lines; a horizontal box hands the guide
    // its capped width first, and the texts' heights follow from that.
    auto* holder = new QWidget;
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(loaded, 1);
    row->addStretch(0);
    if (current) {
        grid.removeWidget(current);
        current->deleteLater();
    }
    current = holder;
    grid.addWidget(holder, 0, 0);
}

QPixmap GuidePane::connectionPicture(const QString& name, const QString& caption)
{
    const QString resource = QStringLiteral(":/core/assets/images/") + name + QStringLiteral(".png");
    QPixmap picture;
    if (QFile::exists(resource) && picture.load(resource))
        return picture.scaled(300, 300, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    picture = QPixmap(300, 300);
    picture.fill(QColor(0xEE, 0xEE, 0xEE));
    QPainter painter(&picture);
    painter.setPen(QColor(0x88, 0x88, 0x88));
    painter.drawRect(0, 0, 299, 299);
    painter.drawText(QRect(20, 20, 260, 260), Qt::AlignCenter | Qt::TextWordWrap, caption);
    return picture;
}

} // namespace gantrel::basic::controllers
