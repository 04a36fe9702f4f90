#include "basic/controllers/LogMemoryPageBase.h"

#include "basic/controllers/FlowLayout.h"
#include "basic/controllers/LogMemoryRowDelegate.h"
#include "core/helpers/CustomFileChooser.h"
#include "core/helpers/Utilities.h"
#include "core/helpers/ui/AutoCompleteComboBoxListener.h"

#include <QAbstractItemModel>
#include <QBoxLayout>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStackedWidget>

#include <algorithm>

namespace gantrel::basic::controllers {

// --- filter chip --------------------------------------------------------------------------------

LogMemoryPageBase::FilterComponentStackPane::FilterComponentStackPane(LogMemoryPageBase* page, QString name,
                                                                      FilterPtr filter)
    : LogFilterChip(std::move(name), std::move(filter), [page, this](const QString& chipName) {
        if (page->m_activeFilters)
            page->removeFilter(chipName);
        else
            deleteLater();
    })
{
}

// --- life cycle and view ------------------------------------------------------------------------

LogMemoryPageBase::LogMemoryPageBase(QPoint popUpOrigin) : m_popUpOrigin(popUpOrigin) {}

LogMemoryPageBase::~LogMemoryPageBase() = default;

QString LogMemoryPageBase::text(const char* key, const QString& fallback) const
{
    return core::helpers::Utilities::getLocalizedString(m_bundle, QString::fromLatin1(key), fallback);
}

LogPageTools::Text LogMemoryPageBase::textLookup() const
{
    return [this](const char* key, const QString& fallback) { return text(key, fallback); };
}

void LogMemoryPageBase::bindView(QWidget* root)
{
    BaseController::bindView(root);
    const auto find = [root](auto& out, const char* name) {
        using T = std::remove_pointer_t<decltype(out.data())>;
        out = root->findChild<T*>(QString::fromLatin1(name));
    };
    find(m_rootStack, "rootStack");
    find(m_btnDeleteLogs, "btnDeleteLogs");
    find(m_btnSaveLogs, "btnSaveLogs");
    find(m_btnReadLogs, "btnReadLogs");
    find(m_progressBar, "progressBar");
    find(m_logCounterLbl, "logCounterLbl");
    find(m_logsListParent, "logsListParent");
    find(m_logsListView, "logsListView");
    find(m_detailsBox, "detailsBox");
    find(m_detailsTelemetryBox, "detailsTelemetryBox");
    find(m_btnAddFilters, "btnAddFilters");
    find(m_btnClearFilters, "btnClearFilters");
    find(m_btnExportFilters, "btnExportFilters");
    find(m_btnLoadFilters, "btnLoadFilters");
    find(m_btnAddFilter, "btnAddFilter");
    find(m_floatingSessionBox, "floatingSessionBox");
    find(m_signalComboBox, "signalComboBox");
    find(m_filterInputStack, "filterInputStack");
    find(m_blankFilterStack, "blankFilterStack");
    find(m_multiChoiceFilterStack, "multiChoiceFilterStack");
    find(m_booleanFilterStack, "booleanFilterStack");
    find(m_dateFilterStack, "dateFilterStack");
    find(m_multiChoicePane, "multiChoicePane");
    find(m_trueCheckBox, "trueCheckBox");
    find(m_falseCheckBox, "falseCheckBox");
    find(m_dateField1, "dateField1");
    find(m_dateField2, "dateField2");
    find(m_filtersPane, "filtersPane");

    LogPageTools::connectButtons(this, root);

    LogPageTools::setUpFilterWidgets(root, m_trueCheckBox, m_falseCheckBox, m_filtersPane, m_multiChoicePane,
                                     m_booleanFilterGroup, m_filtersLayout, m_multiChoiceLayout);
}

void LogMemoryPageBase::setUpList(QAbstractItemModel* model, const std::array<int, 6>& widths)
{
    // Rows are painted from the model, only those on screen; a filter change is one reset.
    m_logsListView->setModel(model);
    m_rowDelegate = new LogMemoryRowDelegate(LogPageTools::rowFont(), m_logsListView, widths);
    m_logsListView->setItemDelegate(m_rowDelegate);
    m_logsListView->setUniformItemSizes(true);
    m_logsListView->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    connect(model, &QAbstractItemModel::modelReset, this, [this] { fitNameColumn(); });
    m_logsListView->setSelectionMode(QAbstractItemView::SingleSelection);
    m_logsListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
}

void LogMemoryPageBase::onLayOut()
{
    prepareView();
    prepareCommonView();
    updateButtons();
}

void LogMemoryPageBase::prepareCommonView()
{
    if (m_signalComboBox) {
        m_autoComplete = LogPageTools::setUpChooser(*m_signalComboBox, filterNames());
        connect(m_signalComboBox, &QComboBox::currentTextChanged, this, [this](const QString& value) {
            layoutFilterStackPane(value.isEmpty() ? std::nullopt : std::optional<QString>(value));
        });
    }
    if (m_dateField1 && m_dateField2)
        for (QLineEdit* field : {m_dateField1.data(), m_dateField2.data()})
            connect(field, &QLineEdit::textChanged, this, [this] {
                if (m_inputKind == InputKind::Date)
                    updateDateFilter();
            });
    if (m_booleanFilterGroup)
        connect(m_booleanFilterGroup, &QButtonGroup::buttonToggled, this, [this] {
            if (m_inputKind == InputKind::Toggle)
                updateToggleFilter();
        });
    setUpColumnHeads();
    if (m_logsListParent && !m_emptyNotice) {
        if (auto* grid = qobject_cast<QGridLayout*>(m_logsListParent->layout())) {
            m_emptyNotice = new QLabel(m_logsListParent);
            m_emptyNotice->setObjectName(QStringLiteral("emptyLogNotice"));
            m_emptyNotice->setProperty("styleClass", QStringLiteral("bold"));
            grid->addWidget(m_emptyNotice, 0, 0, Qt::AlignCenter);
            m_emptyNotice->hide();
        }
    }
    if (m_logsListView)
        connect(m_logsListView->selectionModel(), &QItemSelectionModel::currentChanged, this,
                [this] { onSelectionChanged(); });
    if (m_btnAddFilter)
        m_btnAddFilter->setEnabled(false);
    onActiveFiltersChanged();
    resetView();
}

void LogMemoryPageBase::setUpColumnHeads()
{
    if (!m_rootStack || !m_logsListView || !m_rowDelegate)
        return;
    auto* heads = m_rootStack->findChild<QLayout*>(QStringLiteral("columnHeader"));
    auto* outer = heads ? qobject_cast<QBoxLayout*>(heads->parent()) : nullptr;
    if (!outer)
        return;
    // The heads leave their layout for a row of their own that the page places cell by cell,
    // so a head stays over its column at any width and scrolls sideways with the rows.
    m_columnHeadRow = new QWidget(m_rootStack);
    m_columnHeadRow->setObjectName(QStringLiteral("columnHeadRow"));
    m_columnHeadRow->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    m_columnHeads = new QWidget(m_columnHeadRow);
    // The heads in the rows' face, so that each fits its column as the rows do. The window's
    // style sheet gives every label a face and size that would win over setFont; the head's own
    // sheet wins over the window's (setFont keeps the monospace hint for the fallback face).
    const QFont font = LogPageTools::rowFont();
    const QString style = QStringLiteral("font-family: \"%1\"; font-size: %2px;").arg(font.family()).arg(font.pixelSize());
    int height = 0;
    for (int i = 0; i < LogMemoryRowDelegate::COLUMNS; ++i)
        if (auto* header = m_rootStack->findChild<QLabel*>(QStringLiteral("columnHeader%1").arg(i))) {
            heads->removeWidget(header);
            header->setParent(m_columnHeads);
            header->setMinimumSize(0, 0);
            header->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
            header->setFont(font);
            header->setStyleSheet(style);
            header->show();
            height = std::max(height, header->sizeHint().height());
        }
    const int index = outer->indexOf(heads);
    outer->removeItem(heads);
    delete heads;
    m_columnHeadRow->setFixedHeight(height);
    outer->insertWidget(index, m_columnHeadRow);

    m_columnHeadRow->installEventFilter(this);
    m_logsListView->viewport()->installEventFilter(this);
    QScrollBar* bar = m_logsListView->horizontalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, [this] { placeColumnHeads(); });
    connect(bar, &QScrollBar::rangeChanged, this, [this] { placeColumnHeads(); });
    fitNameColumn();
}

