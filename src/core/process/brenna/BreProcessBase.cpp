/*
 * Gives a Brenna step its Torvel model, taken once at construction, and a live-data start that
 * blocks until the unit answers.
 */
#include "core/process/brenna/BreProcessBase.h"

#include "core/process/brenna/BrennaProcessContext.h"
#include "utility/ThisThread.h"

#include <chrono>
#include <future>
#include <typeinfo>

namespace gantrel::core::process {

BreProcessBase::BreProcessBase(helpers::BundlePtr bundle) : ProcessBase(std::move(bundle))
{
    const BrennaProcessContext::Providers context = BrennaProcessContext::current();
    if (context.torvel)
        m_torvel = context.torvel();
}

bool BreProcessBase::startLiveData()
{
    // How often a wait for the Torvel unit's answer looks at the stop token.
    constexpr std::chrono::milliseconds pollInterval{10};
    const BrennaProcessContext::Providers context = BrennaProcessContext::current();
    if (!context.startTorvelLiveData)
        return false;
    std::future<bool> answer;
    {
        std::lock_guard lock(m_liveDataStartMutex);
        // Stands outside the try block, so that the interruption leaves the method instead of
        // turning into a false result.
        utility::ThisThread::throwIfInterrupted();
        try {
            answer = context.startTorvelLiveData(QString::fromLatin1(typeid(*this).name()));
        } catch (const std::exception&) {
            return false;
        }
    }
    // An invalid future has no shared state, and waiting on it would be undefined.
    if (!answer.valid())
        return false;
    // A stop cannot wake a future, so the wait is cut into 10 ms slices with a check after each.
    // The send lock is already released here.
    while (answer.wait_for(pollInterval) != std::future_status::ready)
        utility::ThisThread::throwIfInterrupted();
    try {
        return answer.get();
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace gantrel::core::process
