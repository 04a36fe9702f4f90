/*
 * Keeps one process-wide table from class name to factory, which components fill and create()
 * reads, with a mutex guarding each access.
 */
#include "core/ControllerRegistry.h"

#include "core/controllers/BaseController.h"

#include <stdexcept>

namespace gantrel::core {

ControllerRegistry& ControllerRegistry::instance()
{
    // Built on first use, which C++ makes thread-safe.
    static ControllerRegistry registry;
    return registry;
}

void ControllerRegistry::registerFactory(const QString& className, Factory factory)
{
    std::lock_guard lock(m_mutex);
    // A second registration under the same name replaces the first.
    m_factories.insert(className, std::move(factory));
}

void ControllerRegistry::unregisterFactory(const QString& className)
{
    std::lock_guard lock(m_mutex);
    m_factories.remove(className);
}

std::shared_ptr<controllers::BaseController> ControllerRegistry::create(const QString& className) const
{
    Factory factory;
    {
        std::lock_guard lock(m_mutex);
        // The factory is copied out and called after unlocking, so it may itself use the registry
        // without deadlocking on the mutex.
        factory = m_factories.value(className);
    }
    if (!factory)
        throw std::runtime_error(className.toStdString() + " has no constructor without arguments");
    auto controller = factory();
    if (!controller)
        throw std::runtime_error(className.toStdString() + " is not a page controller");
    return controller;
}

} // namespace gantrel::core
