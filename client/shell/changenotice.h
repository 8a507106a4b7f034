// The list of those told when a value changes: a window that shows the value listens and keeps the
// listening it is given for as long as it shows it; dropping it (the window goes) ends the notices.
// The owner of the value calls Notify after each change. A listener may stop listening, or another
// one may, while the notice runs; one that starts listening then hears the next change only.
//
// Threads: the owner's (the client's values are changed on the UI thread).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

template <typename T>
class CChangeNotice {
    struct Entry {
        uint64_t id;
        std::shared_ptr<std::function<void(const T&)>> listener;
    };
    struct Listeners {
        uint64_t next = 1;
        std::vector<Entry> entries;
    };

public:
    // Told of changes while it lives; moves, never copies. A listening that outlives its notice
    // does nothing when it goes.
    class Listening {
    public:
        Listening() = default;
        Listening(Listening&& other) noexcept = default;
        Listening& operator=(Listening&& other) noexcept
        {
            if (this != &other) {
                Stop();
                listeners_ = std::move(other.listeners_);
                id_ = std::exchange(other.id_, 0);
            }
            return *this;
        }
        Listening(const Listening&) = delete;
        Listening& operator=(const Listening&) = delete;
        ~Listening() { Stop(); }
        // Made by the notice's Listen: the listener list is the notice's own type.
        Listening(std::weak_ptr<Listeners> listeners, uint64_t id) : listeners_(std::move(listeners)), id_(id) {}

        void Stop()
        {
            if (const std::shared_ptr<Listeners> listeners = listeners_.lock()) {
                std::erase_if(listeners->entries, [this](const Entry& e) { return e.id == id_; });
            }
            listeners_.reset();
            id_ = 0;
        }

    private:
        std::weak_ptr<Listeners> listeners_;
        uint64_t id_ = 0;
    };

    CChangeNotice() = default;
    CChangeNotice(const CChangeNotice&) = delete;
    CChangeNotice& operator=(const CChangeNotice&) = delete;

    [[nodiscard]] Listening Listen(std::function<void(const T&)> listener)
    {
        const uint64_t id = listeners_->next++;
        listeners_->entries.push_back({id, std::make_shared<std::function<void(const T&)>>(std::move(listener))});
        return Listening(listeners_, id);
    }

    // Tells every listener of the new value, in the order they started listening.
    void Notify(const T& value) const
    {
        const std::vector<Entry> now = listeners_->entries;
        for (const Entry& entry : now) {
            if (StillListening(entry.id) && *entry.listener)
                (*entry.listener)(value);
        }
    }

    size_t ListenerCount() const { return listeners_->entries.size(); }

private:
    bool StillListening(uint64_t id) const
    {
        for (const Entry& e : listeners_->entries) {
            if (e.id == id)
                return true;
        }
        return false;
    }

    std::shared_ptr<Listeners> listeners_ = std::make_shared<Listeners>();
};
