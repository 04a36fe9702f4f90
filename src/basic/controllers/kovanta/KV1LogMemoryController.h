#pragma once
// The Kovanta event-log page: reads the event memories of every Kovanta module on a worker of
// its own with a progress bar, lists the records block by block with a detail panel, narrows
// the list with filters (pop-up and chips), counts what is shown and hidden, exports all
// records as CSV and saves and loads filter sets as ".sfilter" files. Laid out once; keeps its
// lists, filters and subscription to the Kovanta system for the life of the process.
//
// Threads: everything but the read runs on the UI thread. The read runs on the page's worker
// and posts its progress, blocks and result to the UI thread in order; destroying the page
// stops that worker and joins it.
#include "basic/controllers/kovanta/KV1LogMemoryFiltering.h"
#include "basic/controllers/kovanta/KV1LogMemoryRowModel.h"
#include "basic/controllers/LogMemoryPageBase.h"
#include "basic/controllers/UiTaskQueue.h"
#include "core/controllers/BaseController.h"
#include "core/controllers/kovanta/KovantaDeviceRefs.h"
#include "utility/WorkerThread.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace gantrel::core {
class ViewLoader;
}
namespace gantrel::core::helpers::validators {
class ValidatorBase;
}
namespace gantrel::kovanta {
class KovantaSystem;
}

namespace gantrel::basic::controllers {

class KV1LogMemoryController : public LogMemoryPageBase, public core::controllers::KovantaDeviceRefs
{
    Q_OBJECT
public:
    using Record = KV1LogMemoryFiltering::Record;
    using Records = KV1LogMemoryFiltering::Records;

    static inline const QString CLASS_NAME = QStringLiteral("basic::controllers::KV1LogMemoryController");
    static inline const QString VIEW = QStringLiteral("basic/assets/views/KV1LogMemoryView");
    // Registers the page's controller class and its view.
    static void registerPage(core::ViewLoader& loader);
    // The pop-up's place in its stack while no chip shows.
    static constexpr int POP_UP_TOP = 170;
    static constexpr int POP_UP_LEFT = 50;

    KV1LogMemoryController();
    ~KV1LogMemoryController() override;

    QString getViewResourcePath() const override { return VIEW; }
    void bindView(QWidget* root) override;
    void onLoad() override;

    // State, for the page's own views and for tests.
    const Records& fullList() const { return m_fullList; }
    const Records& shownList() const { return m_shownList; }
    // How many reads this page has started.
    int readsStarted() const { return m_readsStarted; }

    // Reading the memories of every module on the page's worker.
    void btnReadLogsClick() override;
    // Waits for the last read's worker to end (tests).
    void waitForRead();
    // Never reachable (the erase button stays hidden); confirming only reads the memories again.
    void eraseConfirmed() override;

    // Page operations.
    void updateFilteredData() override;
    void layoutFilterStackPane(const std::optional<QString>& name) override;

protected:
    // Keeps the filter pop-up just below the chip area whenever that area changes its height.
    bool eventFilter(QObject* watched, QEvent* event) override;
    virtual std::shared_ptr<kovanta::KovantaSystem> system() const { return m_kv1System; }
    // Replaces every record of the full list (what a read's end and a connect do).
    void setFullList(Records records);

private:
    // No erase button, the date inputs' checks and the pop-up's place.
    void prepareView() override;
    void onConnectionChanged();
    bool moduleConnected() const override;
    QString savedFileFamily() const override;
    QString savedFileSerial() const override;
    void appendFullList(const Records& records);
    void print(bool error, const QString& line) const;

    // The list counts and shows every record read.
    qsizetype countedTotal() const override { return m_fullList.size(); }
    qsizetype shownCount() const override { return m_shownList.size(); }
    bool showDetails(int row) override;

    // The filter pop-up and the files.
    QStringList filterNames() const override { return KV1LogMemoryFiltering::signalNames(); }
    void offerFilterNames(const QStringList& names) override;
    void updateDateFilter() override;
    // Every record, whatever the filters show.
    QByteArray logsCsv() const override;
    QByteArray writeFilterFile(const FilterMap& filters) const override;
    LogFilterFile::LoadResult readFilterFile(const QByteArray& bytes) const override;

    // View fields.
    KV1LogMemoryRowModel* m_rowModel = nullptr; // owned by the list view
    core::helpers::validators::ValidatorBase* m_dateValidator1 = nullptr;
    core::helpers::validators::ValidatorBase* m_dateValidator2 = nullptr;

    // Controller state.
    Records m_fullList;
    Records m_shownList;
    QStringList m_offeredNames; // what the signal combo box offers
    int m_readsStarted = 0;

    UiTaskQueue m_ui{this};
    utility::WorkerThread m_readTask; // last: stopped and joined before the members above go
};

} // namespace gantrel::basic::controllers
