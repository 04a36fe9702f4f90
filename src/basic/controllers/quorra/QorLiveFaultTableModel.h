#pragma once
// Rows of the live-data page's fault table: one row per error flag a module currently reports,
// grouped by the source that made it ("motor1", "motor2", "display", "torqueSensor"). Each
// source replaces only its own rows; rows compare by code. UI thread only.
#include "quorra/DeviceRole.h"
#include "quorra/EventFlag.h"

#include <QAbstractTableModel>
#include <QList>
#include <QString>

#include <functional>

namespace gantrel::basic::controllers {

struct QorLiveFaultRow
{
    QString code;
    QString level;
    QString description;
    QString source;

    // Equal by code only.
    friend bool operator==(const QorLiveFaultRow& a, const QorLiveFaultRow& b) { return a.code == b.code; }
};

class QorLiveFaultTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { CODE, LEVEL, DESCRIPTION, COLUMN_COUNT };

    using QAbstractTableModel::QAbstractTableModel;

    // The rows of one report: for each (global code, flag row) in the report's order, the level
    // is the role's mapped severity of the flag's bit, or the flag's own severity when the
    // mapping gives NA. Any thread.
    static QList<QorLiveFaultRow> makeRows(const QString& source, quorra::DeviceRole role,
                                           const QList<std::pair<QString, const quorra::EventFlag*>>& flags);

    // Removes the source's rows that `rows` does not contain (one change), then appends each row
    // of `rows` the table does not yet show.
    void merge(const QString& source, const QList<QorLiveFaultRow>& rows);
    // Removes every row of the given sources; no change when there is none.
    void removeSources(const QStringList& sources);

    const QList<QorLiveFaultRow>& rows() const { return m_rows; }
    // Largest character count of the column's header and of that field over all rows.
    int longestText(Column column) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QList<QorLiveFaultRow> m_rows;
};

} // namespace gantrel::basic::controllers
