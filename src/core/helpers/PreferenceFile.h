#pragma once
// One INI preference file, shared by every user of its path in the process. It is read as any
// outside file (never waiting on a FIFO or device, only a regular file of at most MAX_FILE_SIZE
// bytes) and parsed with QSettings (so every file an earlier version wrote stays readable) from
// an in-memory copy of the bytes read (no scratch file in any folder), kept in memory and written
// whole, in the same INI form, through utility::CheckedFileWriter: a full disk, a read-only
// folder or a text over MAX_FILE_SIZE (which the next read would refuse) leaves the old file as
// it was and makes sync() fail. Changes not yet written stay pending and are written by the next
// sync(). The file is read again when it changed on disk. A file that is refused or does not
// parse is reported once and never overwritten.
//
// Keys are QSettings paths ("VELKO/MISC/key"); values are texts. Safe from any thread.

#include <QString>
#include <QStringList>
#include <QVariant>

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace gantrel::core::helpers {

class PreferenceFile
{
public:
    // Largest file read, and so written: the store holds short texts and a few Base64 profiles,
    // some KiB in all.
    static constexpr qint64 MAX_FILE_SIZE = 4 * 1024 * 1024;

    static std::shared_ptr<PreferenceFile> at(const QString& path);

    const QString& path() const { return m_path; }
    // False when the file exists but is refused or does not parse; it is then never overwritten.
    bool readable();
    bool contains(const QString& key);
    // An absent key reads as an invalid QVariant.
    QVariant value(const QString& key);
    // The keys directly below group, ascending.
    QStringList childKeys(const QString& group);
    void setValue(const QString& key, const QString& value);
    // Removes key and every key below it.
    void remove(const QString& key);
    // Writes every pending change; false when the file was not written (printed on the console,
    // or for a file that cannot be read, said once when it was read).
    bool sync();

    // The file's text for these values, in the INI form QSettings reads.
    static QByteArray toIni(const std::map<QString, QVariant>& values);

    explicit PreferenceFile(QString path) : m_path(std::move(path)) {}

private:
    struct Change
    {
        QString key;
        std::optional<QString> value; // nothing: the key and its children are removed
    };
    struct Signature
    {
        bool exists = false;
        quint64 device = 0;
        quint64 inode = 0;
        qint64 size = 0;
        qint64 modifiedNs = 0;
        bool operator==(const Signature&) const = default;
    };

    void refresh(); // under m_mutex
    void apply(const Change& change);
    Signature signature() const;

    const QString m_path;
    std::mutex m_mutex;
    bool m_loaded = false;
    bool m_readable = true;
    Signature m_seen;
    std::map<QString, QVariant> m_onDisk; // what the file held when last read or written
    std::map<QString, QVariant> m_values; // m_onDisk with the pending changes applied
    std::vector<Change> m_pending;
};

} // namespace gantrel::core::helpers
