#pragma once
/// @file A typed notice that views listen to (a character died here, a cell
/// was dug there). Listeners only watch: whatever they do must not change the
/// game, so a run is the same with them or without them.

#include <functional>
#include <utility>
#include <vector>

namespace engine {

template <class... Args>
class Signal {
public:
    using Handler = std::function<void(Args...)>;

    /// Adds a listener; keep the handle to remove it (a view going away).
    int Connect(Handler handler) {
        listeners.push_back({++lastId, std::move(handler)});
        return lastId;
    }
    void Disconnect(int handle) {
        std::erase_if(listeners, [handle](const Entry& e) { return e.Id == handle; });
    }
    /// Calls every listener in the order they connected. One connected or
    /// removed meanwhile takes effect from the next Emit.
    void Emit(Args... args) const {
        if (listeners.empty()) return;
        auto snapshot = listeners;
        for (const Entry& e : snapshot) e.Call(args...);
    }
    bool HasListeners() const { return !listeners.empty(); }

private:
    struct Entry {
        int Id;
        Handler Call;
    };
    std::vector<Entry> listeners;
    int lastId = 0;
};

/// Removes its listener when it goes.
class SignalConnection {
public:
    SignalConnection() = default;
    template <class... Args>
    SignalConnection(Signal<Args...>& signal, typename Signal<Args...>::Handler handler)
        : disconnect([&signal, id = signal.Connect(std::move(handler))] { signal.Disconnect(id); }) {}
    SignalConnection(SignalConnection&& o) noexcept : disconnect(std::exchange(o.disconnect, nullptr)) {}
    SignalConnection& operator=(SignalConnection&& o) noexcept {
        if (this != &o) {
            Reset();
            disconnect = std::exchange(o.disconnect, nullptr);
        }
        return *this;
    }
    ~SignalConnection() { Reset(); }
    void Reset() {
        if (disconnect) disconnect();
        disconnect = nullptr;
    }

private:
    std::function<void()> disconnect;
};

}  // namespace engine
