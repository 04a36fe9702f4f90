#pragma once
// A call queued to a QObject's thread (Qt::QueuedConnection) whose order ThreadSanitizer sees.
//
// Qt's event queue orders everything the posting thread did before the post before the call
// runs: both sides lock the receiving thread's post list. Debian's Qt is not built with
// ThreadSanitizer, which cannot see that lock, so it would take the call's captures, written on
// one thread and read on the other, for a race. The call object states the order itself: its
// last construction step, inside Qt's slot object once the captures are in place, releases; its
// call and its destruction (also when the context goes before the call runs) acquire first, and
// the call releases again when it ends: Qt drops its last reference to the slot object on
// whichever thread lets go last, often the posting one, so the destruction there must come after
// everything the call did.
// Everything else stays checked: what either thread does outside the hand-over is not covered.
// In builds without ThreadSanitizer this is a plain queued invokeMethod.
#include <QMetaObject>
#include <QObject>

#include <type_traits>
#include <utility>

#if defined(__SANITIZE_THREAD__)
#define GANTREL_QUEUED_CALL_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define GANTREL_QUEUED_CALL_TSAN 1
#endif
#endif
#ifdef GANTREL_QUEUED_CALL_TSAN
#include <sanitizer/tsan_interface.h>
#endif

namespace gantrel::utility {

class QueuedCall
{
public:
    QueuedCall() = delete;

    // Queues call (no arguments) to run on the context's thread, after the events already
    // queued there; Qt drops it if the context is destroyed before it runs.
    template <class F>
    static bool post(QObject *context, F &&call)
    {
        return QMetaObject::invokeMethod(context, Ordered<std::decay_t<F>>(std::forward<F>(call)), Qt::QueuedConnection);
    }

private:
    template <class F>
    class Ordered
    {
    public:
        explicit Ordered(F &&call) : m_call(std::move(call)) { published(); }
        explicit Ordered(const F &call) : m_call(call) { published(); }
        Ordered(Ordered &&other) noexcept(std::is_nothrow_move_constructible_v<F>) : m_call(std::move(other.m_call))
        {
            published();
        }
        Ordered &operator=(Ordered &&) = delete;
        ~Ordered() { received(); }

        void operator()()
        {
            received();
            struct Done
            {
                Ordered *self;
                ~Done() { self->published(); }
            } done{this};
            m_call();
        }

    private:
        void published()
        {
#ifdef GANTREL_QUEUED_CALL_TSAN
            __tsan_release(this);
#endif
        }
        void received()
        {
#ifdef GANTREL_QUEUED_CALL_TSAN
            __tsan_acquire(this);
#endif
        }

        F m_call;
    };
};

} // namespace gantrel::utility
