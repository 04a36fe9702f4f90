#include "core/helpers/http/WebApi.h"

#include "core/helpers/http/HttpsOps.h"
#include "core/helpers/http/WebApiError.h"
#include "utility/Secrets.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

namespace gantrel::core::helpers::http {

namespace {

const char* const TOOL_FILES[] = {"basic_windows_file",    "basic_mac_file",    "basic_linux_file",
                                  "advanced_windows_file", "advanced_mac_file", "advanced_linux_file"};

QJsonObject parseObject(const QByteArray& answer, const char* what)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(answer, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        throw WebApiError(std::string("The ") + what + " answer is no JSON object");
    return doc.object();
}

// A value through its text form; a missing key fails the whole answer.
QString text(const QJsonObject& object, const char* key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    switch (value.type()) {
    case QJsonValue::Undefined:
        throw WebApiError(std::string("The answer lacks the key \"") + key + "\"");
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Null:
        return QStringLiteral("null");
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double:
        return value.toVariant().toString();
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    }
    return QString();
}

QJsonArray items(const QJsonObject& object)
{
    const QJsonValue value = object.value(QLatin1String("items"));
    if (value.isUndefined())
        throw WebApiError("The answer lacks the key \"items\"");
    if (!value.isArray())
        throw WebApiError("The answer's \"items\" is no array");
    return value.toArray();
}

QJsonObject element(const QJsonValue& value)
{
    if (!value.isObject())
        throw WebApiError("An element of \"items\" is no object");
    return value.toObject();
}

bool isHex(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// The characters a URL path segment holds as they are (RFC 3986 pchar without "%").
bool isSegmentCharacter(QChar c)
{
    static constexpr QLatin1StringView kept("-._~!$&'()*+,;=:@");
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || kept.contains(c);
}

// `text` with every character that the URL part may not hold as it is percent-encoded (as
// UTF-8); escapes already in it ("%20") stay, a "%" that starts none is encoded.
QString percentEncoded(QStringView text, QLatin1StringView alsoKept)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'%' && i + 2 < text.size() && isHex(text[i + 1]) && isHex(text[i + 2])) {
            out += text.mid(i, 3);
            i += 2;
        } else if (isSegmentCharacter(c) || alsoKept.contains(c)) {
            out += c;
        } else {
            const qsizetype length = c.isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
            out += QString::fromLatin1(QUrl::toPercentEncoding(text.mid(i, length).toString()));
            i += length - 1;
        }
    }
    return out;
}

// An answer's path ("/a b/c?x=1") written as a URL's path, query and fragment may be: blanks and
// other characters a URL cannot hold are percent-encoded, "/", "?" and "#" keep their meaning.
// Control characters, broken UTF-16 and "." or ".." segments (also encoded) give nullopt.
std::optional<QString> encodedPath(const QString& path)
{
    if (!QStringView(path).isValidUtf16())
        return std::nullopt;
    for (const QChar c : path) {
        if (c.category() == QChar::Other_Control)
            return std::nullopt;
    }
    const qsizetype pathEnd = std::min(path.indexOf(u'?') < 0 ? path.size() : path.indexOf(u'?'),
                                       path.indexOf(u'#') < 0 ? path.size() : path.indexOf(u'#'));
    // The path starts with "/": the first of its segments is the empty one before it.
    const QList<QStringView> segments = QStringView(path).left(pathEnd).split(u'/');
    QString out;
    for (qsizetype i = 1; i < segments.size(); ++i) {
        const QString decoded = QUrl::fromPercentEncoding(segments[i].toUtf8());
        if (decoded == QLatin1String(".") || decoded == QLatin1String(".."))
            return std::nullopt;
        out += u'/' + percentEncoded(segments[i], QLatin1StringView());
    }
    QStringView rest = QStringView(path).mid(pathEnd);
    if (rest.startsWith(u'?')) {
        const qsizetype queryEnd = rest.indexOf(u'#') < 0 ? rest.size() : rest.indexOf(u'#');
        out += u'?' + percentEncoded(rest.mid(1, queryEnd - 1), QLatin1StringView("/?"));
        rest = rest.mid(queryEnd);
    }
    if (rest.startsWith(u'#'))
        out += u'#' + percentEncoded(rest.mid(1), QLatin1StringView("/?"));
    return out;
}

} // namespace

