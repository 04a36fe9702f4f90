#pragma once
// The rows of the Kovanta event-log list: the shown records, each as its seven cell texts
// (position in the shown list from 1, code, UTC date, severity, device type, ON/OFF, event
// name). Replacing the records is one model reset, so a filter pass costs the list one change
// whatever the number of records; only the rows on screen are ever painted. UI thread only.
#include "basic/controllers/LogMemoryRowDelegate.h"
#include "basic/controllers/kovanta/KV1LogMemoryFiltering.h"

#include <QAbstractListModel>
#include <QStringList>

namespace gantrel::basic::controllers {

class KV1LogMemoryRowModel : public QAbstractListModel
{
    Q_OBJECT
public:
    // The cells of a row, a QStringList of seven texts.
    static constexpr int CellsRole = LogMemoryRowDelegate::CellsRole;

    using QAbstractListModel::QAbstractListModel;

    void setRecords(KV1LogMemoryFiltering::Records records);
    const KV1LogMemoryFiltering::Records& records() const { return m_records; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    // DisplayRole: the cells joined by blanks; CellsRole: the cells.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // The seven cell texts of the record at zero-based `row` of the shown list.
    static QStringList cells(int row, const KV1LogMemoryFiltering::Record& record);

private:
    KV1LogMemoryFiltering::Records m_records;
};

} // namespace gantrel::basic::controllers
