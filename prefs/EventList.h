#pragma once
// A list of listeners with arguments, raised in the order they were added.
// Listeners are removed through the handle Add gave.

#include <functional>
#include <utility>
#include <vector>

template <class... Args>
class EventList {
public:
    using Handler = std::function<void(Args...)>;
    using Handle = int;

    Handle Add(Handler handler) {
        listeners.emplace_back(++lastHandle, std::move(handler));
        return lastHandle;
    }
    void Remove(Handle handle) {
        std::erase_if(listeners, [&](auto& l) { return l.first == handle; });
    }
    void Clear() { listeners.clear(); }
    size_t Count() const { return listeners.size(); }

    // Raising with no listener does nothing. A listener added or removed while
    // the list runs takes effect from the next raise.
    void Invoke(Args... args) const {
        if (listeners.empty()) return;
        auto snapshot = listeners;
        for (auto& [h, handler] : snapshot)
            if (handler) handler(args...);
    }

private:
    std::vector<std::pair<Handle, Handler>> listeners;
    Handle lastHandle = 0;
};