void LogMemoryPageBase::showEmptyNotice(bool shown)
{
    if (!m_emptyNotice)
        return;
    m_emptyNotice->setText(text("event_log.empty_notice", QStringLiteral("The event log is empty.")));
    m_emptyNotice->setVisible(shown);
    if (shown)
        m_emptyNotice->raise();
}

void LogMemoryPageBase::fitNameColumn()
{
    if (!m_rowDelegate || !m_logsListView || !m_logsListView->model())
        return;
    QString head;
    if (m_columnHeads)
        if (auto* name = m_columnHeads->findChild<QLabel*>(QStringLiteral("columnHeader6")))
            head = name->text();
    if (m_rowDelegate->fitNames(*m_logsListView->model(), head))
        m_logsListView->doItemsLayout();
    placeColumnHeads();
}

void LogMemoryPageBase::placeColumnHeads()
{
    if (!m_columnHeadRow || !m_columnHeads || !m_logsListView || !m_rowDelegate)
        return;
    // The rows start at the viewport's left edge, moved left by the horizontal scroll.
    const QWidget* viewport = m_logsListView->viewport();
    const int left = viewport->mapTo(m_rootStack.data(), QPoint(0, 0)).x()
                     - m_columnHeadRow->mapTo(m_rootStack.data(), QPoint(0, 0)).x();
    const int rowWidth = std::max(viewport->width() + m_logsListView->horizontalScrollBar()->value(),
                                  m_rowDelegate->sizeHint(QStyleOptionViewItem(), QModelIndex()).width());
    const QRect row(0, 0, rowWidth, m_columnHeadRow->height());
    m_columnHeads->setGeometry(left - m_logsListView->horizontalScrollBar()->value(), 0, rowWidth, row.height());
    for (int i = 0; i < LogMemoryRowDelegate::COLUMNS; ++i)
        if (auto* header = m_columnHeads->findChild<QLabel*>(QStringLiteral("columnHeader%1").arg(i)))
            header->setGeometry(m_rowDelegate->cellRect(row, i));
}

