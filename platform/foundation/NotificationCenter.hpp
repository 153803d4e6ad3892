#pragma once

#include <any>
#include <atomic>
#include <concepts>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// A message posted to a notification centre: a name, the object that posted it (compared by
// address only; never dereferenced by the centre) and optional extra information.
struct Notification {
    std::string name;
    const void* object = nullptr;
    std::any userInfo;
};

// Delivers notifications to the observers registered for them, synchronously, on the thread
// that posts, in the order the observers were added. An observer added while a notification is
// being delivered hears only later ones; one removed during delivery is not called again.
class NotificationCenter {
public:
    using Handler = std::function<void(const Notification&)>;

    // Identifies one registration; pass it to removeObserver.
    class Token {
    public:
        Token() = default;
        bool isValid() const { return entry_ != nullptr; }

    private:
        friend class NotificationCenter;
        struct Entry;
        explicit Token(std::shared_ptr<Entry> entry) : entry_(std::move(entry)) {}
        std::shared_ptr<Entry> entry_;
    };

    // The centre the system's classes share.
    static NotificationCenter& defaultCenter();

    NotificationCenter() = default;
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    // Calls handler for every notification of that name (any name when empty) from that
    // object (any object when null). Stays registered until removed.
    Token addObserver(std::string_view name, const void* object, Handler handler);

    // Calls observer's method for every matching notification while the observer lives. The
    // registration holds the observer weakly and goes away by itself once the observer is
    // destroyed, so an observer need never remove itself.
    template <class Observer, class Method>
    requires std::invocable<Method, Observer&, const Notification&>
        Token addObserver(const std::shared_ptr<Observer>& observer, Method method,
                          std::string_view name, const void* object) {
        std::weak_ptr<Observer> weak = observer;
        return addObserver(
            name, object,
            [weak, method](const Notification& notification) {
                if (std::shared_ptr<Observer> strong = weak.lock())
                    std::invoke(method, *strong, notification);
            },
            [weak] { return weak.expired(); });
    }

    void removeObserver(const Token& token);

    void post(const Notification& notification);
    void post(std::string_view name, const void* object) {
        post(Notification{std::string(name), object, {}});
    }

    // Registrations currently held (expired weak observers not yet swept count); for tests.
    std::size_t observerCount() const;

private:
    Token addObserver(std::string_view name, const void* object, Handler handler,
                      std::function<bool()> isExpired);

    mutable std::mutex mutex_;                           // guards entries_
    std::vector<std::shared_ptr<Token::Entry>> entries_; // in registration order
};

struct NotificationCenter::Token::Entry {
    std::string name;   // empty: any name
    const void* object; // null: any object
    Handler handler;
    std::function<bool()> isExpired; // null: never expires
    std::atomic<bool> active{true};  // false once removed
};

} // namespace platform