WebApi::WebApi(const QUrl& base) : m_base(base)
{
    if (!m_base.isValid() || m_base.scheme() != QLatin1String("https") || m_base.host().isEmpty()
        || !m_base.userInfo().isEmpty() || m_base.hasQuery() || m_base.hasFragment())
        throw WebApiError("The web service's address is no https address");
    QString path = m_base.path();
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    m_base.setPath(path);
}

std::optional<WebApi> WebApi::fromSettings()
{
    const auto text = utility::Secrets::instance().findSetting(utility::Secrets::WEB_SERVICE_BASE_URL);
    if (!text)
        return std::nullopt;
    try {
        return WebApi(QUrl(text->trimmed(), QUrl::StrictMode));
    } catch (const WebApiError&) {
        return std::nullopt;
    }
}

QString WebApi::unconfiguredReason()
{
    const auto& secrets = utility::Secrets::instance();
    const QString where = QStringLiteral("\"") + utility::Secrets::WEB_SERVICE_BASE_URL + QStringLiteral("\" in ")
                          + secrets.filePath();
    std::optional<QString> text;
    try {
        text = secrets.findSetting(utility::Secrets::WEB_SERVICE_BASE_URL);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    if (!text)
        return QStringLiteral("The web service's address is not configured: set ") + where;
    return QStringLiteral("The web service's address is no valid https address: check ") + where;
}

std::optional<QUrl> WebApi::resolve(const QUrl& base, const QString& path)
{
    if (!path.startsWith(QLatin1Char('/')) || path.startsWith(QLatin1String("//")) || path.contains(QLatin1Char('\\')))
        return std::nullopt;
    if (!base.isValid() || base.scheme() != QLatin1String("https"))
        return std::nullopt;
    const auto encoded = encodedPath(path);
    if (!encoded)
        return std::nullopt;
    QString prefix = base.toString(QUrl::FullyEncoded);
    while (prefix.endsWith(QLatin1Char('/')))
        prefix.chop(1);
    const QUrl url(prefix + *encoded, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != base.scheme() || url.host() != base.host() || url.port() != base.port()
        || !url.userInfo().isEmpty())
        return std::nullopt;
    return url;
}

QUrl WebApi::address(const QString& path) const
{
    const auto url = resolve(m_base, path);
    if (!url)
        throw WebApiError("The answer names a path outside the web service: " + path.left(200).toStdString());
    return *url;
}

WebApi::ToolRelease WebApi::parseToolRelease(const QByteArray& answer)
{
    const QJsonObject object = parseObject(answer, "tool version");
    ToolRelease release;
    release.published = text(object, "published").trimmed().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    release.versionNumber = text(object, "version_number").trimmed();
    for (const char* key : TOOL_FILES)
        release.files[QString::fromLatin1(key)] = text(object, key).trimmed();
    return release;
}

std::optional<WebApi::LatestFirmware> WebApi::parseLatestFirmware(const QByteArray& answer, bool withManifest)
{
    const QJsonArray list = items(parseObject(answer, "latest firmware"));
    if (list.isEmpty())
        return std::nullopt;
    const QJsonObject first = element(list.first());
    LatestFirmware firmware;
    firmware.firmwareUrl = text(first, "firmware_url");
    firmware.fileHash = text(first, "file_hash");
    if (withManifest) {
        firmware.manifestUrl = text(first, "firmware_manifest_url");
        firmware.manifestHash = text(first, "firmware_manifest_hash");
    }
    return firmware;
}

std::vector<WebApi::ListedBundle> WebApi::parseBundleList(const QByteArray& answer)
{
    const QJsonArray list = items(parseObject(answer, "bundle list"));
    std::vector<ListedBundle> bundles;
    bundles.reserve(static_cast<size_t>(list.size()));
    for (const QJsonValue& value : list) {
        const QJsonObject item = element(value);
        bundles.push_back(
            {text(item, "firmware_url"), text(item, "firmware_manifest_url"), text(item, "firmware_manifest_hash")});
    }
    return bundles;
}

QJsonObject WebApi::parseManifest(const QByteArray& answer)
{
    return parseObject(answer, "manifest");
}

QString WebApi::sha1(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex());
}

