#include "utility/WorkerThread.h"
#include "utility/OutputConsole.h"

#include "utility/InterruptedError.h"
#include "utility/ThisThread.h"

#include <pthread.h>

#include <cstdio>
#include <exception>

namespace gantrel::utility {

WorkerThread::WorkerThread(std::string name, Function body, Tag) : m_name(std::move(name))
{
    // The thread gets its own copies: a WorkerThread may be moved while its thread runs.
    m_thread = std::jthread(&WorkerThread::run, m_name, std::move(body));
}

WorkerThread::~WorkerThread()
{
    stopAndJoin();
}

WorkerThread& WorkerThread::operator=(WorkerThread&& other) noexcept
{
    if (this != &other) {
        stopAndJoin();
        m_name = std::move(other.m_name);
        m_thread = std::move(other.m_thread);
    }
    return *this;
}

bool WorkerThread::requestStop() noexcept
{
    return m_thread.request_stop();
}

bool WorkerThread::stopRequested() const noexcept
{
    return m_thread.get_stop_token().stop_requested();
}

void WorkerThread::join()
{
    m_thread.join();
}

bool WorkerThread::joinable() const noexcept
{
    return m_thread.joinable();
}

std::string WorkerThread::systemName(const std::string& name)
{
    constexpr std::size_t limit = 15;
    if (name.size() <= limit)
        return name;
    std::size_t end = limit;
    // Step back over UTF-8 continuation bytes so that no character is cut.
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80)
        --end;
    return name.substr(0, end);
}

void WorkerThread::run(std::stop_token token, const std::string& name, const Function& body)
{
    if (!name.empty())
        pthread_setname_np(pthread_self(), systemName(name).c_str());
    ThisThread::setStopToken(token);
    try {
        body(token);
    } catch (const InterruptedError&) {
        // asked to stop: the normal end of an interrupted worker
    } catch (const std::exception& e) {
        OutputConsole::error(QStringLiteral("Exception in thread \"%1\": %2")
                                 .arg(QString::fromStdString(name), QString::fromUtf8(e.what())));
    } catch (...) {
        OutputConsole::error(
            QStringLiteral("Exception in thread \"%1\": unknown exception").arg(QString::fromStdString(name)));
    }
    ThisThread::setStopToken({});
}

void WorkerThread::stopAndJoin() noexcept
{
    if (!m_thread.joinable())
        return;
    m_thread.request_stop();
    if (m_thread.get_id() == std::this_thread::get_id()) {
        // Destroyed from its own body: joining would deadlock. The jthread must not be
        // left running either, so this is a programming error.
        OutputConsole::toStandardError(
            QStringLiteral("WorkerThread \"%1\" destroyed from its own thread").arg(QString::fromStdString(m_name)));
        std::terminate();
    }
    m_thread.join();
}

} // namespace gantrel::utility
