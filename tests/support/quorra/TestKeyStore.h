#pragma once
// A key store with made-up key material for the suites that send or check authenticated frames,
// built once per process by the independent reference (a Python process) and installed as the
// process-wide store.
#include "support/quorra/QuorraReference.h"

#include "quorra/QuorraKeys.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

#include <memory>

namespace gantrel::test::quorra {

class TestKeyStore
{
public:
    static std::shared_ptr<gantrel::quorra::QuorraKeys> keys()
    {
        static const std::shared_ptr<gantrel::quorra::QuorraKeys> made = [] {
            QStandardPaths::setTestModeEnabled(true);
            QuorraReference ref(QStringLiteral(GANTREL_TEST_SOURCE_DIR "/support/quorra/quorra_reference.py"));
            QJsonObject secure;
            QJsonObject image;
            for (int level = 1; level <= 8; ++level) {
                secure.insert(QString::number(level), words(QuorraReference::randomKey()));
                image.insert(QString::number(level), words(QuorraReference::randomKey()));
            }
            const QJsonObject contents{
                {"date", "1700000000000"}, {"version", "3.0"}, {"secureCAN", secure}, {"image", image}};
            const QString password = QuorraReference::randomText(20);
            const QString salt = QuorraReference::randomText(67);
            return std::make_shared<gantrel::quorra::QuorraKeys>(
                ref.keySet(password, salt, QJsonDocument(contents).toJson()), password.toUtf8(), salt.toLatin1());
        }();
        return made;
    }

    // Replaces the installed store with the test store; false when the test store did not load.
    static bool install()
    {
        gantrel::quorra::QuorraKeys::resetForTesting();
        return keys()->isLoaded() && gantrel::quorra::QuorraKeys::install(keys());
    }

private:
    static QJsonArray words(const QuorraReference::Key &k)
    {
        QJsonArray a;
        for (int w = 0; w < 4; ++w)
            a.append(QString::number(k[4 * w] | (k[4 * w + 1] << 8) | (k[4 * w + 2] << 16)
                                     | (std::uint32_t(k[4 * w + 3]) << 24)));
        return a;
    }
};

} // namespace gantrel::test::quorra
