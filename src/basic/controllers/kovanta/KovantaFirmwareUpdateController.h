#pragma once
// The Kovanta firmware update page: an app bar with the single-module update, which opens the
// KV1 update window, and the bundle update, which is not offered yet (its button stays
// disabled), over an empty content grid. Keeps no state. UI thread only.
#include "core/controllers/BaseController.h"

#include <QPointer>
#include <QString>

#include <functional>

class QGridLayout;
class QPushButton;

namespace gantrel::basic::controllers {

class KovantaFirmwareUpdateController : public core::controllers::BaseController
{
    Q_OBJECT
public:
    static inline const QString CLASS_NAME = QStringLiteral("basic::controllers::KovantaFirmwareUpdateController");
    static inline const QString VIEW = QStringLiteral("basic/assets/views/KovantaFirmwareUpdateView");

    // Registers the page's controller class; its view goes to the loader in use on first use.
    static void registerPage();
    static void registerViews(core::ViewLoader& loader);

    KovantaFirmwareUpdateController();

    void bindView(QWidget* root) override;
    QString getPageTitle() const override { return QString(""); }
    QString getViewResourcePath() const override { return VIEW; }
    void onLayOut() override {}
    void onLoad() override {}
    bool onUnLoad() override { return false; }

    void prepareView() {}
    void promptKovantaUpdateFirmware();
    void promptKovantaBundleUpdateFirmware() {}

    // Replaces the shell's window opener (tests).
    void setOpener(std::function<void()> open) { m_open = std::move(open); }

private:
    QPointer<QPushButton> m_updateBtn, m_bundleUpdateBtn;
    QPointer<QGridLayout> m_mainGrid;
    std::function<void()> m_open;
};

} // namespace gantrel::basic::controllers
