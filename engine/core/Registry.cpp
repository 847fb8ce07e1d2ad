/*
 * Keeps the table of component types that registration fills, and finds types, fields and commands
 * by name. An unknown name gives null or false, and EventHook::Invoke goes through the same tables
 * to turn authored bindings into calls.
 */
#include "engine/core/Registry.h"

#include <deque>
#include <map>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace engine {

namespace {
struct Types {
    // A deque never moves its elements when it grows at the end, so the pointers in byName and the
    // references NewType returns stay valid.
    std::deque<ComponentType> storage;
    std::map<std::string, ComponentType*, std::less<>> byName;
};
Types& types() {
    // Built on first use, since registrations run from static initializers of separate .cpp files
    // in no set order.
    static Types t;
    return t;
}
}  // namespace

ComponentType& Registry::NewType(const char* name) {
    auto& t = types();
    ComponentType& type = t.storage.emplace_back();
    type.Name = name;
    if (t.byName.count(type.Name)) Log::Error(std::string("component registered twice: ") + name);
    t.byName[type.Name] = &type;
    return type;
}

const ComponentType* Registry::Find(std::string_view name) {
    auto& t = types();
    auto it = t.byName.find(name);
    return it == t.byName.end() ? nullptr : it->second;
}

std::vector<const ComponentType*> Registry::All() {
    std::vector<const ComponentType*> out;
    for (auto& [n, t] : types().byName) out.push_back(t);
    return out;
}

bool Registry::RunCommand(Component* c, std::string_view command) {
    if (!c) return false;
    const CommandInfo* cmd = c->Type().FindCommand(command);
    if (!cmd) return false;
    cmd->Run(c);
    return true;
}

const FieldInfo* ComponentType::FindField(std::string_view name) const {
    for (auto& f : Fields)
        if (f.Name == name) return &f;
    return nullptr;
}

const CommandInfo* ComponentType::FindCommand(std::string_view name) const {
    for (auto& c : Commands)
        if (c.Name == name) return &c;
    return nullptr;
}

void EventHook::Invoke() const {
    // A copy, because a command may change this hook's own bindings while they are walked.
    auto bindings = Bindings;
    for (auto& b : bindings) {
        auto* target = dynamic_cast<GameObject*>(b.Target.GetObject());
        const ComponentType* type = Registry::Find(b.Component);
        if (!target || !type) continue;
        Component* c = target->GetComponent(*type);
        if (const CommandInfo* cmd = type->FindCommand(b.Method); c && cmd) cmd->Run(c);
    }
    ListenerList::Invoke();
}

}  // namespace engine
