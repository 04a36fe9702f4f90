#pragma once
// One box of the Kovanta live-data page: the frame type's name as title, a separator and a
// two-column grid with a row per field (name, value) and, where the type has flags, a "Flags"
// row last with the true flags' names below its caption. The value texts start empty. UI
// thread only.
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

class QLabel;

namespace gantrel::basic::controllers {

class KovantaLiveDataBox
{
public:
    static constexpr int VALUE_WIDTH = 120;
    static inline const QString OBJECT_NAME_PREFIX = QStringLiteral("vBoxContainer");

    // Builds the box widget; its owner is the parent it is put into (the box only refers to
    // it and does nothing once it is gone).
    KovantaLiveDataBox(const QString& frame, const QStringList& rows, bool withFlags, const QString& flagsCaption);

    QWidget* widget() const { return m_widget; }
    const QString& frame() const { return m_frame; }
    const QStringList& rowNames() const { return m_rowNames; }
    bool hasFlags() const { return m_flags != nullptr; }

    // Rows by their index in rowNames(); an index out of range changes nothing.
    void setValue(qsizetype row, const QString& text);
    void setFlags(const QString& text);
    // Every value and the flags empty.
    void clear();

    QString valueText(const QString& row) const;
    QString flagsText() const;

private:
    QString m_frame;
    QStringList m_rowNames;
    QPointer<QWidget> m_widget;
    QList<QLabel*> m_values;
    QLabel* m_flags = nullptr;
};

} // namespace gantrel::basic::controllers
