#pragma once
// A file chooser that opens where the user last chose a file (preference "VELKO/MISC",
// "last_location": the folder of the last chosen file).

#include <QDate>
#include <QFileDialog>
#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

namespace gantrel::core::helpers {

class CustomFileChooser
{
public:
    static inline const QString LAST_LOCATION = QStringLiteral("last_location");

    class ExtensionFilter
    {
    public:
        ExtensionFilter(QString description, QStringList patterns)
            : m_description(std::move(description)), m_patterns(std::move(patterns))
        {
        }
        // "CSV (*.csv)"
        QString filterText() const;
        const QString& description() const { return m_description; }
        const QStringList& patterns() const { return m_patterns; }

    private:
        QString m_description;
        QStringList m_patterns;
    };

    void setTitle(const QString& title) { m_title = title; }
    void setInitialFileName(const QString& name) { m_initialFileName = name; }
    QList<ExtensionFilter>& getExtensionFilters() { return m_filters; }
    // The start folder becomes the remembered one when it still exists and can be read.
    void setInitialDirectory();
    const QString& initialDirectory() const { return m_initialDirectory; }

    std::optional<QString> showOpenDialog(QWidget* owner);
    // Opens with `defaultName` as the file name offered (empty: none).
    std::optional<QString> showSaveDialog(QWidget* owner, const QString& defaultName);
    const QString& initialFileName() const { return m_initialFileName; }

    // The file name a save dialog offers: family, serial number (left out when unknown), date,
    // what the file holds (left out when empty) and extension, joined by '_'
    // ("Brenna_4711_2026-12-29.pdf", "Quorra_M123_2026-12-29_configuration.xml"). Characters
    // of the serial number that a file name cannot hold become '-'.
    static QString defaultFileName(const QString& family, const QString& serial, const QString& extension,
                                   const QString& content = {}, QDate date = QDate::currentDate());

    // Stores the chosen file's folder; what the show operations do after a choice.
    static void rememberChoice(const QString& chosenFile);

private:
    std::optional<QString> show(QWidget* owner, QFileDialog::AcceptMode mode);

    QString m_title;
    QString m_initialFileName;
    QString m_initialDirectory;
    QList<ExtensionFilter> m_filters;
};

} // namespace gantrel::core::helpers
