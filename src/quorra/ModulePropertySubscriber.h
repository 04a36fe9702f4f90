#pragma once
// Receiver of the values a module publishes under one of its keys (quorra::Property).
namespace gantrel::quorra {

template <typename T>
class ModulePropertySubscriber
{
public:
    virtual ~ModulePropertySubscriber() = default;

    // Called on the publishing thread (a CAN dispatcher thread for frame values and heart-beats,
    // the module's serial executor for its state, a request's thread for parameter results):
    // implementations are thread-safe, do not block on a dispatcher thread, and post any view
    // change to the UI thread themselves (or subscribe with a QObject context).
    virtual void handle(const T &value) = 0;
};

} // namespace gantrel::quorra
