#pragma once
// The Quorra overview page's system report: its dialog, the collection behind it and the saved PDF.
#include <QString>

#include <memory>

namespace gantrel::basic::controllers {

class QorProductInformationDataController;
class QorSystemReportCollection;

// Held by its page, on the UI thread; works on the page's dialog, collection and flags and asks
// the page's overridable hooks for the collection, the file and the overwrite answer.
class QorSystemReportExport
{
public:
    explicit QorSystemReportExport(QorProductInformationDataController& page);

    void exportSystemReport();
    void cancelSystemReport();
    void saveSystemReport();

private:
    void systemReportCollected(const std::shared_ptr<QorSystemReportCollection>& report, const void* token,
                               const QString& failure);
    void showReportStep(bool waiting);
    // The keyboard focus of the open report dialog: the comment box in the comment step, so that
    // typing goes there at once; the dialog itself (which takes every key) while it waits.
    void focusReportStep();
    // The error pop-up of a report that was not written.
    void reportSaveFailed(const QString& path, const QString& cause);

    QorProductInformationDataController& m_page;
};

} // namespace gantrel::basic::controllers
