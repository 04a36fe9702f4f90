#pragma once
// The tool's progress callback: downloads, flashing and process steps report a fraction and
// their end through it. Implementations decide on which thread they touch controls (a notifier
// that updates widgets posts the change to the UI thread itself).

namespace gantrel::utility {

class ProgressNotifier
{
public:
    virtual ~ProgressNotifier() = default;

    // The work ended; `complete` is true when it ended complete.
    virtual void updateFinished(bool complete) = 0;
    // A fraction from 0.0 to 1.0.
    virtual void updateProgress(double fraction) = 0;

protected:
    ProgressNotifier() = default;
    ProgressNotifier(const ProgressNotifier&) = default;
    ProgressNotifier& operator=(const ProgressNotifier&) = default;
};

} // namespace gantrel::utility
