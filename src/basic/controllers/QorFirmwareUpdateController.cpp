#include "basic/controllers/QorFirmwareUpdateController.h"

#include "core/ControllerRegistry.h"
#include "core/ServiceGantrelApp.h"
#include "core/ViewLoader.h"
#include "core/helpers/Utilities.h"
#include "utility/OutputConsole.h"

#include "assets/views/ui_QorFWUpdateGuide_de.h"
#include "assets/views/ui_QorFWUpdateGuide_en.h"
#include "assets/views/ui_QorFirmwareUpdateView.h"

#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>

namespace gantrel::basic::controllers {

namespace {

template <class Form>
QWidget* build()
{
    auto* root = new QWidget;
    Form form;
    form.setupUi(root);
    return root;
}

// The guide's controller: the guide has no behaviour of its own.
class GuideController : public core::controllers::BaseController
{
public:
    explicit GuideController(QString view) : m_view(std::move(view)) {}
    QString getPageTitle() const override { return QString(""); }
    QString getViewResourcePath() const override { return m_view; }
    void onLayOut() override {}
    void onLoad() override {}
    bool onUnLoad() override { return false; }

private:
    QString m_view;
};

// The picture of a USB connection point, fitted into 300 by 300 with its proportions kept; a
// labelled placeholder where the program carries no such picture.
QPixmap connectionPicture(const QString& name, const QString& caption)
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

} // namespace

void QorFirmwareUpdateController::registerPage()
{
    core::ControllerRegistry::instance().registerFactory(CLASS_NAME, [] {
        if (auto* loader = core::ServiceGantrelApp::getLoader())
            registerViews(*loader);
        return std::make_shared<QorFirmwareUpdateController>();
    });
}

void QorFirmwareUpdateController::registerViews(core::ViewLoader& loader)
{
    if (!loader.hasView(VIEW))
        loader.registerView(VIEW, &build<Ui::QorFirmwareUpdatePageView>);
    if (!loader.hasView(GUIDE_EN))
        loader.registerView(GUIDE_EN, &build<Ui::QorFWUpdateGuideEn>);
    if (!loader.hasView(GUIDE_DE))
        loader.registerView(GUIDE_DE, &build<Ui::QorFWUpdateGuideDe>);
}

QorFirmwareUpdateController::QorFirmwareUpdateController()
    : m_openSingle([] { core::ServiceGantrelApp::qorFWUpdater(); }),
      m_openBundle([] { core::ServiceGantrelApp::qorFWBundleUpdater(nullptr); })
{
}

void QorFirmwareUpdateController::setOpeners(std::function<void()> single, std::function<void()> bundle)
{
    m_openSingle = std::move(single);
    m_openBundle = std::move(bundle);
}

void QorFirmwareUpdateController::bindView(QWidget* root)
{
    BaseController::bindView(root);
    m_qorupdateBtn = root->findChild<QPushButton*>(QStringLiteral("qorupdateBtn"));
    m_qorBundleupdateBtn = root->findChild<QPushButton*>(QStringLiteral("qorBundleupdateBtn"));
    m_mainGrid = root->findChild<QGridLayout*>(QStringLiteral("mainGrid"));
    if (!m_qorupdateBtn || !m_qorBundleupdateBtn || !m_mainGrid)
        throw std::runtime_error("QorFirmwareUpdateView lacks its controls");
    connect(m_qorupdateBtn, &QPushButton::clicked, this, [this] { promptQorUpdateFirmware(); });
    connect(m_qorBundleupdateBtn, &QPushButton::clicked, this, [this] { promptQorBundleUpdateFirmware(); });
    if (auto* picture = root->findChild<QLabel*>(QStringLiteral("glimraHubPicture")))
        picture->setPixmap(connectionPicture(QStringLiteral("glimra_hub_connect"),
                                             core::helpers::Utilities::getLocalizedString(
                                                 QStringLiteral("qor_fw_update.picture.glimra_hub"), QStringLiteral("Glimra Hub"))));
    if (auto* picture = root->findChild<QLabel*>(QStringLiteral("harthHubPicture")))
        picture->setPixmap(connectionPicture(QStringLiteral("hrt_hub_connect"),
                                             core::helpers::Utilities::getLocalizedString(
                                                 QStringLiteral("qor_fw_update.picture.harth_hub"), QStringLiteral("Harth Hub"))));
}

void QorFirmwareUpdateController::prepareView()
{
    const auto r = role();
    if (r != core::auth::AuthRoles::VELKO_SUPERUSER && r != core::auth::AuthRoles::VELKO_PRODUCTION && m_qorupdateBtn) {
        // Removed for good: the bar keeps only the bundle update.
        m_qorupdateBtn->hide();
        m_qorupdateBtn->deleteLater();
        m_qorupdateBtn = nullptr;
    }
    loadSoftwareGuideContent();
}

void QorFirmwareUpdateController::loadSoftwareGuideContent()
{
    const bool german = getBundle() && getBundle()->language() == QLatin1String("de");
    const QString view = german ? GUIDE_DE : GUIDE_EN;
    core::ViewLoader* loader = m_viewLoader ? m_viewLoader : core::ServiceGantrelApp::getLoader();
    try {
        if (loader == nullptr)
            throw std::runtime_error("no view loader");
        registerViews(*loader);
        auto guideController = std::make_unique<GuideController>(view);
        QWidget* loaded = loader->load(view, guideController.get(), getBundle());
        guideController.release()->setParent(loaded);
        // A new layout replaces the guide shown before; it never stacks a second one.
        if (m_guide) {
            m_mainGrid->removeWidget(m_guide);
            m_guide->deleteLater();
        }
        m_guide = loaded;
        m_mainGrid->addWidget(loaded, 0, 0);
    } catch (const std::exception& e) {
        utility::OutputConsole::toStandardError(QStringLiteral("Error loading the update guide: ") + QString::fromLocal8Bit(e.what()));
    }
}

void QorFirmwareUpdateController::promptQorUpdateFirmware()
{
    if (m_openSingle)
        m_openSingle();
}

void QorFirmwareUpdateController::promptQorBundleUpdateFirmware()
{
    if (m_openBundle)
        m_openBundle();
}

} // namespace gantrel::basic::controllers
