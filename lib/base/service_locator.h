/*
 * Stores one entry per type, with the instance and factory type-erased in std::any, and casts them
 * back on lookup. Registration writes the entry, and get() acts on its kind: it hands out the
 * stored instance, builds and keeps one, or runs the factory afresh. The casts match exact types,
 * so registration and lookup must name the same service and parameter types.
 */
#pragma once

#include <QString>

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <typeindex>

namespace quillo {

class ServiceNotRegisteredError : public std::logic_error {
public:
    explicit ServiceNotRegisteredError(const char* typeName);
};

// Process-wide registry of services keyed by type. Lazy singletons are built
// on first lookup; factories build a new instance per lookup, optionally from
// one or two parameters; ready instances are handed out as they are.
class ServiceLocator {
public:
    static ServiceLocator& instance();

    template <typename T> void registerSingleton(std::shared_ptr<T> instance)
    {
        // Registering a type again replaces its whole entry, including a lazy instance already
        // built. The key is exactly T: a service registered as its derived class is not found
        // under its base.
        entries_[key<T>()] = Entry{Kind::Ready, std::move(instance), {}};
    }

    template <typename T> void registerLazySingleton(std::function<std::shared_ptr<T>()> factory)
    {
        entries_[key<T>()] = Entry{Kind::Lazy, {}, std::move(factory)};
    }

    template <typename T> void registerFactory(std::function<std::shared_ptr<T>()> factory)
    {
        entries_[key<T>()] = Entry{Kind::Factory, {}, std::move(factory)};
    }

    template <typename T, typename P1> void registerFactoryParam(std::function<std::shared_ptr<T>(P1)> factory)
    {
        entries_[key<T>()] = Entry{Kind::Factory1, {}, std::move(factory)};
    }

    template <typename T, typename P1, typename P2>
    void registerFactoryParam(std::function<std::shared_ptr<T>(P1, P2)> factory)
    {
        entries_[key<T>()] = Entry{Kind::Factory2, {}, std::move(factory)};
    }

    template <typename T> bool isRegistered() const { return entries_.count(key<T>()) > 0; }

    template <typename T> std::shared_ptr<T> get()
    {
        Entry& entry = find<T>();
        switch (entry.kind) {
        case Kind::Ready: return std::any_cast<std::shared_ptr<T>>(entry.instance);
        case Kind::Lazy:
            // The test is whether anything was stored, not whether the pointer is set: a factory
            // that returns null is not run again, while one that throws leaves the slot empty and
            // the next lookup retries.
            if (!entry.instance.has_value())
                entry.instance = std::any_cast<std::function<std::shared_ptr<T>()>&>(entry.factory)();
            return std::any_cast<std::shared_ptr<T>>(entry.instance);
        case Kind::Factory: return std::any_cast<std::function<std::shared_ptr<T>()>&>(entry.factory)();
        // Factories that take parameters cannot run without them, so this overload reports them as
        // not registered.
        default: throw ServiceNotRegisteredError(typeid(T).name());
        }
    }

    template <typename T, typename P1> std::shared_ptr<T> get(P1 p1)
    {
        // P1 must be the registered type itself. A string literal deduces const char*, so for a
        // factory taking QString name it: get<T, QString>("x"). A mismatch, or an entry of another
        // kind, throws std::bad_any_cast.
        return std::any_cast<std::function<std::shared_ptr<T>(P1)>&>(find<T>().factory)(std::move(p1));
    }

    template <typename T, typename P1, typename P2> std::shared_ptr<T> get(P1 p1, P2 p2)
    {
        return std::any_cast<std::function<std::shared_ptr<T>(P1, P2)>&>(find<T>().factory)(std::move(p1),
                                                                                            std::move(p2));
    }

    // Callers that already hold the service keep it alive through their shared_ptr.
    template <typename T> void unregister() { entries_.erase(key<T>()); }

    // Forgets a lazy singleton's instance so the next lookup builds a new one.
    template <typename T> void resetLazySingleton()
    {
        auto it = entries_.find(key<T>());
        if (it != entries_.end() && it->second.kind == Kind::Lazy)
            it->second.instance.reset();
    }

    // Drops every registration (tests start from a clean locator).
    void reset() { entries_.clear(); }

private:
    enum class Kind { Ready, Lazy, Factory, Factory1, Factory2 };
    struct Entry {
        Kind kind;
        std::any instance;
        std::any factory;
    };

    template <typename T> static std::type_index key() { return std::type_index(typeid(T)); }

    template <typename T> Entry& find()
    {
        auto it = entries_.find(key<T>());
        if (it == entries_.end())
            throw ServiceNotRegisteredError(typeid(T).name());
        // The reference stays valid while a lazy factory registers or looks up other services,
        // because std::map does not move its elements on insertion.
        return it->second;
    }

    std::map<std::type_index, Entry> entries_;
};

}  // namespace quillo
