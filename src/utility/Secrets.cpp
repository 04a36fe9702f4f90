/*
 * Reads named values from a per-user properties file and hands out copies of them, with one mutex
 * guarding the path, the state and the parsed map. Queries by name go through lookup(), which has
 * ensureLoaded() open, check and parse the file on first need. The outcome stays in m_state until
 * reload() or setFilePathForTesting() resets it. A missing file acts like an empty one, while a
 * refused file makes lookup() throw or return nothing, as its caller chooses. Parsing joins
 * continued lines, splits key from value while escapes are still in place, and only then resolves
 * the escapes.
 */
#include "utility/Secrets.h"
#include "utility/OutputConsole.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace gantrel::utility {

namespace {

std::string describe(const QString& path)
{
    return path.toStdString();
}

// One logical line of a properties file after joining continuations; returns false at the end.
bool nextLogicalLine(const QString& text, qsizetype& pos, QString& line)
{
    // pos carries the progress from call to call, so the caller starts it at 0 and hands the same
    // variable back until false comes.
    line.clear();
    bool any = false;
    bool continuing = false;
    while (pos < text.size()) {
        any = true;
        qsizetype end = pos;
        while (end < text.size() && text[end] != u'\n' && text[end] != u'\r')
            ++end;
        QStringView raw = QStringView(text).mid(pos, end - pos);
        // Skip the line break (\r\n counts as one).
        pos = end;
        if (pos < text.size() && text[pos] == u'\r')
            ++pos;
        if (pos < text.size() && text[pos] == u'\n')
            ++pos;

        // Leading blanks of a continuation are dropped, but the blank-line and comment tests are
        // not repeated: after a trailing backslash, a line that starts with '#' is part of the
        // value.
        if (continuing) {
            qsizetype i = 0;
            while (i < raw.size() && (raw[i] == u' ' || raw[i] == u'\t' || raw[i] == u'\f'))
                ++i;
            raw = raw.mid(i);
        } else {
            qsizetype i = 0;
            while (i < raw.size() && (raw[i] == u' ' || raw[i] == u'\t' || raw[i] == u'\f'))
                ++i;
            if (i == raw.size())
                continue; // blank line
            if (raw[i] == u'#' || raw[i] == u'!')
                continue; // comment
            raw = raw.mid(i);
        }
        // An odd number of trailing backslashes continues the line.
        qsizetype slashes = 0;
        for (qsizetype i = raw.size() - 1; i >= 0 && raw[i] == u'\\'; --i)
            ++slashes;
        // Pairs of backslashes are escaped backslashes, so the count decides: one or three at the
        // end continue the line, two end it. Just the last one is cut here; the rest wait for
        // unescape().
        if (slashes % 2 == 1) {
            line += raw.left(raw.size() - 1);
            continuing = true;
            continue;
        }
        line += raw;
        return true;
    }
    // Reached when the text ends in blank lines or comments, or right after a continuation
    // backslash; in the latter case the part collected so far still counts as a line.
    return any && !line.isEmpty();
}

QString unescape(QStringView s)
{
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        QChar c = s[i];
        // A lone backslash at the very end has nothing to escape and is kept as it is.
        if (c != u'\\' || i + 1 >= s.size()) {
            out += c;
            continue;
        }
        QChar n = s[++i];
        switch (n.unicode()) {
        case 't':
            out += u'\t';
            break;
        case 'n':
            out += u'\n';
            break;
        case 'r':
            out += u'\r';
            break;
        case 'f':
            out += u'\f';
            break;
        case 'u': {
            bool ok = false;
            const ushort code = i + 4 < s.size() ? s.mid(i + 1, 4).toString().toUShort(&ok, 16) : 0;
            if (ok) {
                out += QChar(code);
                i += 4;
            } else {
                out += u'u';
            }
            break;
        }
        default:
            out += n;
            break;
        }
    }
    return out;
}

} // namespace