bool LogMemoryPageBase::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize && m_logsListView
        && (watched == m_columnHeadRow || watched == m_logsListView->viewport()))
        placeColumnHeads();
    return BaseController::eventFilter(watched, event);
}

// --- erasing, buttons and counter ---------------------------------------------------------------

void LogMemoryPageBase::btnDeleteLogsClick()
{
    QPointer<LogMemoryPageBase> self(this);
    LogPageTools::confirmErase(m_rootStack, textLookup(), [self] {
        if (self)
            self->eraseConfirmed();
    });
}

void LogMemoryPageBase::updateButtons()
{
    const bool connected = moduleConnected();
    const bool reading = m_isReading.load();
    if (m_btnReadLogs)
        m_btnReadLogs->setEnabled(!reading && connected);
    if (m_btnDeleteLogs)
        m_btnDeleteLogs->setEnabled(!reading && connected);
    if (m_btnSaveLogs)
        m_btnSaveLogs->setEnabled(!reading && shownCount() > 0);
}

void LogMemoryPageBase::updateCounterLabel()
{
    LogPageTools::showCounter(m_logCounterLbl, countedTotal(), shownCount(), textLookup());
}

void LogMemoryPageBase::onRelabel()
{
    updateCounterLabel();
    fitNameColumn();
    if (m_emptyNotice)
        showEmptyNotice(m_emptyNotice->isVisible());
    if (m_detailsBox && m_detailsBox->isVisible())
        onSelectionChanged();
}

