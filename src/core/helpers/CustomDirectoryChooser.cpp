#include "core/helpers/CustomDirectoryChooser.h"

#include "core/helpers/Preferences.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QUrl>

namespace gantrel::core::helpers {

QString CustomDirectoryChooser::folderUriText(const QString& folder)
{
    QString path = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    const QByteArray encoded = QUrl::toPercentEncoding(path, "/!$&'()*+,;=:@-._~");
    return QStringLiteral("file:") + QString::fromLatin1(encoded);
}

std::optional<QString> CustomDirectoryChooser::folderFromUriText(const QString& text)
{
    if (text.isEmpty())
        return std::nullopt;
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || !url.isLocalFile())
        return std::nullopt;
    const QString path = url.toLocalFile();
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

void CustomDirectoryChooser::setInitialDirectory(const std::optional<QString>& folder)
{
    if (folder) {
        m_initialDirectory = *folder;
        return;
    }
    const auto remembered = folderFromUriText(Preferences::userNode(Preferences::MISC_NODE).get(LAST_DIRECTORY_LOCATION));
    if (remembered && QFileInfo(*remembered).isDir())
        m_initialDirectory = *remembered;
}

std::optional<QString> CustomDirectoryChooser::showDialog(QWidget* owner)
{
    if (m_initialDirectory.isEmpty())
        setInitialDirectory(std::nullopt);
    const QString chosen = QFileDialog::getExistingDirectory(owner, m_title, m_initialDirectory);
    if (chosen.isEmpty())
        return std::nullopt;
    rememberChoice(chosen);
    return chosen;
}

void CustomDirectoryChooser::rememberChoice(const QString& folder)
{
    QDir dir(folder);
    if (dir.isRoot() || !QFileInfo(QFileInfo(folder).absolutePath()).isDir())
        return;
    auto node = Preferences::userNode(Preferences::MISC_NODE);
    node.put(LAST_DIRECTORY_LOCATION, folderUriText(folder));
    node.flush();
}

} // namespace gantrel::core::helpers
