#pragma once
// The error pop-up: a large red cancel icon, a sub-header, a text and one button (Enter and
// Escape both press it). An in-window dialog like PopUp; the static show operations may be
// called from any thread.

#include <QObject>
#include "core/helpers/ui/MaterialDialog.h"
#include "core/helpers/ui/MaterialIcon.h"

#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QString>

#include <functional>

namespace gantrel::core::helpers::popups {

class ErrorPopUp : public QObject
{
    Q_OBJECT
public:
    using Action = std::function<void()>;
    static inline const QString kErrorColour = QStringLiteral("#d32f2f");

    // Any thread: the pop-up is built and shown on the UI thread.
    static void show(QWidget* container, const QString& subHeader, const QString& content, const QString& buttonText,
                     Action action = nullptr);
    // In the main window's root stack, over the side menu, family chooser and page alike.
    static void showAndBlockAll(const QString& subHeader, const QString& content, const QString& buttonText,
                                Action action = nullptr);

    // UI thread.
    ErrorPopUp();
    ~ErrorPopUp() override;
    void showConfirmationView(QWidget* container, const QString& subHeader, const QString& content,
                              const QString& buttonText, Action action);

    QWidget* dialog() const { return m_dialog; }
    ui::MaterialIcon* headerIcon() const { return m_headerIcon; }
    QLabel* subHeaderLabel() const { return m_subHeaderLabel; }
    QLabel* contentLabel() const { return m_contentLabel; }
    QPushButton* button() const { return m_button; }
    ui::MaterialDialog* materialDialog() const { return m_materialDialog; }

private:
    QPointer<QWidget> m_dialog;
    QPointer<ui::MaterialIcon> m_headerIcon;
    QPointer<QLabel> m_subHeaderLabel;
    QPointer<QLabel> m_contentLabel;
    QPointer<QPushButton> m_button;
    QPointer<ui::MaterialDialog> m_materialDialog;
    bool m_acted = false;
};

} // namespace gantrel::core::helpers::popups
