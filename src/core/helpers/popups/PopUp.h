#pragma once
// The in-window confirmation and notice pop-up: header with a warning icon, optional sub-header,
// body text and one or two buttons, shown as a material dialog that becomes the topmost child of
// the caller's container. A new pop-up in the same container replaces the one shown there;
// showing never blocks and the chosen button's action runs later on the UI thread.
//
// A PopUp and its view live on the UI thread; Confirmation::show and close() may be called from
// any thread (only texts and callbacks cross threads).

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

class PopUp : public QObject
{
    Q_OBJECT
public:
    using Action = std::function<void()>;
    static inline const QString kDefaultView = QStringLiteral("PopUp");
    static inline const QString kChargerView = QStringLiteral("ChargerPopUp");
    static inline const QString kWarningColour = QStringLiteral("#DB7093"); // palevioletred

    // Builds the default view, or a named one ("ChargerPopUp"); nullptr for an unknown view
    // (reported on standard error). UI thread. The pop-up belongs to its dialog once shown
    // and is deleted with it; one that is never shown must be deleted by its maker.
    static PopUp* create(const QString& viewName = kDefaultView);
    ~PopUp() override;

    void createDialoge(QWidget* container);
    // Fills the default view with looked-up texts and shows it.
    void showConfirmationView(QWidget* container, const QString& header, const QString& subHeader, const QString& content,
                              const QString& rightText, Action rightAction, const QString& leftText, Action leftAction);
    // Shows a named view with its own texts; only the buttons are set.
    void showConfirmationView(QWidget* container, const QString& rightText, Action rightAction, const QString& leftText,
                              Action leftAction);
    // Closes the pop-up; any thread.
    void close();

    // The view's elements (absent ones are null).
    QWidget* dialog() const { return m_dialog; }
    QWidget* headerBox() const { return m_headerBox; }
    QLabel* headerLabel() const { return m_headerLabel; }
    ui::MaterialIcon* headerIcon() const { return m_headerIcon; }
    QLabel* subHeaderLabel() const { return m_subHeaderLabel; }
    QLabel* contentLabel() const { return m_contentLabel; }
    QPushButton* leftButton() const { return m_leftButton; }
    QWidget* leftButtonContainer() const { return m_leftButtonContainer; }
    QPushButton* rightButton() const { return m_rightButton; }
    QWidget* rightButtonContainer() const { return m_rightButtonContainer; }
    ui::MaterialDialog* materialDialog() const { return m_materialDialog; }

    // A text that is a key of the core bundle gives its text, any other text comes back as it is
    // (a null text stays null).
    static QString lookUp(const QString& text);

    // The single action button of the error and wait pop-ups.
    static QPushButton* makeSingleButton(QWidget* parent);
    // A material dialog around `body` that always opens with the centre transition.
    static ui::MaterialDialog* centredDialog(QWidget* body);

private:
    PopUp() = default;
    void buildDefaultView();
    void buildChargerView();
    void buildButtonRow(QWidget* parent);
    void equaliseButtons();
    void wireButtons(Action rightAction, Action leftAction);
    void postShowStep(QWidget* container);

    QPointer<QWidget> m_dialog;
    QPointer<QWidget> m_headerBox;
    QPointer<QLabel> m_headerLabel;
    QPointer<ui::MaterialIcon> m_headerIcon;
    QPointer<QLabel> m_subHeaderLabel;
    QPointer<QLabel> m_contentLabel;
    QPointer<QPushButton> m_leftButton;
    QPointer<QWidget> m_leftButtonContainer;
    QPointer<QPushButton> m_rightButton;
    QPointer<QWidget> m_rightButtonContainer;
    QPointer<ui::MaterialDialog> m_materialDialog;
    bool m_acted = false; // a button acts at most once
};

} // namespace gantrel::core::helpers::popups
