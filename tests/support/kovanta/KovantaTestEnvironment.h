#pragma once
// What a Kovanta suite sets up around each test: no deployment file (the secrets path points
// into an empty temporary folder), the made-up test keys installed or none, a fresh process-wide
// challenge store and a recording console. Restores the defaults afterwards.
#include "kovanta/ChallengeStore.h"
#include "kovanta/KovantaKeys.h"
#include "support/kovanta/KovantaTestKeys.h"
#include "support/utility/CapturingConsole.h"
#include "utility/OutputConsole.h"
#include "utility/Secrets.h"

#include <QTemporaryDir>

#include <memory>

namespace gantrel::test::kovanta {

class KovantaTestEnvironment
{
public:
    explicit KovantaTestEnvironment(bool installKeys = true)
    {
        utility::Secrets::setFilePathForTesting(m_dir.filePath(QStringLiteral("none.properties")));
        if (installKeys)
            m_keys.install();
        else
            gantrel::kovanta::KovantaKeys::resetForTesting();
        gantrel::kovanta::ChallengeStore::global().resetForTesting();
        utility::OutputConsole::resetForTesting();
        utility::OutputConsole::init(m_console);
    }
    ~KovantaTestEnvironment()
    {
        utility::OutputConsole::resetForTesting();
        gantrel::kovanta::ChallengeStore::global().resetForTesting();
        gantrel::kovanta::KovantaKeys::resetForTesting();
        utility::Secrets::setFilePathForTesting(utility::Secrets::defaultFilePath());
    }
    KovantaTestEnvironment(const KovantaTestEnvironment &) = delete;
    KovantaTestEnvironment &operator=(const KovantaTestEnvironment &) = delete;

    // Takes the keys away (nothing authenticated is built or accepted from now on).
    void removeKeys() { gantrel::kovanta::KovantaKeys::resetForTesting(); }
    const KovantaTestKeys &keys() const { return m_keys; }
    CapturingConsole &console() const { return *m_console; }
    // Whether a console line contains the text.
    bool logged(const QString &text) const
    {
        for (const QString &line : m_console->lines())
            if (line.contains(text))
                return true;
        return false;
    }
    int countLogged(const QString &text) const
    {
        int n = 0;
        for (const QString &line : m_console->lines())
            n += line.contains(text) ? 1 : 0;
        return n;
    }

private:
    QTemporaryDir m_dir;
    KovantaTestKeys m_keys;
    std::shared_ptr<CapturingConsole> m_console = std::make_shared<CapturingConsole>();
};

} // namespace gantrel::test::kovanta
