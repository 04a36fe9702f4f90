#pragma once
// The wait pop-up: a spinning indicator with a sub-header and a text while an operation runs,
// then, when the caller ends the wait, a success or failure state with one button. Keys are
// swallowed while waiting; afterwards Enter or the button runs the action once and closes it.
//
// show, showWaiting, showAndBlockAll and terminateWaiting may be called from any thread: the
// returned handle stays valid, and its view is built and changed on the UI thread, in the order
// of the calls.

#include "core/helpers/ui/MaterialDialog.h"
#include "core/helpers/ui/MaterialIcon.h"

#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

namespace gantrel::core::helpers::popups {

class WaitPopUp : public std::enable_shared_from_this<WaitPopUp>
{
public:
    using Action = std::function<void()>;
    static inline const QString kWaitingColour = QStringLiteral("#DB7093"); // palevioletred
    static inline const QString kSuccessColour = QStringLiteral("#8bb63c");
    static inline const QString kFailureColour = QStringLiteral("#d32f2f");

    static std::shared_ptr<WaitPopUp> show(QWidget* container, const QString& subHeader, const QString& content,
                                           const QString& buttonText, Action action = nullptr);
    // Ends without a result state: terminateWaiting closes it at once.
    static std::shared_ptr<WaitPopUp> showWaiting(QWidget* container, const QString& subHeader, const QString& content);
    static std::shared_ptr<WaitPopUp> showAndBlockAll(const QString& subHeader, const QString& content,
                                                      const QString& buttonText, Action action = nullptr);

    void terminateWaiting(bool success, const QString& subHeader, const QString& content);

    ~WaitPopUp();

    // UI thread: the view, once built.
    bool isWaitingOnly() const { return m_waitingOnly; }
    QWidget* dialog() const { return m_dialog; }
    ui::MaterialIcon* headerIcon() const { return m_headerIcon; }
    QLabel* subHeaderLabel() const { return m_subHeaderLabel; }
    QLabel* contentLabel() const { return m_contentLabel; }
    QProgressBar* progressIndicator() const { return m_progressIndicator; }
    // -1 while waiting (indeterminate), 0 once the wait has ended.
    double progressValue() const { return m_progress; }
    QPushButton* button() const { return m_button; }
    QWidget* buttonContainer() const { return m_buttonContainer; }
    ui::MaterialDialog* materialDialog() const { return m_materialDialog; }

private:
    WaitPopUp() = default;
    static std::shared_ptr<WaitPopUp> request(QPointer<QWidget> container, bool rootStack, bool waitingOnly,
                                              const QString& subHeader, const QString& content,
                                              const QString& buttonText, Action action);
    void build();
    void showView(QWidget* container, const QString& subHeader, const QString& content, const QString& buttonText,
                  Action action);
    void setProgress(double value);
    void act();

    std::atomic<bool> m_waitingOnly{false};
    Action m_action;
    bool m_acted = false;
    double m_progress = -1;
    QPointer<QWidget> m_dialog;
    QPointer<ui::MaterialIcon> m_headerIcon;
    QPointer<QLabel> m_subHeaderLabel;
    QPointer<QLabel> m_contentLabel;
    QPointer<QProgressBar> m_progressIndicator;
    QPointer<QPushButton> m_button;
    QPointer<QWidget> m_buttonContainer;
    QPointer<ui::MaterialDialog> m_materialDialog;
};

} // namespace gantrel::core::helpers::popups
