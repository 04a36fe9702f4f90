#include "core/helpers/Preferences.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>

#include <memory>
#include <mutex>

namespace gantrel::core::helpers {

namespace {

struct Store
{
    std::mutex mutex;
    QString overrideFile;
    QString openFile;
    std::unique_ptr<QSettings> settings;
};

Store& store()
{
    static Store s;
    return s;
}

QString defaultFile()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/velko/preferences.ini");
}

// Runs fn with the store's QSettings under its lock, opening the file on first use.
template <class Fn>
auto withSettings(Fn&& fn)
{
    Store& s = store();
    std::lock_guard lock(s.mutex);
    const QString file = s.overrideFile.isEmpty() ? defaultFile() : s.overrideFile;
    if (!s.settings || s.openFile != file) {
        if (s.settings)
            s.settings->sync();
        s.settings = std::make_unique<QSettings>(file, QSettings::IniFormat);
        s.openFile = file;
    }
    return fn(*s.settings);
}

} // namespace

Preferences Preferences::userNode(const QString& path) { return Preferences(path); }

bool Preferences::contains(const QString& key) const
{
    return withSettings([&](QSettings& s) { return s.contains(fullKey(key)); });
}

QStringList Preferences::keys() const
{
    return withSettings([&](QSettings& s) {
        if (s.status() == QSettings::FormatError)
            return QStringList();
        s.beginGroup(m_path);
        QStringList list = s.childKeys();
        s.endGroup();
        return list;
    });
}

QString Preferences::get(const QString& key) const
{
    return withSettings([&](QSettings& s) {
        const QVariant v = s.value(fullKey(key));
        return v.isValid() ? v.toString() : QString();
    });
}

QString Preferences::get(const QString& key, const QString& fallback) const
{
    const QString v = get(key);
    return v.isNull() ? fallback : v;
}

int Preferences::getInt(const QString& key, int fallback) const
{
    const QString v = get(key);
    if (v.isNull())
        return fallback;
    bool ok = false;
    const int n = v.trimmed().toInt(&ok);
    return ok ? n : fallback;
}

bool Preferences::getBoolean(const QString& key, bool fallback) const
{
    const QString v = get(key);
    if (v.isNull())
        return fallback;
    if (v.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (v.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    return fallback;
}

void Preferences::put(const QString& key, const QString& value)
{
    withSettings([&](QSettings& s) { s.setValue(fullKey(key), value); return 0; });
}

void Preferences::putInt(const QString& key, int value) { put(key, QString::number(value)); }

void Preferences::putBoolean(const QString& key, bool value)
{
    put(key, value ? QStringLiteral("true") : QStringLiteral("false"));
}

void Preferences::remove(const QString& key)
{
    withSettings([&](QSettings& s) { s.remove(fullKey(key)); return 0; });
}

bool Preferences::flush()
{
    return withSettings([](QSettings& s) {
        s.sync();
        return s.status() == QSettings::NoError;
    });
}

QString Preferences::storeFile()
{
    Store& s = store();
    std::lock_guard lock(s.mutex);
    return s.overrideFile.isEmpty() ? defaultFile() : s.overrideFile;
}

void Preferences::setStoreFileForTesting(const QString& file)
{
    Store& s = store();
    std::lock_guard lock(s.mutex);
    if (s.settings)
        s.settings->sync();
    s.settings.reset();
    s.overrideFile = file;
}

} // namespace gantrel::core::helpers
