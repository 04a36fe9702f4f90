#include "core/helpers/CustomFileChooser.h"

#include "core/helpers/Preferences.h"

#include <QFileInfo>

namespace gantrel::core::helpers {

QString CustomFileChooser::ExtensionFilter::filterText() const
{
    return m_description + QStringLiteral(" (") + m_patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
}

void CustomFileChooser::setInitialDirectory()
{
    const QString last = Preferences::userNode(Preferences::MISC_NODE).get(LAST_LOCATION);
    const QFileInfo info(last);
    if (!last.isEmpty() && info.exists() && info.isDir() && info.isReadable())
        m_initialDirectory = info.absoluteFilePath();
    else
        m_initialDirectory.clear();
}

std::optional<QString> CustomFileChooser::showOpenDialog(QWidget* owner)
{
    return show(owner, QFileDialog::AcceptOpen);
}

std::optional<QString> CustomFileChooser::showSaveDialog(QWidget* owner, const QString& defaultName)
{
    if (!defaultName.isEmpty())
        m_initialFileName = defaultName;
    return show(owner, QFileDialog::AcceptSave);
}

QString CustomFileChooser::defaultFileName(const QString& family, const QString& serial, const QString& extension,
                                           const QString& content, QDate date)
{
    QStringList parts{family};
    QString cleanSerial = serial.trimmed();
    for (QChar& c : cleanSerial)
        if (!c.isLetterOrNumber() && c != u'-')
            c = u'-';
    if (!cleanSerial.isEmpty())
        parts << cleanSerial;
    parts << date.toString(QStringLiteral("yyyy-MM-dd"));
    if (!content.isEmpty())
        parts << content;
    return parts.join(u'_') + u'.' + extension;
}

std::optional<QString> CustomFileChooser::show(QWidget* owner, QFileDialog::AcceptMode mode)
{
    if (m_initialDirectory.isEmpty())
        setInitialDirectory();
    QFileDialog dialog(owner, m_title, m_initialDirectory);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    QStringList filters;
    for (const auto& f : m_filters)
        filters << f.filterText();
    if (!filters.isEmpty())
        dialog.setNameFilters(filters);
    if (!m_initialFileName.isEmpty())
        dialog.selectFile(m_initialFileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    const QString chosen = dialog.selectedFiles().constFirst();
    rememberChoice(chosen);
    return chosen;
}

void CustomFileChooser::rememberChoice(const QString& chosenFile)
{
    const QFileInfo parent(QFileInfo(chosenFile).absolutePath());
    if (!parent.isDir())
        return;
    auto node = Preferences::userNode(Preferences::MISC_NODE);
    node.put(LAST_LOCATION, parent.absoluteFilePath());
    node.flush(); // a failed flush is ignored: the choice still stands
}

} // namespace gantrel::core::helpers
