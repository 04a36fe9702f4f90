#pragma once
// The main window's Quorra dialogs: the online-update invitation and its warning, and the
// multi-panel motor flash-fix dialog with its panel switch. Each is an overlay dialog over the
// main window's root stack, built when first asked for after a layout of the main view and built
// afresh after the next layout. The Quorra main-window duties own one and handle its buttons.
// UI thread.

#include "core/helpers/ui/MaterialDialog.h"

#include <QObject>
#include <QPointer>
#include <QStackedWidget>

namespace gantrel::core::controllers {

class QorMainWindowDialogs : public QObject
{
    Q_OBJECT
public:
    // The motor progress bar runs from 0 to this value (1.0 of the motor's update).
    static constexpr int kMotorBarRange = 1000;

    explicit QorMainWindowDialogs(QObject* parent = nullptr);
    ~QorMainWindowDialogs() override;

    // Drops the dialogs of an earlier layout; the next ones are built over `rootStack` when
    // first asked for.
    void createDialoges(QWidget* rootStack);

    // Each dialog is built when first asked for (null before the first createDialoges).
    helpers::ui::MaterialDialog* onlineDialog();
    helpers::ui::MaterialDialog* onlineWarningDialog();
    helpers::ui::MaterialDialog* fwFlashFixDialog();
    // The flash-fix dialog's stack of panels.
    QStackedWidget* parentPane();
    // A named widget in any of the three dialogs (all of them built).
    QWidget* body(const QString& objectName);
    // A named control of the flash-fix dialog (panels, sub-panels, labels, indicators).
    QWidget* flashFixWidget(const QString& objectName);
    // Brings a pane of one of the flash-fix dialog's inner stacks to the front; a widget that is
    // not such a pane changes nothing.
    static void bringToFront(QWidget* pane);
    // Shows a panel of the flash-fix dialog: the panel shown so far stays as it is (hidden by the
    // stack), the others are disabled, the panel is enabled. A widget that is not one of its
    // panels changes nothing.
    void selectProminentContainer(QWidget* panel);
    void fixDialogClose();

signals:
    // Button actions that the online check and the flash fix handle.
    void fwUpdateClicked();
    void skipFwUpdateClicked();
    void flashFixConsentClicked();
    void flashFixNoConsentClicked();
    void continueToBundleUpdateClicked();
    // The support link of the flash-fix dialog's configuration panels.
    void supportLinkClicked();

private:
    QWidget* buildOnlineDialogBox();
    QWidget* buildOnlineWarningConfirmBox();
    QWidget* buildFlashFixDialogBox();
    // Puts a built dialog over the root stack.
    helpers::ui::MaterialDialog* overRootStack(helpers::ui::MaterialDialog* dialog) const;

    QPointer<QWidget> m_rootStack;
    bool m_laidOut = false; // createDialoges has run: the dialogs may be built
    QPointer<helpers::ui::MaterialDialog> m_onlineDialog;
    QPointer<helpers::ui::MaterialDialog> m_onlineWarningDialog;
    QPointer<helpers::ui::MaterialDialog> m_fwFlashFixDialog;
    QPointer<QStackedWidget> m_parentPane;
};

} // namespace gantrel::core::controllers
