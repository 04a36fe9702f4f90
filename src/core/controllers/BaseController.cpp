/*
 * Links a controller to the observable models it watches, the shared settings and the language
 * bundle, and supplies helpers for text fields, validators, grids and groups of controls. A change
 * notice goes from the observable to the ObserverHandle, which filters it and passes it to
 * runObserved, where the action stored by observe is looked up and run. Two locks share the work:
 * the handle's covers a whole delivery, while m_observedMutex covers just the map of actions. The
 * bundle has to be set by initialize or relabel before a unit label is asked for, or the lookup
 * throws.
 */
#include "core/controllers/BaseController.h"

#include "core/ServiceGantrelApp.h"
#include "core/ViewLoader.h"
#include "core/controllers/MainController.h"
#include "core/helpers/VelkoColors.h"
#include "core/helpers/ui/BubbleTooltip.h"
#include "core/helpers/validators/ValidatorBase.h"
#include "utility/Observable.h"
#include "utility/OutputConsole.h"

#include <QAbstractButton>
#include <QDesktopServices>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QStyle>
#include <QUrl>
#include <QWidget>

#include <iostream>

namespace gantrel::core::controllers {

// The object registered with observables (they hold it weakly). It forwards to its controller
// until the controller detaches it in its destructor; the lock makes detaching wait for a call
// in flight, so no call ever reaches a destroyed controller.
class BaseController::ObserverHandle : public utility::PropertyChangeListener
{
public:
    explicit ObserverHandle(BaseController* owner) : m_owner(owner) {}
    // Same filter as Observer::propertyChange, but with no virtual call on the owner, which may be
    // in the middle of its destruction when the notice comes in.
    void propertyChange(const utility::PropertyChangeEvent& event) override
    {
        if (event.getPropertyName() != utility::Observable::CHANGED)
            return;
        const QVariant& value = event.getNewValue();
        // The type is compared before the value because QVariant::toBool also accepts other types:
        // an integer 1 would otherwise pass as true.
        if (value.metaType() != QMetaType::fromType<bool>() || !value.toBool())
            return;
        utility::Observable* source = event.sourceAs<utility::Observable>();
        if (!source)
            return;
        // Held while the action runs, so detach on another thread waits for the action to end. An
        // action must therefore not wait for the thread that is detaching.
        std::lock_guard lock(m_mutex);
        if (m_owner)
            m_owner->runObserved(*source);
    }
    void detach()
    {
        std::lock_guard lock(m_mutex);
        m_owner = nullptr;
    }

private:
    // Recursive because an action runs with this lock held and may, on the same thread, stop
    // deliveries or set off another observed change; a plain mutex would block there.
    std::recursive_mutex m_mutex;
    BaseController* m_owner;
};

BaseController::BaseController() : m_observerHandle(std::make_shared<ObserverHandle>(this)) {}

BaseController::~BaseController()
{
    stopDeliveries();
}

// Device references, settings and bundle are all in place before onLoad, which comes last so that
// a page can use them there. The main controller and the settings may both be absent; the unit
// systems and the animation flag then keep their defaults.
void BaseController::initialize(const QString& location, const helpers::BundlePtr& resources)
{
    Q_UNUSED(location);
    if (auto main = ServiceGantrelApp::getMainController()) {
        main->fillDeviceRefs(*this);
    }
    m_console = utility::OutputConsole::instance();
    // Stored atomically to match the atomic load in getSettings, since relabel can replace the
    // pointer while another thread reads it.
    std::atomic_store(&m_settings, ServiceGantrelApp::getSettings());
    m_role.store(ServiceGantrelApp::getRole());
    m_viewLoader = ServiceGantrelApp::getLoader();
    if (const auto settings = getSettings()) {
        m_animationEnabled.store(settings->isAnimation());
        // The unit systems are copies: relabel replaces the settings object but leaves these as
        // they were read here.
        m_distanceUnitSystem = settings->getDistanceSystem();
        m_temperatureUnitSystem = settings->getTemperatureSystem();
    }
    m_bundle = resources;
    m_primaryStage = ServiceGantrelApp::getPrimaryStage();
    onLoad();
}

// The new bundle is stored before onRelabel runs, because the texts composed there are read from
// m_bundle. When the application has no settings to give, the previous ones stay in force.
void BaseController::relabel(const helpers::BundlePtr& bundle)
{
    m_bundle = bundle;
    if (auto settings = ServiceGantrelApp::getSettings())
        std::atomic_store(&m_settings, std::move(settings));
    ViewLoader::relabelTexts(m_viewRoot, bundle);
    onRelabel();
}

bool BaseController::unLoad()
{
    // A refusal leaves every subscription in place, so the controller goes on receiving changes.
    if (!onUnLoad())
        return false;
    dropSubscriptions();
    return true;
}

void BaseController::dropSubscriptions()
{
    std::unordered_map<utility::Observable*, std::function<void()>> observed;
    {
        std::lock_guard lock(m_observedMutex);
        // Swapping the map out keeps the calls to the observables outside the lock. A notice that
        // arrives in the meantime finds no entry in runObserved and does nothing.
        observed.swap(m_observedActions);
    }
    // The keys are plain pointers that are dereferenced here, so each observable still subscribed
    // to must be alive.
    for (auto& [observable, action] : observed)
        observable->removePropertyChangeListener(m_observerHandle.get());
}

void BaseController::stopDeliveries()
{
    m_observerHandle->detach();
}

// Deliveries stop first, so onUnLoad can take the page apart without an action starting in the
// middle. Since unLoad calls a virtual method, this belongs in the destructor of a class that
// implements onUnLoad, not in this base's destructor.
void BaseController::stopObserving()
{
    stopDeliveries();
    unLoad();
    // Also for controllers whose onUnLoad refuses (the windows): nothing stays registered.
    dropSubscriptions();
}

void BaseController::observe(utility::Observable& observable, std::function<void()> action)
{
    {
        std::lock_guard lock(m_observedMutex);
        if (m_observedActions.contains(&observable))
            return;
        // The action is stored before the listener is added, so a change fired right after
        // registration already finds it. The registration itself is made outside the lock.
        m_observedActions.emplace(&observable, std::move(action));
    }
    observable.addPropertyChangeListener(m_observerHandle);
}

void BaseController::update(utility::Observable& observable)
{
    // A direct call does not pass through the handle or its lock, so the caller must keep the
    // controller alive until it returns.
    runObserved(observable);
}

void BaseController::runObserved(utility::Observable& observable)
{
    std::function<void()> action;
    {
        std::lock_guard lock(m_observedMutex);
        const auto it = m_observedActions.find(&observable);
        if (it == m_observedActions.end())
            return;
        // The action is copied and run after the lock is released. It can then call observe or
        // dropSubscriptions, which take the same non-recursive mutex, and its map entry may
        // disappear while it runs.
        action = it->second;
    }
    if (action)
        action();
}

std::size_t BaseController::observedCount() const
{
    std::lock_guard lock(m_observedMutex);
    return m_observedActions.size();
}

QString BaseController::unitText(const char* metricKey, const char* imperialKey,
                                 settings::Settings::UNIT_SYSTEM system) const
{
    const QString key = QString::fromLatin1(system == settings::Settings::UNIT_SYSTEM::METRIC ? metricKey : imperialKey);
    const auto text = m_bundle ? m_bundle->get(key) : std::nullopt;
    if (!text)
        throw MissingResourceError("Can't find resource for bundle, key " + key.toStdString());
    return *text;
}

QString BaseController::getDistanceUnitsString() const
{
    return unitText("units.km", "units.mile", m_distanceUnitSystem);
}
QString BaseController::getLengthUnitsString() const
{
    // Length, like speed, follows the distance setting; only temperature has a unit system of its
    // own.
    return unitText("units.cm", "units.inch", m_distanceUnitSystem);
}
QString BaseController::getSpeedUnitsString() const
{
    return unitText("units.km_h", "units.mile_h", m_distanceUnitSystem);
}
QString BaseController::getTemperatureUnitsString() const
{
    return unitText("units.celsius", "units.fahrenheit", m_temperatureUnitSystem);
}

namespace {

// Here "selectable" means read-only: with true the user can still select and copy the text but not
// edit it. That is why disableTextFields passes true and enableTextFields passes false.
void setSelectable(QLineEdit* field, bool selectable)
{
    field->setReadOnly(selectable);
    field->setProperty("selectableTextField", selectable);
    // Qt does not re-evaluate style sheet rules when a dynamic property changes; unpolishing and
    // polishing again makes rules on selectableTextField take effect.
    field->style()->unpolish(field);
    field->style()->polish(field);
}

// Moves every item of the grid whose row (column) index is above `index` one back and removes
// those at `index`.
void deleteLine(QGridLayout* grid, int index, bool rows)
{
    if (!grid)
        return;
    struct Cell
    {
        QLayoutItem* item;
        int row, column, rowSpan, columnSpan;
    };
    QList<Cell> keep;
    QList<QLayoutItem*> drop;
    // The grid is emptied completely and then refilled, as QGridLayout cannot move an item in
    // place. Deleting row 1 of rows 0, 1 and 2 keeps row 0, drops the items of row 1 and puts
    // those of row 2 back as row 1. An item is judged by the row or column it starts in.
    while (grid->count() > 0) {
        int r = 0, c = 0, rs = 1, cs = 1;
        // The position has to be read before takeAt, after which index 0 means the next item.
        grid->getItemPosition(0, &r, &c, &rs, &cs);
        QLayoutItem* item = grid->takeAt(0);
        const int at = rows ? r : c;
        if (at == index) {
            drop.append(item);
            continue;
        }
        if (at > index)
            (rows ? r : c) -= 1;
        keep.append({item, r, c, rs, cs});
    }
    for (const auto& cell : keep)
        grid->addItem(cell.item, cell.row, cell.column, cell.rowSpan, cell.columnSpan);
    // A layout item does not own its widget, so both are disposed of. The widget goes through
    // deleteLater because its own signal handler may be what led here.
    for (QLayoutItem* item : drop) {
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
}

// The validators of one text field, kept as a child of the field so they go with it.
class FieldValidators : public QObject
{
public:
    static constexpr const char* kName = "gantrelFieldValidators";

    // Finds the list among the field's direct children by object name, then confirms the type with
    // dynamic_cast, since the class has no Q_OBJECT for qobject_cast to use. A new list gets the
    // field as its parent, so the next call finds it.
    static FieldValidators* of(QLineEdit* field, bool create)
    {
        for (QObject* child : field->children())
            if (child->objectName() == QLatin1String(kName))
                if (auto* found = dynamic_cast<FieldValidators*>(child))
                    return found;
        if (!create)
            return nullptr;
        auto* made = new FieldValidators(field);
        made->setObjectName(QLatin1String(kName));
        return made;
    }

    // Runs every validator; true when none reports an error.
    bool validateAll() const
    {
        bool passed = true;
        for (const auto& v : validators)
            if (v) {
                // Each validator runs before the result is combined, so one failure does not keep
                // the later ones from updating their state.
                v->validate();
                passed = passed && !v->getHasErrors();
            }
        return passed;
    }

    // The messages of the validators that found the text wrong, one a line.
    QString failedRules() const
    {
        QStringList lines;
        for (const auto& v : validators)
            if (v && v->getHasErrors() && !v->getMessage().isEmpty() && !lines.contains(v->getMessage()))
                lines << v->getMessage();
        return lines.join(QLatin1Char('\n'));
    }

    // Weak pointers, because a validator that already had another parent may be destroyed before
    // the field; a null entry is skipped.
    QList<QPointer<helpers::validators::ValidatorBase>> validators;
    QString ownToolTip; // the field's tooltip while it is valid
    // True while the tooltip shows failure messages instead of the field's own text.
    bool marked = false;

private:
    using QObject::QObject;
};

// The underline colours of a text field, focused and unfocused.
void setFieldColours(QLineEdit* field, const QColor& focus, const QColor& unfocus)
{
    field->setProperty("focusColor", focus);
    field->setProperty("unFocusColor", unfocus);
    // This replaces the whole style sheet of the field. The first placeholder takes the unfocused
    // colour and the second the focused one, the reverse of the parameter order.
    field->setStyleSheet(
        QStringLiteral("QLineEdit { border-bottom: 1px solid %1; } QLineEdit:focus { border-bottom: 2px solid %2; }")
            .arg(unfocus.name(), focus.name()));
}

} // namespace

void BaseController::addValidator(QLineEdit* field, helpers::validators::ValidatorBase* validator)
{
    if (!field || !validator)
        return;
    FieldValidators* list = FieldValidators::of(field, true);
    // Adding the same validator twice stops here, before a second connection is made that would
    // handle each error change twice.
    if (list->validators.contains(validator))
        return;
    if (!validator->parent())
        validator->setParent(field);
    validator->setSrcControl(field);
    list->validators.append(validator);
    // One text listener per field runs all of its validators.
    if (list->validators.size() == 1) {
        // Entries are only ever appended, so the size is 1 exactly once and the text listener is
        // connected a single time.
        QPointer<FieldValidators> guard(list);
        connect(field, &QLineEdit::textChanged, list, [guard] {
            if (guard)
                guard->validateAll();
        });
    }
    QPointer<QLineEdit> target(field);
    QPointer<FieldValidators> guard(list);
    connect(validator, &helpers::validators::ValidatorBase::hasErrorsChanged, field, [target, guard](bool hasErrors) {
        if (!target)
            return;
        if (hasErrors)
            setFieldColours(target, helpers::VelkoColors::ERROR_COLOR, helpers::VelkoColors::ERROR_COLOR);
        else
            setFieldColours(target, helpers::VelkoColors::FOCUS_COLOR, helpers::VelkoColors::UNFOCUS_COLOR);
        if (!guard)
            return;
        // A marked field tells why in its tooltip; the field's own tooltip comes back once it is valid.
        if (!guard->marked)
            guard->ownToolTip = target->toolTip();
        // The messages come from all validators of the field, so when one of two failing rules is
        // met the tooltip still names the other. The own tooltip is saved only while unmarked;
        // otherwise a second failure would save the first one's message as the field's own text.
        const QString why = guard->failedRules();
        guard->marked = !why.isEmpty();
        target->setToolTip(guard->marked ? why : guard->ownToolTip);
    });
}

bool BaseController::validateTextFields(const QList<QLineEdit*>& fields) const
{
    bool passed = true;
    for (QLineEdit* field : fields) {
        if (!field)
            continue;
        // The call stands to the left of && on purpose: the other way round, one failed field
        // would keep the following ones from being checked.
        if (const FieldValidators* list = FieldValidators::of(field, false))
            passed = list->validateAll() && passed;
    }
    return passed;
}

void BaseController::resetSliders(const QList<QSlider*>& sliders)
{
    for (QSlider* s : sliders)
        if (s)
            s->setValue(s->minimum());
}

void BaseController::resetToggles(const QList<QAbstractButton*>& toggles)
{
    for (QAbstractButton* t : toggles)
        if (t)
            t->setChecked(false);
}

void BaseController::appenedToTooltip(const QString& text, const QList<helpers::ui::BubbleTooltip*>& tooltips)
{
    for (helpers::ui::BubbleTooltip* t : tooltips)
        if (t)
            t->setText(t->text() + text);
}

void BaseController::removeFromUniformedVerticalGrid(QGridLayout* grid, QWidget* node)
{
    if (!grid || !node)
        return;
    const int nodeIndex = grid->indexOf(node);
    if (nodeIndex < 0)
        return;
    const int columns = grid->columnCount();
    const int rows = grid->rowCount();
    // The cells by position (the first item at a position wins).
    auto table = [grid, rows, columns] {
        QList<QLayoutItem*> cells(rows * columns, nullptr);
        for (int i = 0; i < grid->count(); ++i) {
            int r = 0, c = 0, rs = 1, cs = 1;
            grid->getItemPosition(i, &r, &c, &rs, &cs);
            // Positions are flattened row by row: with 3 columns, row 1 column 0 is entry 3.
            if (r >= 0 && r < rows && c >= 0 && c < columns && !cells[r * columns + c])
                cells[r * columns + c] = grid->itemAt(i);
        }
        return cells;
    };
    int r0 = 0, c0 = 0, rs = 1, cs = 1;
    grid->getItemPosition(nodeIndex, &r0, &c0, &rs, &cs);
    // Taken while the node is still in the grid. removeWidget then deletes the node's layout item,
    // so its entry in this list must not be used; the loop below starts one past it.
    const QList<QLayoutItem*> cells = table();
    // The node leaves the grid and the view; its owner stays as it is.
    grid->removeWidget(node);
    node->hide();
    if (columns < 1)
        return;
    // With 3 columns and the node at row 0 column 1, free is 1. The item at position 2 moves to
    // row 0 column 1, the one at position 3 to row 0 column 2, and so on until an empty cell or
    // the end.
    int free = r0 * columns + c0;
    for (int next = free + 1; next < cells.size() && cells[next]; ++next) {
        // The index is looked up anew each time, because taking and adding items shifts the
        // indexes in the layout.
        QLayoutItem* item = grid->takeAt(grid->indexOf(cells[next]));
        grid->addItem(item, free / columns, free % columns);
        free = next;
    }
    // A second snapshot is needed, since the first still shows the items where they were before
    // the move.
    const QList<QLayoutItem*> after = table();
    bool lastRowEmpty = true;
    for (int c = 0; c < columns && lastRowEmpty; ++c)
        lastRowEmpty = after[(rows - 1) * columns + c] == nullptr;
    if (lastRowEmpty) {
        // Qt keeps the row count; dropping the row's constraints closes it.
        grid->setRowMinimumHeight(rows - 1, 0);
        grid->setRowStretch(rows - 1, 0);
    }
}

void BaseController::disableTextFields(const QList<QLineEdit*>& fields)
{
    for (QLineEdit* f : fields)
        if (f)
            setSelectable(f, true);
}

void BaseController::enableTextFields(const QList<QLineEdit*>& fields)
{
    for (QLineEdit* f : fields)
        if (f)
            setSelectable(f, false);
}

void BaseController::resetLabels(const QList<QLabel*>& labels)
{
    for (QLabel* l : labels)
        if (l)
            l->setText(QString(""));
}

void BaseController::resetTxtFields(const QList<QLineEdit*>& fields)
{
    for (QLineEdit* f : fields)
        if (f)
            f->setText(QString(""));
}

void BaseController::appenedToLabel(const QString& text, const QList<QLabel*>& labels)
{
    for (QLabel* l : labels)
        if (l)
            l->setText(l->text() + text);
}

void BaseController::deleteRow(QGridLayout* grid, int row)
{
    deleteLine(grid, row, true);
}

void BaseController::deleteColumn(QGridLayout* grid, int column)
{
    deleteLine(grid, column, false);
}

// Strict parsing turns a malformed address into an invalid QUrl, which openUrl refuses. The
// exception thrown for a refusal is caught right here, so the caller sees no error.
void BaseController::open_url(const QString& url)
{
    try {
        if (!QDesktopServices::openUrl(QUrl(url, QUrl::StrictMode)))
            throw std::runtime_error("No web browser found");
    } catch (const std::exception& e) {
        utility::OutputConsole::error(QString::fromUtf8(e.what()));
    }
}

} // namespace gantrel::core::controllers
