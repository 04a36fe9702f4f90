#pragma once
// The Quorra firmware update page: a step-by-step update guide in the user's language beside
// pictures of the bike's USB connection points, and in the app bar the bundle update of the
// whole bike and, for the maker's own roles only, the single-module update. UI thread only.
#include "core/controllers/BaseController.h"

#include <QPointer>
#include <QString>

#include <functional>

class QGridLayout;
class QPushButton;
class QWidget;

namespace gantrel::basic::controllers {

class QorFirmwareUpdateController : public core::controllers::BaseController
{
    Q_OBJECT
public:
    static inline const QString CLASS_NAME = QStringLiteral("basic::controllers::QorFirmwareUpdateController");
    static inline const QString VIEW = QStringLiteral("basic/assets/views/QorFirmwareUpdateView");
    static inline const QString GUIDE_EN = QStringLiteral("basic/assets/views/QorFWUpdateGuide_en");
    static inline const QString GUIDE_DE = QStringLiteral("basic/assets/views/QorFWUpdateGuide_de");

    // Registers the page's controller class; its views go to the loader in use on first use.
    static void registerPage();
    static void registerViews(core::ViewLoader& loader);

    QorFirmwareUpdateController();

    void bindView(QWidget* root) override;
    QString getPageTitle() const override { return QString(""); }
    QString getViewResourcePath() const override { return VIEW; }
    void onLayOut() override { prepareView(); }
    void onLoad() override {}
    bool onUnLoad() override { return false; }

    void prepareView();
    void loadSoftwareGuideContent();
    void promptQorUpdateFirmware();
    void promptQorBundleUpdateFirmware();

    // The guide in the grid, or null.
    QWidget* guide() const { return m_guide; }

    // Replace the shell's openers (tests).
    void setOpeners(std::function<void()> single, std::function<void()> bundle);

protected:
    // A new language: the guide is loaded again in it.
    void onRelabel() override;

private:
    QPointer<QPushButton> m_qorupdateBtn, m_qorBundleupdateBtn;
    QPointer<QGridLayout> m_mainGrid;
    QPointer<QWidget> m_guide;
    std::function<void()> m_openSingle;
    std::function<void()> m_openBundle;
};

} // namespace gantrel::basic::controllers
