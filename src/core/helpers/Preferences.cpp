#include "core/helpers/Preferences.h"

#include "core/helpers/PreferenceFile.h"

#include <QDir>
#include <QStandardPaths>

#include <memory>
#include <mutex>

namespace gantrel::core::helpers {

namespace {

struct Store
{
    std::mutex mutex;
    QString overrideFile;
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

std::shared_ptr<PreferenceFile> file()
{
    return PreferenceFile::at(Preferences::storeFile());
}

} // namespace

Preferences Preferences::userNode(const QString& path)
{
    return Preferences(path);
}

bool Preferences::contains(const QString& key) const
{
    return file()->contains(fullKey(key));
}

QStringList Preferences::keys() const
{
    const auto f = file();
    return f->readable() ? f->childKeys(m_path) : QStringList();
}

QString Preferences::get(const QString& key) const
{
    const QVariant v = file()->value(fullKey(key));
    return v.isValid() ? v.toString() : QString();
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
    const auto f = file();
    f->setValue(fullKey(key), value);
    f->sync();
}

void Preferences::putInt(const QString& key, int value)
{
    put(key, QString::number(value));
}

void Preferences::putBoolean(const QString& key, bool value)
{
    put(key, value ? QStringLiteral("true") : QStringLiteral("false"));
}

void Preferences::remove(const QString& key)
{
    const auto f = file();
    f->remove(fullKey(key));
    f->sync();
}

bool Preferences::flush()
{
    return file()->sync();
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
    s.overrideFile = file;
}

} // namespace gantrel::core::helpers
