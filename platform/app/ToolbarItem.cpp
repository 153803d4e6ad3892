/*
 * Sends an enabled item's action to its weakly held target, and returns false if it is gone.
 */
#include "platform/app/ToolbarItem.hpp"

#include "platform/views/Responder.hpp"

namespace platform {

bool ToolbarItem::activate() {
    if (!enabled_ || action_.empty())
        return false;
    std::shared_ptr<Responder> target = target_.lock();
    return target && target->performAction(action_, this);
}

} // namespace platform
