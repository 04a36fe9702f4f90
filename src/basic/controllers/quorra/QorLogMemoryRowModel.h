#pragma once
// The rows of the Quorra event-log list: the shown records, each as its seven cell texts
// (position in the shown list from 1, code, UTC date, severity, device type, ON/OFF, event
// name), made when a row is painted. Replacing the records is one model reset, so a filter pass
// costs the list one change whatever the number of records. UI thread only.
#include "basic/controllers/LogMemoryRowDelegate.h"
#include "quorra/eventlog/Log.h"

#include <QAbstractListModel>
#include <QList>
#include <QStringList>

namespace gantrel::basic::controllers {

class QorLogMemoryRowModel : public QAbstractListModel
{
    Q_OBJECT
public:
    // The cells of a row, a QStringList of seven texts; the role the row delegate paints.
    static constexpr int CellsRole = LogMemoryRowDelegate::CellsRole;

    using QAbstractListModel::QAbstractListModel;

    void setRecords(QList<quorra::eventlog::Log> records);
    const QList<quorra::eventlog::Log>& records() const { return m_records; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    // DisplayRole: the cells joined by blanks; CellsRole: the cells.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // The seven cell texts of the record at zero-based `row` of the shown list.
    static QStringList cells(int row, const quorra::eventlog::Log& log);

private:
    QList<quorra::eventlog::Log> m_records;
};

} // namespace gantrel::basic::controllers
