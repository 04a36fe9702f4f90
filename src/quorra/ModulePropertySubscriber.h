#pragma once
// Receiver of the values a module publishes under one of its keys (quorra::Property).
namespace gantrel::quorra {

template <typename T>
class ModulePropertySubscriber
{
public:
    virtual ~ModulePropertySubscriber() = default;

    // Called on the publishing thread (CAN dispatcher, system timer or a request's thread):
    // implementations are thread-safe and post any view change to the UI thread themselves.
    virtual void handle(const T &value) = 0;
};

} // namespace gantrel::quorra
