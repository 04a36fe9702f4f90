#pragma once
// Base of every page controller and of the main, settings, update and calibration window
// controllers: the life cycle (initialize -> onLoad, onLayOut on each entry into the window,
// unLoad), subscriptions to observable device models, and the shared objects every page reads.
//
// Controllers live on the UI thread. update() may run on any thread (the thread that fired the
// change); the subscription map is guarded, and a controller that has been destroyed or
// unloaded is never called again.

#include "core/auth/AuthRoles.h"
#include "core/helpers/MessageBundle.h"
#include "core/settings/Settings.h"
#include "utility/Observer.h"

#include <QMainWindow>
#include <QObject>
#include <QWidget>
#include <QPointer>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <unordered_map>

class QAbstractButton;
class QGridLayout;
class QLabel;
class QLineEdit;
class QSlider;
class QMainWindow;
class QWidget;

namespace gantrel::utility {
class OutputConsole;
}

namespace gantrel::core {
class ViewLoader;
}
namespace gantrel::core::helpers::validators {
class ValidatorBase;
}
namespace gantrel::core::helpers::ui {
class BubbleTooltip;
}

namespace gantrel::core::controllers {

// A bundle key the unit-label helpers need is missing.
class MissingResourceError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class BaseController : public QObject, public utility::Observer
{
    Q_OBJECT
public:
    BaseController();
    ~BaseController() override;

    // Called by the view loader once the view is built and bound (bindView); fills the shared
    // references, has the installed families fill their device references where the controller
    // has them, and ends with onLoad. A failure propagates to whoever loads the view.
    virtual void initialize(const QString& location, const helpers::BundlePtr& resources);
    // Called by the view loader with the root of the freshly built view, before initialize.
    // Controllers look up their controls by object name here.
    virtual void bindView(QWidget* root) { m_viewRoot = root; }

    virtual QString getPageTitle() const = 0;
    // The view resource name ("core/assets/views/Blank").
    virtual QString getViewResourcePath() const = 0;
    virtual void onLayOut() = 0;
    virtual void onLoad() = 0;
    virtual bool onUnLoad() = 0;

    // Asks onUnLoad; when it agrees, drops every subscription and returns true.
    bool unLoad();

    // After a change of language, on the UI thread: takes `bundle` and the settings now in
    // force, gives the view's bundle texts the new language and lets onRelabel redo the texts the
    // controller set itself. Everything the controller has read or shows stays.
    void relabel(const helpers::BundlePtr& bundle);

    // Binds an action to an observable; a second call for the same observable keeps the first
    // action. The observable must outlive the subscription (device roots live for the process)
    // or the controller must be unloaded first.
    void observe(utility::Observable& observable, std::function<void()> action);
    void update(utility::Observable& observable) override;
    std::size_t observedCount() const;

    const helpers::BundlePtr& getBundle() const { return m_bundle; }
    std::shared_ptr<settings::Settings> getSettings() const { return std::atomic_load(&m_settings); }
    QMainWindow* getPrimaryStage() const { return m_primaryStage; }
    QWidget* viewRoot() const { return m_viewRoot; }
    auth::AuthRoles role() const { return m_role.load(); }

    // Unit labels from the bundle (metric or imperial by the settings copied at initialize);
    // a missing key throws MissingResourceError.
    QString getDistanceUnitsString() const;
    QString getLengthUnitsString() const;
    QString getSpeedUnitsString() const;
    QString getTemperatureUnitsString() const;

    // Validated text fields: the validator (parented to the field when it has no parent) is
    // run on every text change, and the field's underline turns to the error colour while the
    // validator reports an error. A field may carry several validators.
    virtual void addValidator(QLineEdit* field, helpers::validators::ValidatorBase* validator);
    // Runs every validator of every field (no stop at the first failure, so each invalid field
    // shows its error); true when all pass. Null entries and fields without validators pass.
    bool validateTextFields(const QList<QLineEdit*>& fields) const;

    // Small helpers over groups of controls.
    static void disableTextFields(const QList<QLineEdit*>& fields);
    static void enableTextFields(const QList<QLineEdit*>& fields);
    static void resetLabels(const QList<QLabel*>& labels);
    static void resetTxtFields(const QList<QLineEdit*>& fields);
    static void appenedToLabel(const QString& text, const QList<QLabel*>& labels);
    // Each slider to its minimum; each toggle deselected.
    static void resetSliders(const QList<QSlider*>& sliders);
    static void resetToggles(const QList<QAbstractButton*>& toggles);
    // Each present tooltip's text gets `text` appended; null entries are skipped.
    static void appenedToTooltip(const QString& text, const QList<helpers::ui::BubbleTooltip*>& tooltips);
    // Removes one row (column) of a grid and moves the following ones up (left).
    static void deleteRow(QGridLayout* grid, int row);
    static void deleteColumn(QGridLayout* grid, int column);
    // For a grid used as a list of cells in reading order: removes `node` (not deleted) and
    // moves each following cell back one position, up to the first empty one. A node that is
    // not in the grid changes nothing.
    static void removeFromUniformedVerticalGrid(QGridLayout* grid, QWidget* node);
    // Opens the address in the user's browser; failures go to standard error only.
    static void open_url(const QString& url);

protected:
    // The texts the controller composed itself (statuses, headings, table headers), in the
    // language of m_bundle now. Nothing to do by default.
    virtual void onRelabel() {}

    // Detaches the controller from every observable now, waiting out a delivery in flight;
    // no action runs afterwards. For destructors of controllers whose actions use members of
    // their own, which go before this base does.
    void stopObserving();
    // Only the first half of stopObserving: no action runs from now on (a delivery in flight is
    // waited out), and nothing is asked of the observables, which need not be alive any more.
    void stopDeliveries();
    // Drops every subscription now, whatever onUnLoad answers (a window that closes); a
    // delivery already running on another thread may still finish.
    void dropSubscriptions();

    helpers::BundlePtr m_bundle;
    QPointer<QMainWindow> m_primaryStage;
    std::shared_ptr<settings::Settings> m_settings;
    std::atomic<auth::AuthRoles> m_role{auth::AuthRoles::BASIC};
    ViewLoader* m_viewLoader = nullptr;
    std::shared_ptr<utility::OutputConsole> m_console;
    QPointer<QWidget> m_viewRoot;

    std::atomic<bool> m_animationEnabled{true};
    settings::Settings::UNIT_SYSTEM m_distanceUnitSystem = settings::Settings::UNIT_SYSTEM::METRIC;
    settings::Settings::UNIT_SYSTEM m_temperatureUnitSystem = settings::Settings::UNIT_SYSTEM::METRIC;

private:
    class ObserverHandle;
    // Runs the action bound to the observable (not virtual: safe while the object is destroyed).
    void runObserved(utility::Observable& observable);
    QString unitText(const char* metricKey, const char* imperialKey, settings::Settings::UNIT_SYSTEM system) const;

    std::shared_ptr<ObserverHandle> m_observerHandle;
    mutable std::mutex m_observedMutex;
    std::unordered_map<utility::Observable*, std::function<void()>> m_observedActions;
};

} // namespace gantrel::core::controllers