QString WebApi::sha1OfText(const QString& text)
{
    QByteArray ascii;
    ascii.reserve(text.size());
    for (const QChar c : text)
        ascii.append(c.unicode() < 0x80 ? static_cast<char>(c.unicode()) : '?');
    return sha1(ascii);
}

WebApi::ToolRelease WebApi::latestToolVersion() const
{
    return parseToolRelease(
        HttpsOps::get(address(TOOL_VERSION_PATH).toString(QUrl::FullyEncoded), TOOL_VERSION_TIMEOUT).toUtf8());
}

std::optional<WebApi::LatestFirmware> WebApi::latestFirmware(FirmwareKind kind) const
{
    const QString path = LATEST_FIRMWARE_PATH + QString::number(static_cast<int>(kind));
    const QString answer = HttpsOps::get(address(path).toString(QUrl::FullyEncoded), LATEST_FIRMWARE_TIMEOUT);
    return parseLatestFirmware(answer.toUtf8(), kind == FirmwareKind::QUORRA_BUNDLE);
}

QString WebApi::fetchManifest(const QString& path, const std::optional<QString>& expectedSha1,
                              std::chrono::milliseconds timeout) const
{
    const QString manifest = HttpsOps::get(address(path).toString(QUrl::FullyEncoded), timeout);
    if (expectedSha1 && sha1OfText(manifest) != *expectedSha1)
        throw WebApiError("The manifest " + path.left(200).toStdString() + " does not match its published digest");
    return manifest;
}

std::vector<WebApi::PublishedBundle> WebApi::allBundles() const
{
    const QString answer = HttpsOps::get(address(BUNDLE_LIST_PATH).toString(QUrl::FullyEncoded), BUNDLE_LIST_TIMEOUT);
    std::vector<PublishedBundle> bundles;
    for (ListedBundle& listed : parseBundleList(answer.toUtf8())) {
        // Paths are checked before anything is fetched.
        address(listed.firmwareUrl);
        const QString manifest = HttpsOps::get(address(listed.manifestUrl).toString(QUrl::FullyEncoded),
                                               LISTED_MANIFEST_TIMEOUT);
        if (sha1OfText(manifest) != listed.manifestHash)
            continue; // changed after its digest was published
        QJsonObject object = parseManifest(manifest.toUtf8());
        bundles.push_back({std::move(listed), manifest, std::move(object)});
    }
    return bundles;
}

QByteArray WebApi::downloadFirmware(const QString& path, const QString& expectedSha1,
                                    utility::ProgressNotifier* notifier, FirmwareKind kind) const
{
    const auto timeout = kind == FirmwareKind::QUORRA_BUNDLE ? BUNDLE_DOWNLOAD_TIMEOUT : TORVEL_DOWNLOAD_TIMEOUT;
    QByteArray file = HttpsOps::downloadWithProgress(address(path).toString(QUrl::FullyEncoded), notifier, timeout);
    if (sha1(file) != expectedSha1)
        throw WebApiError("The downloaded file " + path.left(200).toStdString() + " does not match its published digest");
    return file;
}

} // namespace gantrel::core::helpers::http
