#pragma once
// A folder chooser that opens at the last chosen folder (preference "VELKO/MISC",
// "last_directory_location", stored as the folder's normalised file URI, e.g. file:/home/x/).

#include <QString>

#include <optional>

class QWidget;

namespace gantrel::core::helpers {

class CustomDirectoryChooser
{
public:
    static inline const QString LAST_DIRECTORY_LOCATION = QStringLiteral("last_directory_location");

    CustomDirectoryChooser() = default;
    explicit CustomDirectoryChooser(const QString& startFolder) { setInitialDirectory(startFolder); }

    void setTitle(const QString& title) { m_title = title; }
    // A given folder is used as it is; a null one means the remembered folder, when it exists.
    void setInitialDirectory(const std::optional<QString>& folder);
    const QString& initialDirectory() const { return m_initialDirectory; }

    std::optional<QString> showDialog(QWidget* owner);

    // The folder's URI text as stored: "file:" + absolute clean path + "/", non-ASCII
    // characters percent-encoded as UTF-8.
    static QString folderUriText(const QString& folder);
    // The local folder of such a text, or nullopt when it is malformed or names no local file.
    static std::optional<QString> folderFromUriText(const QString& text);
    // Stores a chosen folder; what showDialog does after a choice. A root is not stored.
    static void rememberChoice(const QString& folder);

private:
    QString m_title;
    QString m_initialDirectory;
};

} // namespace gantrel::core::helpers
