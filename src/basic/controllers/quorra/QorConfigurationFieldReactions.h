#pragma once
// The reactions of the Quorra configuration page's controls to each other: the extra-parameter
// dialog's visibility rules and accept rule, the gear-hub fields, the remote control type with
// its layout choice and confirmation dialog, and the control type detected from a serial number.
// All of it runs on the UI thread, inside the change that triggers it.
#include "core/helpers/MessageBundle.h"
#include "core/auth/AuthRoles.h"
#include "quorra/display/Display.h"
#include "quorra/motor/GearHubType.h"

#include <QObject>
#include <QPixmap>
#include <QPointer>

#include <functional>
#include <optional>

class QWidget;

namespace gantrel::basic::controllers {

class QorConfigurationForm;

class QorConfigurationFieldReactions : public QObject
{
    Q_OBJECT
public:
    struct Pictures
    {
        std::optional<QPixmap> ring, road, mode;
    };

    // `controlTypeChangedDynamically` is the page's flag, raised while the page itself sets the
    // control type; `showControlTypeDialog` opens the confirmation dialog.
    QorConfigurationFieldReactions(QWidget* root, const QorConfigurationForm& form, core::helpers::BundlePtr bundle,
                                   const bool& controlTypeChangedDynamically,
                                   std::function<void()> showControlTypeDialog, QObject* parent = nullptr);

    // Sets the extra-parameter dialog's first state and connects every reaction. Once per view.
    void install();

    // The reaction of the remote control type combo box, run on each change of its value.
    void controlTypeChanged();
    // The control type the serial-number field names (NA while it names none).
    quorra::display::Display::ControlType detectedControlType() const { return m_detected; }
    void setDetectedControlType(quorra::display::Display::ControlType type);
    void setPictures(Pictures pictures) { m_pictures = std::move(pictures); }

    // The field's rules run again whenever it gains or loses the focus.
    void checkOnFocus(const char* fieldName);
    // Runs `shown` each time the widget is shown again (the page entering the window).
    void onShown(QWidget* widget, std::function<void()> shown);

    // Shortest decimal text of a hub ratio ("1.7", "0.53").
    static QString ratioText(double ratio);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    template <class T>
    T* find(const char* name) const;
    void setVisible(const char* name, bool visible) const;
    bool isShown(const char* name) const;
    QString text(const char* name) const;
    bool checked(const char* name) const;
    void prepareExtraDialog();
    void updateAcceptButton();
    void extraFieldCascade(bool on, const char* nameField, const char* valueField, const char* setFixBox);
    void iotChanged(bool on);
    void hubChanged();
    QString localized(const char* key, const char* fallback) const;

    QPointer<QWidget> m_root;
    const QorConfigurationForm& m_form;
    core::helpers::BundlePtr m_bundle;
    const bool& m_controlTypeChangedDynamically;
    std::function<void()> m_showControlTypeDialog;
    quorra::display::Display::ControlType m_detected = quorra::display::Display::ControlType::NA;
    Pictures m_pictures;
    QList<QPointer<QWidget>> m_focusWatched;
    QPointer<QWidget> m_watched;
    std::function<void()> m_shown;
};

} // namespace gantrel::basic::controllers