void LogMemoryPageBase::resetView()
{
    if (m_detailsBox)
        m_detailsBox->hide();
}

// --- selection and details ----------------------------------------------------------------------

void LogMemoryPageBase::btnCloseClick()
{
    if (m_logsListView) {
        m_logsListView->setCurrentIndex(QModelIndex());
        m_logsListView->clearSelection();
    }
    onSelectionChanged();
}

void LogMemoryPageBase::onSelectionChanged()
{
    const int row = m_logsListView && m_logsListView->currentIndex().isValid() ? m_logsListView->currentIndex().row()
                                                                               : -1;
    if (row < 0 || row >= shownCount() || !showDetails(row))
        resetView();
}

void LogMemoryPageBase::setDetail(const char* name, const QString& value)
{
    if (auto* label = m_detailsBox->findChild<QLabel*>(QString::fromLatin1(name)))
        label->setText(value);
}

void LogMemoryPageBase::showDetailsPane(bool telemetry)
{
    if (m_detailsTelemetryBox) {
        m_detailsTelemetryBox->setEnabled(telemetry);
        m_detailsTelemetryBox->setVisible(telemetry);
    }
    m_detailsBox->show();
    m_detailsBox->raise();
}

// --- filter pop-up ------------------------------------------------------------------------------

void LogMemoryPageBase::addFilters()
{
    if (!m_floatingSessionBox)
        return;
    placeFilterPopUp();
    m_floatingSessionBox->show();
    m_floatingSessionBox->raise();
}

void LogMemoryPageBase::closeFilterPopUp()
{
    LogPageTools::hidePopUp(m_floatingSessionBox);
}

void LogMemoryPageBase::placeFilterPopUp()
{
    if (m_floatingSessionBox)
        m_floatingSessionBox->move(m_popUpOrigin + QPoint(0, LogPageTools::chipsHeight(m_filtersLayout, m_filtersPane)));
}

void LogMemoryPageBase::setTempFilter(FilterPtr filter)
{
    m_tempFilter = std::move(filter);
    if (m_btnAddFilter)
        m_btnAddFilter->setEnabled(m_tempFilter != nullptr);
}

void LogMemoryPageBase::resetFilterInput(const std::optional<QString>& name)
{
    if (m_filterInputStack && m_blankFilterStack)
        m_filterInputStack->setCurrentWidget(m_blankFilterStack);
    setTempFilter(nullptr);
    m_inputKind = InputKind::None;
    m_inputName = name.value_or(QString());
    m_choiceValues.clear();
    LogPageTools::clearChoices(m_multiChoiceLayout);
    LogPageTools::untick(m_booleanFilterGroup);
}

void LogMemoryPageBase::showInput(InputKind kind, QWidget* stack)
{
    m_inputKind = kind;
    if (m_filterInputStack)
        m_filterInputStack->setCurrentWidget(stack);
}

void LogMemoryPageBase::showChoices(const QList<std::pair<QString, LogFilters::Value>>& choices)
{
    for (const auto& [label, value] : choices) {
        m_choiceValues.append(value);
        if (!m_multiChoiceLayout)
            continue;
        auto* box = new QCheckBox(label, m_multiChoicePane);
        m_multiChoiceLayout->addWidget(box);
        connect(box, &QCheckBox::toggled, this, [this] { updateMultiChoiceFilter(); });
    }
    showInput(InputKind::Multi, m_multiChoiceFilterStack);
}

void LogMemoryPageBase::updateMultiChoiceFilter()
{
    setTempFilter(LogPageTools::tickedChoices(m_multiChoiceLayout, m_choiceValues, m_inputName));
}

void LogMemoryPageBase::updateToggleFilter()
{
    setTempFilter(LogPageTools::toggleFilter(m_trueCheckBox, m_falseCheckBox, m_inputName));
}

// --- active filters -----------------------------------------------------------------------------