std::map<QString, QString> Secrets::parseProperties(const QByteArray& bytes)
{
    std::map<QString, QString> values;
    const QString text = QString::fromUtf8(bytes);
    qsizetype pos = 0;
    QString line;
    while (nextLogicalLine(text, pos, line)) {
        // The key ends at the first unescaped '=', ':' or blank.
        qsizetype keyEnd = 0;
        while (keyEnd < line.size()) {
            const QChar c = line[keyEnd];
            if (c == u'\\') {
                // Skips the escaped character too, so that a\=b=c splits at the second '='. A
                // backslash at the end of the line pushes keyEnd past it, hence the clamp after
                // the loop.
                keyEnd += 2;
                continue;
            }
            if (c == u'=' || c == u':' || c == u' ' || c == u'\t' || c == u'\f')
                break;
            ++keyEnd;
        }
        keyEnd = std::min(keyEnd, line.size());
        qsizetype valueStart = keyEnd;
        while (valueStart < line.size()
               && (line[valueStart] == u' ' || line[valueStart] == u'\t' || line[valueStart] == u'\f'))
            ++valueStart;
        // At most one '=' or ':' is taken as separator, with blanks around it: "a = b" gives "b",
        // "a==b" gives "=b", and "a b" needs no sign at all. Trailing blanks stay in the value.
        if (valueStart < line.size() && (line[valueStart] == u'=' || line[valueStart] == u':')) {
            ++valueStart;
            while (valueStart < line.size()
                   && (line[valueStart] == u' ' || line[valueStart] == u'\t' || line[valueStart] == u'\f'))
                ++valueStart;
        }
        // A key that occurs twice keeps its last value; a line without a separator stores an empty
        // value, which lookup() treats as absent.
        values[unescape(QStringView(line).left(keyEnd))] = unescape(QStringView(line).mid(valueStart));
    }
    return values;
}

QString Secrets::defaultFilePath()
{
    return QDir::homePath() + QStringLiteral("/.velko/deployment.properties");
}

Secrets& Secrets::instance()
{
    static Secrets secrets(defaultFilePath());
    return secrets;
}

void Secrets::setFilePathForTesting(const QString& path)
{
    Secrets& s = instance();
    std::lock_guard lock(s.m_mutex);
    s.m_filePath = path;
    s.m_state = FileState::NotRead;
    s.m_values.clear();
    s.m_refusal.clear();
}

Secrets::Secrets(QString filePath) : m_filePath(std::move(filePath)) {}

QString Secrets::filePath() const
{
    std::lock_guard lock(m_mutex);
    return m_filePath;
}

void Secrets::reload()
{
    std::lock_guard lock(m_mutex);
    m_state = FileState::NotRead;
    m_values.clear();
    m_refusal.clear();
}

