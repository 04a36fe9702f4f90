/*
 * Feeds the event-log list: it keeps the records handed over last and turns one of them into texts
 * on each data() call, so no prepared text can fall out of step with the records.
 */
#include "basic/controllers/quorra/QorLogMemoryRowModel.h"

#include "basic/controllers/quorra/QorLogFiltering.h"

namespace gantrel::basic::controllers {

void QorLogMemoryRowModel::setRecords(QList<quorra::eventlog::Log> records)
{
    // The swap has to lie between the two reset calls; otherwise attached views would go on using
    // indexes into the old list.
    beginResetModel();
    m_records = std::move(records);
    endResetModel();
}

int QorLogMemoryRowModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent means a row, and rows of a flat list have no children.
    return parent.isValid() ? 0 : static_cast<int>(m_records.size());
}

QVariant QorLogMemoryRowModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_records.size())
        return QVariant();
    if (role == CellsRole)
        return cells(index.row(), m_records[index.row()]);
    if (role == Qt::DisplayRole)
        return cells(index.row(), m_records[index.row()]).join(QLatin1Char(' '));
    return QVariant();
}

QStringList QorLogMemoryRowModel::cells(int row, const quorra::eventlog::Log& log)
{
    const quorra::Event& event = log.getEvent();
    return {QString::number(row + 1),
            event.getCode(),
            QorLogFiltering::formatDate(log.getDate()),
            quorra::toString(event.getEventSeverity()),
            quorra::toString(event.getDeviceType()),
            log.isActive() ? QStringLiteral("ON") : QStringLiteral("OFF"),
            QorLogFiltering::eventName(event)};
}

} // namespace gantrel::basic::controllers
