/*
 * Keeps a mutex-guarded list of registrations and calls the handlers that match a posted name and
 * object. Adding an observer puts the same shared entry in the list and in the token, so removal
 * finds it by pointer. Posting sweeps and selects under the lock, then delivers from its own copy.
 */
#include "platform/foundation/NotificationCenter.hpp"

#include <algorithm>

namespace platform {

NotificationCenter& NotificationCenter::defaultCenter() {
    static NotificationCenter center;
    return center;
}

NotificationCenter::Token NotificationCenter::addObserver(std::string_view name, const void* object,
                                                          Handler handler) {
    return addObserver(name, object, std::move(handler), nullptr);
}

NotificationCenter::Token NotificationCenter::addObserver(std::string_view name, const void* object,
                                                          Handler handler,
                                                          std::function<bool()> isExpired) {
    auto entry = std::make_shared<Token::Entry>();
    entry->name = std::string(name);
    entry->object = object;
    entry->handler = std::move(handler);
    entry->isExpired = std::move(isExpired);
    std::lock_guard lock(mutex_);
    entries_.push_back(entry);
    return Token(entry);
}

void NotificationCenter::removeObserver(const Token& token) {
    if (!token.entry_)
        return;
    // A post already delivering from its copy sees this flag and skips the handler; erasing from
    // entries_ alone would not reach it.
    token.entry_->active = false;
    std::lock_guard lock(mutex_);
    std::erase(entries_, token.entry_);
}

void NotificationCenter::post(const Notification& notification) {
    // Shared ownership keeps an entry and its handler alive when that handler removes its own
    // registration while running.
    std::vector<std::shared_ptr<Token::Entry>> matching;
    {
        std::lock_guard lock(mutex_);
        // Registrations whose observer has gone are dropped here, at the next post.
        std::erase_if(entries_, [](const std::shared_ptr<Token::Entry>& entry) {
            // Runs with the non-recursive mutex_ held, so isExpired must not call back into the
            // centre.
            if (entry->isExpired && entry->isExpired()) {
                entry->active = false;
                return true;
            }
            return false;
        });
        for (const auto& entry : entries_) {
            if (!entry->name.empty() && entry->name != notification.name)
                continue;
            // An entry bound to an object also passes over a post whose object is null.
            if (entry->object && entry->object != notification.object)
                continue;
            matching.push_back(entry);
        }
    }
    // Handlers run outside the lock: they may post, add or remove observers.
    for (const auto& entry : matching)
        if (entry->active)
            entry->handler(notification);
}

std::size_t NotificationCenter::observerCount() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
}

} // namespace platform
