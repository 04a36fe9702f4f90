#pragma once
// One filter chip of an event-log page: the filter's description in a bordered, wrapping
// label 200 units wide, and a red close icon in its top-right corner whose click asks the page
// to remove the filter. UI thread only.
#include "basic/controllers/LogFilters.h"

#include <QWidget>

#include <functional>

class QLabel;

namespace gantrel::basic::controllers {

class LogFilterChip : public QWidget
{
public:
    // onClose runs on a click of the icon, with the chip's name; the page may delete the chip
    // from it (later, through deleteLater).
    LogFilterChip(QString name, LogFilters::FilterPtr filter, std::function<void(const QString&)> onClose);

    const QString& name() const { return m_name; }
    // Shows another filter of the same name (its description) in place.
    void setFilter(LogFilters::FilterPtr filter);
    QLabel* label() const { return m_label; }
    QWidget* closeIcon() const { return m_close; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QString m_name;
    LogFilters::FilterPtr m_filter;
    std::function<void(const QString&)> m_onClose;
    QLabel* m_label = nullptr;
    QWidget* m_close = nullptr;
};

} // namespace gantrel::basic::controllers
