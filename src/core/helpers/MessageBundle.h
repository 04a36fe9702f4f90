#pragma once
// An immutable message bundle: key -> text, read from a UTF-8 .properties file.

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace gantrel::core::helpers {

class MessageBundle
{
public:
    // Parses properties text: "key=text" or "key: text" lines, '#'/'!' comments, blank lines,
    // the escapes \n \t \r \f \\ \uXXXX (and any other escaped character as itself), and a line
    // that ends in an odd number of backslashes continuing on the next line.
    static std::shared_ptr<const MessageBundle> parse(const QByteArray& utf8, const QString& language = {});
    // Reads a file or Qt resource path; nullptr when it cannot be read.
    static std::shared_ptr<const MessageBundle> fromFile(const QString& path, const QString& language = {});

    std::optional<QString> get(const QString& key) const;
    bool contains(const QString& key) const { return m_texts.contains(key); }
    QStringList keys() const { return m_texts.keys(); }
    qsizetype size() const { return m_texts.size(); }
    // The language the bundle was loaded for ("en", "de", "zh"), may be empty.
    const QString& language() const { return m_language; }

private:
    QHash<QString, QString> m_texts;
    QString m_language;
};

using BundlePtr = std::shared_ptr<const MessageBundle>;

} // namespace gantrel::core::helpers
