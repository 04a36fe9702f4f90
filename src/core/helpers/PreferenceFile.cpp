#include "core/helpers/PreferenceFile.h"

#include "utility/CheckedFileWriter.h"
#include "utility/OutputConsole.h"
#include "utility/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QScopeGuard>

#include <atomic>
#include <cerrno>
#include <cstring>

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace gantrel::core::helpers {

namespace {

constexpr char HEX[] = "0123456789ABCDEF";

bool isKeyChar(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_' || c == u'-'
           || c == u'.';
}

// A key (or section name) as QSettings' INI reader unescapes it: '/' as '\', other characters
// outside [A-Za-z0-9_.-] as %XX or %UXXXX.
void appendKey(QByteArray& out, QStringView key)
{
    for (const QChar qc : key) {
        const char16_t c = qc.unicode();
        if (c == u'/') {
            out += '\\';
        } else if (isKeyChar(c)) {
            out += char(c);
        } else if (c <= 0xFF) {
            out += '%';
            out += HEX[c >> 4];
            out += HEX[c & 0xF];
        } else {
            out += "%U";
            for (int shift = 12; shift >= 0; shift -= 4)
                out += HEX[(c >> shift) & 0xF];
        }
    }
}

// A text value, always quoted so spaces, commas, semicolons and '=' survive; control
// characters, quotes and backslashes escaped; everything else as UTF-8.
void appendText(QByteArray& out, const QString& text)
{
    out += '"';
    qsizetype run = 0;       // start of the current stretch of plain characters
    bool hexFollows = false; // after a \x escape a hex digit must be escaped too
    const auto flush = [&](qsizetype end) {
        if (end > run)
            out += QStringView(text).mid(run, end - run).toUtf8();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        const bool hex = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
        const char* escape = nullptr;
        switch (c) {
        case u'\a':
            escape = "\\a";
            break;
        case u'\b':
            escape = "\\b";
            break;
        case u'\f':
            escape = "\\f";
            break;
        case u'\n':
            escape = "\\n";
            break;
        case u'\r':
            escape = "\\r";
            break;
        case u'\t':
            escape = "\\t";
            break;
        case u'\v':
            escape = "\\v";
            break;
        case u'"':
            escape = "\\\"";
            break;
        case u'\\':
            escape = "\\\\";
            break;
        default:
            break;
        }
        if (escape) {
            flush(i);
            out += escape;
            run = i + 1;
            hexFollows = false;
        } else if (c < 0x20 || (hexFollows && hex)) {
            flush(i);
            out += "\\x" + QByteArray::number(uint(c), 16);
            run = i + 1;
            hexFollows = true;
        } else {
            hexFollows = false;
        }
    }
    flush(text.size());
    out += '"';
}

void appendValue(QByteArray& out, const QVariant& value)
{
    if (value.typeId() == QMetaType::QStringList) {
        const QStringList list = value.toStringList();
        if (list.isEmpty()) {
            out += "@Invalid()";
            return;
        }
        for (qsizetype i = 0; i < list.size(); ++i) {
            if (i)
                out += ", ";
            appendText(out, list[i].startsWith(u'@') ? u'@' + list[i] : list[i]);
        }
        return;
    }
    const QString text = value.toString();
    // QSettings keeps "@..." for its own type tags and reads "@@" back as "@".
    appendText(out, text.startsWith(u'@') ? u'@' + text : text);
}

void report(const QString& text)
{
    utility::OutputConsole::error(QStringLiteral("Preferences: ") + text);
}

// The values of an INI text as QSettings reads it. QSettings reads only from a path, and the
// user's path must not be opened a second time (it could have been swapped for a FIFO or grown
// since it was checked), so the bytes already read are handed to it as an anonymous in-memory
// file: nothing is written to any folder, so a full or foreign temporary folder changes nothing
// and a killed process leaves nothing behind.
std::optional<std::map<QString, QVariant>> parseIni(const QByteArray& bytes, QString& why)
{
    std::map<QString, QVariant> values;
    if (bytes.isEmpty())
        return values;
    const int fd = ::memfd_create("gantrel-preferences", MFD_CLOEXEC);
    if (fd < 0) {
        why = QStringLiteral("no in-memory copy can be made for reading it (%1)")
                  .arg(QString::fromLocal8Bit(std::strerror(errno)));
        return std::nullopt;
    }
    const auto closeFd = qScopeGuard([fd] { ::close(fd); });
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + done, std::size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            why = QStringLiteral("no in-memory copy can be made for reading it (%1)")
                      .arg(QString::fromLocal8Bit(std::strerror(n < 0 ? errno : ENOSPC)));
            return std::nullopt;
        }
        done += n;
    }
    // QSettings keeps what it parsed by path and reuses it while size and modification time are
    // unchanged; descriptor numbers repeat, so every copy gets a modification time of its own.
    static std::atomic<qint64> copies{0};
    const timespec times[2] = {{0, UTIME_OMIT}, {time_t(copies.fetch_add(1) + 1), 0}};
    if (::futimens(fd, times) != 0) {
        why = QStringLiteral("no in-memory copy can be made for reading it (%1)")
                  .arg(QString::fromLocal8Bit(std::strerror(errno)));
        return std::nullopt;
    }
    QSettings settings(QStringLiteral("/proc/self/fd/%1").arg(fd), QSettings::IniFormat);
    if (settings.status() != QSettings::NoError) {
        why = QStringLiteral("it is not a preference file QSettings reads");
        return std::nullopt;
    }
    for (const QString& key : settings.allKeys())
        values[key] = settings.value(key);
    return values;
}

std::mutex& registryMutex()
{
    static std::mutex m;
    return m;
}

