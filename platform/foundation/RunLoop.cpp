/*
 * Turns closures into one-shot GLib sources on the default main context and iterates that context
 * until quit, idle, or a condition holds. The three ways to queue work share one helper and differ
 * in priority, which decides what is dispatched first. End-of-turn actions are also recorded in a
 * map from their own id to the GLib id, and the entry goes away when the action runs or is
 * cancelled, whichever comes first.
 */
#include "platform/foundation/RunLoop.hpp"

#include "platform/foundation/MainThread.hpp"

#include <glib.h>

#include <algorithm>

namespace platform {

namespace {

// Attaches an idle source that calls action once at priority and then forgets it.
guint attachOnce(int priority, std::function<void()> action) {
    GSource* source = g_idle_source_new();
    g_source_set_priority(source, priority);
    g_source_set_callback(
        source,
        [](gpointer data) -> gboolean {
            (*static_cast<std::function<void()>*>(data))();
            return G_SOURCE_REMOVE;
        },
        new std::function<void()>(std::move(action)),
        [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
    const guint id = g_source_attach(source, g_main_context_default());
    // The context took its own reference on attach, so it now owns the source; removing the source
    // deletes the closure.
    g_source_unref(source);
    return id;
}

} // namespace

RunLoop& RunLoop::main() {
    static RunLoop loop;
    return loop;
}

void RunLoop::run() {
    requireMainThread();
    GMainLoop* loop = g_main_loop_new(g_main_context_default(), FALSE);
    loops_.push_back(loop);
    ++depth_;
    g_main_loop_run(loop);
    --depth_;
    loops_.pop_back();
    g_main_loop_unref(loop);
}

void RunLoop::quit() {
    checkMainThread();
    if (!loops_.empty()) {
        // The loop stays in loops_ until its run() returns, so a second quit() before then hits
        // the same loop, not the outer one.
        g_main_loop_quit(loops_.back());
    }
}

std::size_t RunLoop::runPending() {
    requireMainThread();
    std::size_t iterations = 0;
    // FALSE means do not block. An action that keeps posting itself would keep this from
    // returning.
    while (g_main_context_iteration(g_main_context_default(), FALSE)) {
        ++iterations;
    }
    return iterations;
}

bool RunLoop::runUntil(const std::function<bool()>& condition, double timeoutSeconds) {
    requireMainThread();
    const gint64 deadline = g_get_monotonic_time() + static_cast<gint64>(timeoutSeconds * 1e6);
    // Wakes the blocking iteration at the deadline in case nothing else does.
    const guint guard = g_timeout_add_full(
        G_PRIORITY_DEFAULT, static_cast<guint>(std::max(0.0, timeoutSeconds) * 1000),
        [](gpointer) -> gboolean { return G_SOURCE_REMOVE; }, nullptr, nullptr);
    // Tested before any dispatch, so a condition that already holds returns at once, even with a
    // zero timeout.
    bool holds = condition();
    while (!holds && g_get_monotonic_time() < deadline) {
        g_main_context_iteration(g_main_context_default(), TRUE);
        holds = condition();
    }
    // The guard is gone if it already fired, hence the lookup before destroying it.
    if (GSource* source = g_main_context_find_source_by_id(nullptr, guard)) {
        g_source_destroy(source);
    }
    return holds;
}

void RunLoop::post(std::function<void()> action) {
    attachOnce(G_PRIORITY_DEFAULT, std::move(action));
}

void RunLoop::postWhenIdle(std::function<void()> action) {
    requireMainThread();
    // Between GTK's redraw (G_PRIORITY_HIGH_IDLE + 20) and G_PRIORITY_DEFAULT_IDLE.
    attachOnce(G_PRIORITY_HIGH_IDLE + 50, std::move(action));
}

RunLoop::SourceId RunLoop::performAtEndOfTurn(std::function<void()> action) {
    checkMainThread();
    const SourceId id = nextId_++;
    // An idle source of high priority added while an event is dispatched is dispatched in the
    // next iteration of the context, ahead of any further event.
    endOfTurn_[id] = attachOnce(G_PRIORITY_HIGH, [this, id, action = std::move(action)] {
        // Erased first, so a cancel(id) from inside the action finds nothing.
        endOfTurn_.erase(id);
        action();
    });
    return id;
}

void RunLoop::cancel(SourceId id) {
    checkMainThread();
    auto found = endOfTurn_.find(id);
    if (found == endOfTurn_.end()) {
        return;
    }
    if (GSource* source = g_main_context_find_source_by_id(nullptr, found->second)) {
        g_source_destroy(source);
    }
    endOfTurn_.erase(found);
}

} // namespace platform