void LogMemoryPageBase::addFilter()
{
    if (!m_tempFilter)
        return;
    FilterMap next = LogPageTools::withFilter(m_activeFilters, m_tempFilter);
    setTempFilter(nullptr);
    setActiveFilters(std::move(next));
}

void LogMemoryPageBase::removeFilter(const QString& name)
{
    if (m_activeFilters)
        setActiveFilters(LogPageTools::withoutFilter(*m_activeFilters, name));
}

void LogMemoryPageBase::clearFilters()
{
    setActiveFilters(std::nullopt);
}

void LogMemoryPageBase::setActiveFilters(std::optional<FilterMap> filters)
{
    m_activeFilters = std::move(filters);
    onActiveFiltersChanged();
}

void LogMemoryPageBase::onActiveFiltersChanged()
{
    const bool any = LogPageTools::anyFilter(m_activeFilters);
    const QStringList names = LogPageTools::showFilterState(m_activeFilters, filterNames(), m_btnClearFilters,
                                                            m_btnExportFilters);
    reDrawFilterPane(any ? *m_activeFilters : FilterMap{});
    offerFilterNames(names);
    updateFilteredData();
}

void LogMemoryPageBase::reDrawFilterPane(const FilterMap& filters)
{
    if (!m_filtersLayout)
        return;
    // A chip of the same filter at the same place stays; the others go and new ones come.
    LogPageTools::redrawChips(*m_filtersLayout, *m_filtersPane, filters, true,
                              [this](const QString& name, const FilterPtr& filter) {
                                  return new FilterComponentStackPane(this, name, filter);
                              });
    placeFilterPopUp();
}

// --- files --------------------------------------------------------------------------------------

std::optional<QString> LogMemoryPageBase::chooseFile(const QString& title, const QString& description,
                                                     const QString& pattern, bool save, const QString& defaultName)
{
    return LogPageTools::askForFile(getPrimaryStage(), title, description, pattern, save, defaultName);
}

QString LogMemoryPageBase::defaultFileName(const QString& extension, const QString& content) const
{
    return core::helpers::CustomFileChooser::defaultFileName(savedFileFamily(), savedFileSerial(), extension, content);
}

void LogMemoryPageBase::btnSaveLogsClick()
{
    LogPageTools::saveLogs(m_rootStack,
                           chooseFile(QStringLiteral("Save Log Memory"), QStringLiteral("CSV"), QStringLiteral("*.csv"),
                                      true, defaultFileName(QStringLiteral("csv"), QStringLiteral("event_log"))),
                           [this] { return logsCsv(); });
}

void LogMemoryPageBase::exportFilters()
{
    if (!LogPageTools::anyFilter(m_activeFilters))
        return;
    const QByteArray json = writeFilterFile(*m_activeFilters);
    const auto chosen = chooseFile(
        LogPageTools::SAVE_FILTERS_TITLE, LogPageTools::FILTER_FILE_KIND, LogPageTools::FILTER_FILE_PATTERN, true,
        defaultFileName(LogPageTools::FILTER_FILE_PATTERN.section(u'.', -1), QStringLiteral("event_log_filters")));
    // A failure is the user's to see: on the page's console, the old file intact.
    if (const auto error = LogPageTools::saveFilters(chosen, json))
        filtersNotSaved(*error);
}

void LogMemoryPageBase::filtersNotSaved(const QString& error) const
{
    LogPageTools::print(true, QStringLiteral("Failed to save file: ") + error);
}

void LogMemoryPageBase::loadFilters()
{
    const auto chosen = chooseFile(LogPageTools::LOAD_FILTERS_TITLE, LogPageTools::FILTER_FILE_KIND,
                                   LogPageTools::FILTER_FILE_PATTERN, false, QString());
    if (!chosen)
        return;
    FilterMap filters = LogPageTools::loadFilters(*chosen,
                                                  [this](const QByteArray& bytes) { return readFilterFile(bytes); });
    if (!filters.empty())
        setActiveFilters(std::move(filters));
}

} // namespace gantrel::basic::controllers