// Files stay for the life of the process, so pending changes are never dropped.
std::map<QString, std::shared_ptr<PreferenceFile>>& registry()
{
    static std::map<QString, std::shared_ptr<PreferenceFile>> files;
    return files;
}

} // namespace

std::shared_ptr<PreferenceFile> PreferenceFile::at(const QString& path)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    std::lock_guard lock(registryMutex());
    auto& slot = registry()[absolute];
    if (!slot)
        slot = std::make_shared<PreferenceFile>(absolute);
    return slot;
}

QByteArray PreferenceFile::toIni(const std::map<QString, QVariant>& values)
{
    // Sections are the first path component; keys without one live in [General].
    std::map<QString, std::vector<std::pair<QString, const QVariant*>>> sections;
    for (const auto& [key, value] : values) {
        const qsizetype slash = key.indexOf(u'/');
        if (slash < 0)
            sections[QString()].emplace_back(key, &value);
        else
            sections[key.left(slash)].emplace_back(key.mid(slash + 1), &value);
    }
    QByteArray out;
    for (const auto& [section, entries] : sections) {
        if (!out.isEmpty())
            out += '\n';
        if (section.isEmpty()) {
            out += "[General]";
        } else if (section.compare(QLatin1String("general"), Qt::CaseInsensitive) == 0) {
            out += "[%General]";
        } else {
            out += '[';
            appendKey(out, section);
            out += ']';
        }
        out += '\n';
        for (const auto& [key, value] : entries) {
            appendKey(out, key);
            out += '=';
            appendValue(out, *value);
            out += '\n';
        }
    }
    return out;
}

PreferenceFile::Signature PreferenceFile::signature() const
{
    struct stat st
    {
    };
    if (::stat(QFile::encodeName(m_path).constData(), &st) != 0)
        return {};
    return {true, quint64(st.st_dev), quint64(st.st_ino), qint64(st.st_size),
            qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

void PreferenceFile::refresh()
{
    const Signature now = signature();
    if (m_loaded && now == m_seen)
        return;
    m_loaded = true;
    m_seen = now;
    m_onDisk.clear();
    m_readable = true;
    if (now.exists) {
        // Read as any outside file: opened without waiting, only a regular file under the cap.
        // A refused file is left as it is: the program runs on the defaults and the changes of
        // this session stay in memory until the file can be read again.
        QString why;
        std::optional<std::map<QString, QVariant>> values;
        try {
            values = parseIni(utility::RegularFile::read(m_path, MAX_FILE_SIZE), why);
        } catch (const utility::RegularFileError& e) {
            why = QString::fromUtf8(e.what());
        }
        if (values) {
            m_onDisk = std::move(*values);
        } else {
            m_readable = false;
            report(QStringLiteral("%1 is not read: %2; running on the defaults, the file is left as it is and "
                                  "changes are not saved")
                       .arg(m_path, why));
        }
    }
    m_values = m_onDisk;
    for (const Change& change : m_pending)
        apply(change);
}

void PreferenceFile::apply(const Change& change)
{
    if (change.value) {
        m_values[change.key] = *change.value;
        return;
    }
    m_values.erase(change.key);
    const QString below = change.key + u'/';
    for (auto it = m_values.lower_bound(below); it != m_values.end() && it->first.startsWith(below);)
        it = m_values.erase(it);
}

bool PreferenceFile::readable()
{
    std::lock_guard lock(m_mutex);
    refresh();
    return m_readable;
}

bool PreferenceFile::contains(const QString& key)
{
    std::lock_guard lock(m_mutex);
    refresh();
    return m_values.count(key) != 0;
}

QVariant PreferenceFile::value(const QString& key)
{
    std::lock_guard lock(m_mutex);
    refresh();
    const auto it = m_values.find(key);
    return it == m_values.end() ? QVariant() : it->second;
}

QStringList PreferenceFile::childKeys(const QString& group)
{
    std::lock_guard lock(m_mutex);
    refresh();
    const QString below = group.isEmpty() ? QString() : group + u'/';
    QStringList keys;
    for (auto it = m_values.lower_bound(below); it != m_values.end() && it->first.startsWith(below); ++it) {
        const QString rest = it->first.mid(below.size());
        if (!rest.contains(u'/'))
            keys << rest;
    }
    return keys;
}

void PreferenceFile::setValue(const QString& key, const QString& value)
{
    std::lock_guard lock(m_mutex);
    refresh();
    m_pending.push_back({key, value});
    apply(m_pending.back());
}

void PreferenceFile::remove(const QString& key)
{
    std::lock_guard lock(m_mutex);
    refresh();
    m_pending.push_back({key, std::nullopt});
    apply(m_pending.back());
}

bool PreferenceFile::sync()
{
    std::lock_guard lock(m_mutex);
    refresh();
    if (m_pending.empty())
        return true;
    // Never replaced while it cannot be read; the refusal was said when it was read.
    if (!m_readable)
        return false;
    const QString folder = QFileInfo(m_path).absolutePath();
    if (!QDir().mkpath(folder)) {
        report(QStringLiteral("Cannot write %1: its folder cannot be made").arg(m_path));
        return false;
    }
    // A file larger than the reader takes would be refused at the next start and the settings
    // lost with it, so such a write is refused and the old file kept.
    const QByteArray text = toIni(m_values);
    if (text.size() > MAX_FILE_SIZE) {
        report(QStringLiteral("Cannot write %1: it would be %2 bytes, larger than the %3 bytes it is read back "
                              "up to; the file is left as it was")
                   .arg(m_path)
                   .arg(text.size())
                   .arg(MAX_FILE_SIZE));
        return false;
    }
    if (!utility::CheckedFileWriter::write(m_path, text))
        return false;
    m_onDisk = m_values;
    m_pending.clear();
    m_seen = signature();
    return true;
}

} // namespace gantrel::core::helpers
