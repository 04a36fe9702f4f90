#include "basic/controllers/quorra/QorLiveFaultTableModel.h"

#include "quorra/EventSeverityMapper.h"

#include <algorithm>

namespace gantrel::basic::controllers {

namespace {

const QString kHeaders[QorLiveFaultTableModel::COLUMN_COUNT] = {QStringLiteral("Code"), QStringLiteral("Level"),
                                                                QStringLiteral("Description")};

const QString& field(const QorLiveFaultRow& row, int column)
{
    switch (column) {
    case QorLiveFaultTableModel::CODE:
        return row.code;
    case QorLiveFaultTableModel::LEVEL:
        return row.level;
    default:
        return row.description;
    }
}

} // namespace

QList<QorLiveFaultRow> QorLiveFaultTableModel::makeRows(const QString& source, quorra::DeviceRole role,
                                                        const QList<std::pair<QString, const quorra::EventFlag*>>& flags)
{
    QList<QorLiveFaultRow> rows;
    rows.reserve(flags.size());
    for (const auto& [code, flag] : flags) {
        if (!flag)
            continue;
        quorra::EventSeverity severity = quorra::EventSeverityMapper::map(role, flag->getBit());
        if (severity == quorra::EventSeverity::NA)
            severity = flag->getSeverity();
        const std::string_view name = flag->name();
        rows.append({code, quorra::toString(severity),
                     QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())), source});
    }
    return rows;
}

void QorLiveFaultTableModel::merge(const QString& source, const QList<QorLiveFaultRow>& rows)
{
    const bool hasStale = std::any_of(m_rows.cbegin(), m_rows.cend(),
                                      [&](const QorLiveFaultRow& r) { return r.source == source && !rows.contains(r); });
    if (hasStale) {
        beginResetModel();
        m_rows.removeIf([&](const QorLiveFaultRow& r) { return r.source == source && !rows.contains(r); });
        endResetModel();
    }
    for (const QorLiveFaultRow& row : rows) {
        if (m_rows.contains(row))
            continue;
        const int at = static_cast<int>(m_rows.size());
        beginInsertRows({}, at, at);
        m_rows.append(row);
        endInsertRows();
    }
}

void QorLiveFaultTableModel::removeSources(const QStringList& sources)
{
    const auto doomed = [&](const QorLiveFaultRow& r) { return sources.contains(r.source); };
    if (std::none_of(m_rows.cbegin(), m_rows.cend(), doomed))
        return;
    beginResetModel();
    m_rows.removeIf(doomed);
    endResetModel();
}

int QorLiveFaultTableModel::longestText(Column column) const
{
    qsizetype longest = kHeaders[column].size();
    for (const QorLiveFaultRow& row : m_rows)
        longest = std::max(longest, field(row, column).size());
    return static_cast<int>(longest);
}

int QorLiveFaultTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int QorLiveFaultTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : COLUMN_COUNT;
}

QVariant QorLiveFaultTableModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= m_rows.size())
        return {};
    return field(m_rows[index.row()], index.column());
}

QVariant QorLiveFaultTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 || section >= COLUMN_COUNT)
        return {};
    return kHeaders[section];
}

} // namespace gantrel::basic::controllers
