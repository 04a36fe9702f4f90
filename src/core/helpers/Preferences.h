#pragma once
// The per-user preference store: one node of a hierarchical store ("VELKO/arvionServiceGantrel",
// "VELKO/MISC", ...) backed by one INI file per user (PreferenceFile). Every change is written
// at once through the checked file writer; a change that could not be written stays pending and
// is written by the next change or flush(). Safe to use from any thread.

#include <QString>
#include <QStringList>
#include <QVariant>

namespace gantrel::core::helpers {

class Preferences
{
public:
    static inline const QString SERVICE_NODE = QStringLiteral("VELKO/arvionServiceGantrel");
    static inline const QString MISC_NODE = QStringLiteral("VELKO/MISC");

    // The node below the user root; nodes need no creation.
    static Preferences userNode(const QString& path);

    bool contains(const QString& key) const;
    // The keys directly below the node, in the store's (ascending) order; empty when the store
    // cannot be read.
    QStringList keys() const;
    // A key never written reads as absent (a null QString).
    QString get(const QString& key) const;
    QString get(const QString& key, const QString& fallback) const;
    int getInt(const QString& key, int fallback) const;
    bool getBoolean(const QString& key, bool fallback) const;
    void put(const QString& key, const QString& value);
    void putInt(const QString& key, int value);
    void putBoolean(const QString& key, bool value);
    void remove(const QString& key);
    // Writes the node to the store; false when the store could not be written.
    bool flush();

    const QString& path() const { return m_path; }

    // The file behind the store: $XDG_CONFIG_HOME (or ~/.config)/velko/preferences.ini unless
    // overridden. Tests point it at a temporary file.
    static QString storeFile();
    static void setStoreFileForTesting(const QString& file);

private:
    explicit Preferences(QString path) : m_path(std::move(path)) {}
    QString fullKey(const QString& key) const { return m_path + QLatin1Char('/') + key; }

    QString m_path;
};

} // namespace gantrel::core::helpers
