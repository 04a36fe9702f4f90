#pragma once
// A child program for tests (a Python reference, socat, a peer), started with posix_spawn and
// talked to through pipes.
//
// Not QProcess: QProcess starts its child with a vfork-like clone that shares the caller's
// memory and thread-local state, so the child's first steps run through ThreadSanitizer's
// interceptors as if they were the calling thread, and afterwards ThreadSanitizer no longer sees
// that thread's locks. glibc's posix_spawn runs no intercepted code in the child.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace gantrel::test {

class SpawnedProcess
{
public:
    struct Options
    {
        // Variables set (or replaced) in the child's environment.
        std::vector<std::pair<QString, QString>> environment;
        // The child's output and errors go to ours instead of being collected.
        bool forwardOutput = false;
        // The child's working directory; empty: ours.
        QString workingDirectory;
    };

    // What a program that ran to its end left: exit code (nothing when it did not end in time or
    // was ended by a signal), output and errors.
    struct Result
    {
        std::optional<int> exitCode;
        QByteArray output;
        QByteArray errors;
    };

    // Starts the program (looked up on PATH unless it holds a '/'); see started().
    SpawnedProcess(const QString& program, const QStringList& arguments, Options options);
    SpawnedProcess(const QString& program, const QStringList& arguments);
    // Kills a child still running and reaps it.
    ~SpawnedProcess();
    SpawnedProcess(const SpawnedProcess&) = delete;
    SpawnedProcess& operator=(const SpawnedProcess&) = delete;

    // Runs the program to its end with `input` on its standard input.
    static Result run(const QString& program, const QStringList& arguments, std::chrono::milliseconds timeout,
                      const QByteArray& input, Options options);
    static Result run(const QString& program, const QStringList& arguments, std::chrono::milliseconds timeout,
                      const QByteArray& input = {});

    bool started() const { return m_pid > 0; }
    bool running();

    // Writes to the child's standard input; false when it cannot take it.
    bool write(const QByteArray& bytes);
    void closeInput();

    // Waits up to `timeout` for the child to end, collecting its output meanwhile; its exit code,
    // or nothing on time-out or when a signal ended it.
    std::optional<int> waitForExit(std::chrono::milliseconds timeout);
    // The next line of output without its line end, waiting up to `timeout`; nothing on time-out.
    std::optional<QByteArray> readLine(std::chrono::milliseconds timeout);
    // Output and errors collected so far (taken: a second call returns only what came since).
    QByteArray takeOutput();
    QByteArray takeErrors();

    void terminate(); // SIGTERM
    void kill();      // SIGKILL

private:
    // Moves what the pipes hold into the buffers, waiting up to `wait` for something to arrive.
    void collect(std::chrono::milliseconds wait);
    void reap(bool block);

    pid_t m_pid = -1;
    int m_in = -1;
    int m_out = -1;
    int m_err = -1;
    std::optional<int> m_status; // waitpid status once reaped
    QByteArray m_output;
    QByteArray m_errors;
};

} // namespace gantrel::test
