#pragma once
// The Quorra event-log page: reads the display's event log on a worker with a progress bar,
// keeps what the user's role may see, lists it with a details pane, narrows it with filters
// (editor pop-up and chips), erases the log on request, exports the records as CSV and saves
// and loads filter sets as ".sfilter" files. Laid out once; keeps its lists, filters and
// display subscription for the life of the process.
//
// Threads: everything but the read runs on the UI thread; the read runs on a worker thread and
// posts every list and control change back to the UI thread, in order.
#include "basic/controllers/LogMemoryPageBase.h"
#include "basic/controllers/quorra/QorLogFiltering.h"
#include "basic/controllers/quorra/QorLogMemoryRowModel.h"
#include "core/controllers/BaseController.h"
#include "core/controllers/quorra/QuorraDeviceRefs.h"
#include "quorra/ModuleState.h"
#include "quorra/eventlog/Log.h"
#include "utility/WorkerThread.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

class QLineEdit;

namespace gantrel::core {
class ViewLoader;
}
namespace gantrel::quorra::eventlog {
class LogReader;
}
namespace gantrel::connectivity {
class CANif;
}

namespace gantrel::basic::controllers {

class QorLogMemoryController : public LogMemoryPageBase, public core::controllers::QuorraDeviceRefs
{
    Q_OBJECT
public:
    using Log = quorra::eventlog::Log;

    static inline const QString CLASS_NAME = QStringLiteral("basic::controllers::QorLogMemoryController");
    static inline const QString VIEW = QStringLiteral("basic/assets/views/QorLogMemoryView");

    // Registers the page's controller class and its view.
    static void registerPage(core::ViewLoader& loader);

    QorLogMemoryController();
    ~QorLogMemoryController() override;

    QString getViewResourcePath() const override { return VIEW; }
    void bindView(QWidget* root) override;
    void onLoad() override;

    // View handlers.
    void btnReadLogsClick() override;
    void eraseConfirmed() override;

    // Page operations.
    void layoutFilterStackPane(const std::optional<QString>& name) override;
    void updateRoleFilteredData();
    void updateFilteredData() override;

    // State, for the page's own views and for tests.
    const QList<Log>& inData() const { return m_inData; }
    const QList<Log>& roleFilteredData() const { return m_roleFilteredData; }
    const QList<Log>& filteredData() const { return m_filteredData; }
    // Waits for a running read's task to end (shutdown and tests).
    void waitForRead();

protected:
    // The display module whose log the page reads.
    virtual std::shared_ptr<quorra::display::Display> display() const { return m_display; }
    // A reader for one run on the display's interface.
    virtual std::unique_ptr<quorra::eventlog::LogReader> makeReader(std::shared_ptr<connectivity::CANif> can);
    // Replaces every record of the last read (what the read's end does).
    void setInData(QList<Log> records);

private:
    class ReadNotifier;
    friend class ReadNotifier;

    // The buttons the role may use, the number inputs and the pop-up's place.
    void prepareView() override;
    void appendInData(const QList<Log>& records);
    bool moduleConnected() const override;
    QString savedFileFamily() const override;
    QString savedFileSerial() const override;

    // The list shows the filters' pass over what the role may see; the counter counts the latter.
    qsizetype shownCount() const override { return m_filteredData.size(); }
    qsizetype countedTotal() const override { return m_roleFilteredData.size(); }
    bool showDetails(int row) override;

    // The filter editor.
    QStringList filterNames() const override { return QorLogFiltering::allFilterNames(); }
    QString chosenName() const;
    void offerFilterNames(const QStringList& names) override;
    void updateNumberFilter(bool integer);
    void updateDateFilter() override;

    // The files: the records the role may see, and the filter sets.
    QByteArray logsCsv() const override;
    QByteArray writeFilterFile(const FilterMap& filters) const override;
    LogFilterFile::LoadResult readFilterFile(const QByteArray& bytes) const override;
    void filtersNotSaved(const QString& error) const override;

    // View fields.
    QorLogMemoryRowModel* m_rowModel = nullptr;
    QPointer<QWidget> m_numberFilterStack;
    QPointer<QLineEdit> m_numberMinField, m_numberMaxField;

    // Controller state.
    QList<Log> m_inData;
    QList<Log> m_roleFilteredData;
    QList<Log> m_filteredData;

    std::shared_ptr<quorra::eventlog::LogReader> m_reader;
    utility::WorkerThread m_readTask;
};

} // namespace gantrel::basic::controllers
