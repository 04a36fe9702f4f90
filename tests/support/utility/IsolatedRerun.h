#pragma once
// Runs the current GoogleTest test once more in a child process of the test program, kept apart
// from the machine, and takes over the child's verdict:
//   OwnNetwork    a network namespace of its own with only its loopback up, so fixed ports are
//                 always free there (root, or a user namespace for other users);
//   OwnMounts     a mount namespace of its own, private all the way down, so the mounts the test
//                 makes never reach the machine and vanish with the child (needs root);
//   Unprivileged  the user "nobody", for whom permission bits hold (needs root).
// The child runs the same test body, which sees current() set and goes on where the parent
// returned. Used at the top of a test body through GANTREL_TAKE_OVER:
//   GANTREL_TAKE_OVER(gantrel::test::IsolatedRerun::run(gantrel::test::Isolation::OwnNetwork));
#include <QString>

#include <optional>

namespace gantrel::test {

enum class Isolation { OwnNetwork, OwnMounts, Unprivileged };

class IsolatedRerun
{
public:
    enum class Verdict {
        RunHere,     // this process is the place: go on with the test body
        Passed,      // the child ran the test and it passed
        Failed,      // the child ran the test and it failed (report says how)
        Skipped,     // the child ran the test and it skipped (report says why)
        Unavailable, // the machine offers no such isolation (report says why)
    };
    struct Outcome
    {
        Verdict verdict = Verdict::RunHere;
        QString report;
    };

    // In a child made for this isolation: RunHere. Elsewhere: runs the current test in such a
    // child and returns its verdict.
    static Outcome run(Isolation isolation);
    // The isolation this process was started in, if it is such a child.
    static std::optional<Isolation> current();
};

} // namespace gantrel::test

// Ends the test body with the verdict of an isolated run unless this process is the place to run it.
#define GANTREL_TAKE_OVER(outcomeExpression) \
    if (const ::gantrel::test::IsolatedRerun::Outcome gantrelOutcome = (outcomeExpression); \
        gantrelOutcome.verdict != ::gantrel::test::IsolatedRerun::Verdict::RunHere) { \
        if (gantrelOutcome.verdict == ::gantrel::test::IsolatedRerun::Verdict::Failed) \
            FAIL() << gantrelOutcome.report.toStdString(); \
        if (gantrelOutcome.verdict != ::gantrel::test::IsolatedRerun::Verdict::Passed) \
            GTEST_SKIP() << gantrelOutcome.report.toStdString(); \
        return; \
    }