void Secrets::ensureLoaded() const
{
    // Missing and Refused are remembered as well, so a file created or corrected later is noticed
    // only after reload().
    if (m_state != FileState::NotRead)
        return;
    const QByteArray path = QFile::encodeName(m_filePath);
    m_values.clear();

    // Opened without following a link at its path and without waiting (a FIFO would block the
    // open until a writer came), then what was opened is checked: no race between check and use.
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        // ENOTDIR means that a parent in the path is not a folder, so the file cannot exist
        // either.
        if (errno == ENOENT || errno == ENOTDIR) {
            m_state = FileState::Missing;
        } else if (errno == ELOOP) {
            m_state = FileState::Refused;
            m_refusal = "Deployment file " + describe(m_filePath) + " is a symbolic link; it must be the file itself";
        } else {
            m_state = FileState::Refused;
            m_refusal = "Deployment file " + describe(m_filePath) + " cannot be read: " + std::strerror(errno);
        }
        return;
    }
    struct stat st
    {
    };
    // A FIFO or folder that the open let through ends here, before any byte is read.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        m_state = FileState::Refused;
        m_refusal = "Deployment file " + describe(m_filePath) + " is not a regular file";
        return;
    }
    // Any permission bit for group or others refuses the file: 0640 & 0077 leaves 0040, while 0600
    // and 0400 leave 0.
    if ((st.st_mode & 0077) != 0) {
        ::close(fd);
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
        m_state = FileState::Refused;
        m_refusal = "Deployment file " + describe(m_filePath) + " has mode " + mode
                    + "; it must be readable by its owner only (chmod 600)";
        return;
    }
    if (st.st_uid != ::geteuid()) {
        ::close(fd);
        m_state = FileState::Refused;
        m_refusal = "Deployment file " + describe(m_filePath) + " is not owned by the current user";
        return;
    }
    if (st.st_size > MAX_FILE_SIZE) {
        ::close(fd);
        m_state = FileState::Refused;
        m_refusal = "Deployment file " + describe(m_filePath) + " is larger than " + std::to_string(MAX_FILE_SIZE)
                    + " bytes";
        return;
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        m_state = FileState::Refused;
        m_refusal = "Deployment file " + describe(m_filePath) + " cannot be read";
        return;
    }
    // The size check above saw one moment only. Asking for one byte more than the cap bounds the
    // read and still reveals a file that has grown beyond it since.
    const QByteArray content = file.read(MAX_FILE_SIZE + 1);
    const bool readFailed = file.error() != QFileDevice::NoError;
    file.close();
    if (readFailed || content.size() > MAX_FILE_SIZE) {
        m_state = FileState::Refused;
        m_refusal = "Deployment file " + describe(m_filePath)
                    + (readFailed ? " cannot be read" : " grew while it was read");
        return;
    }
    m_values = parseProperties(content);
    m_state = FileState::Loaded;
}

std::optional<QString> Secrets::lookup(const QString& name, bool throwIfRefused) const
{
    std::lock_guard lock(m_mutex);
    // Must be taken before ensureLoaded(), which moves the state on; afterwards the first read
    // could not be told from later ones.
    const bool firstRead = m_state == FileState::NotRead;
    ensureLoaded();
    if (m_state == FileState::Refused) {
        // Said once on standard error, so that a refused file is not mistaken for a missing
        // setting; the message names the file, never a value.
        if (firstRead)
            OutputConsole::error(QString::fromStdString(m_refusal));
        if (throwIfRefused)
            throw DeploymentFileError(m_refusal);
        return std::nullopt;
    }
    auto it = m_values.find(name);
    if (it == m_values.end() || it->second.isEmpty())
        return std::nullopt;
    return it->second;
}

std::optional<QString> Secrets::findSecret(const QString& name) const
{
    return lookup(name, true);
}

QString Secrets::archivePassword()
{
    const QString stored = instance().secret(ARCHIVE_PASSWORD);
    // The stored text lacks its two '=' signs, so they are put back before decoding: "QQ" becomes
    // "QQ==" and decodes to "A".
    return QString::fromUtf8(QByteArray::fromBase64(stored.toLatin1() + "=="));
}

QString Secrets::missingSecretText(const QString& name) const
{
    // filePath() locks m_mutex, which is not recursive, so this must not be called with the mutex
    // held; secret() calls it after lookup() has released it.
    return QString::fromStdString("The deployment value \"" + name.toStdString() + "\" is not set in "
                                  + describe(filePath()) + "; the feature that needs it is not available");
}

QString Secrets::secret(const QString& name) const
{
    if (auto value = lookup(name, true))
        return *value;
    throw MissingSecretError(missingSecretText(name).toStdString());
}

std::optional<QString> Secrets::findSetting(const QString& name) const
{
    return lookup(name, false);
}

QString Secrets::requireSetting(const QString& name) const
{
    // Passing true lets a refused file surface as DeploymentFileError instead of being reported as
    // a setting that is not set.
    if (auto value = lookup(name, true))
        return *value;
    throw MissingSecretError("The deployment setting \"" + name.toStdString() + "\" is not set in "
                             + describe(filePath()));
}

} // namespace gantrel::utility
