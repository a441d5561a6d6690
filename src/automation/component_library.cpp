// SPDX-License-Identifier: Apache-2.0
#include "automation/component_library.h"

#include <map>
#include <mutex>
#include <new>

#include "automation/http_request_component.h"
#include "automation/script_regexp_component.h"

namespace kestrane {

namespace {

struct Registry {
    std::mutex mutex;
    // std::less<> lets CreateComponent look up a string_view without first building a std::string.
    std::map<std::string, ComponentFactory, std::less<>> factories;
};

Registry& TheRegistry() {
    // A function-local static is built on first use, exactly once, even when threads reach it
    // together.
    static Registry registry;
    return registry;
}

thread_local bool t_initialized = false;

}  // namespace

void InitializeComponentLibrary() {
    t_initialized = true;
    static std::once_flag builtIns;
    // The built-ins are registered once per process, while t_initialized above is set on every
    // thread that calls this.
    std::call_once(builtIns, [] {
        RegisterComponent(kHttpRequestProgId, &MakeHttpRequestComponent);
        RegisterComponent(kScriptRegExpProgId, &MakeScriptRegExpComponent);
    });
}

bool IsComponentLibraryInitialized() { return t_initialized; }

ComponentFactory RegisterComponent(const std::string& progId, ComponentFactory factory) {
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    ComponentFactory replaced;
    // Erasing first and emplacing after gives replacement and removal the same path; the old
    // factory goes back to the caller.
    if (const auto it = r.factories.find(progId); it != r.factories.end()) {
        replaced = std::move(it->second);
        r.factories.erase(it);
    }
    if (factory) r.factories.emplace(progId, std::move(factory));
    return replaced;
}

ObjectRef CreateComponent(std::string_view progId) {
    if (!t_initialized) return {};
    ComponentFactory factory;
    {
        Registry& r = TheRegistry();
        std::lock_guard lock(r.mutex);
        const auto it = r.factories.find(progId);
        if (it == r.factories.end()) return {};
        factory = it->second;
    }
    try {
        return ObjectRef(factory());
    } catch (const std::bad_alloc&) {
        return {};
    }
}

}  // namespace kestrane
