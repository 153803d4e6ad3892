#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

struct _GMainLoop;

namespace platform {

// The main thread's event loop: GLib's default main context, which GTK runs too. Every timer of
// the system clock, every posted closure and every task resumption is a source on that context.
//
// The program runs it with run() (the GTK host runs the same context through GApplication).
// Tests never run it open-ended: they spin it with runPending() after the work they started, or
// with runUntil() while a worker thread finishes.
class RunLoop {
public:
    // Identifies a closure waiting for the end of the turn; 0 is never a valid id.
    using SourceId = std::uint64_t;

    // The loop of the main thread (the default main context).
    static RunLoop& main();

    RunLoop(const RunLoop&) = delete;
    RunLoop& operator=(const RunLoop&) = delete;

    // Runs the loop until quit() is called. Runs nest: quit() ends the innermost run.
    void run();
    void quit();
    // Whether a run() is in progress.
    bool isRunning() const { return depth_ > 0; }

    // Dispatches everything that is ready now, including work that the dispatched work makes
    // ready (a closure posting another), and returns without blocking once nothing is ready.
    // Returns the number of main-context iterations that dispatched something.
    std::size_t runPending();

    // Blocks in the loop until condition() holds or timeoutSeconds of real time have passed
    // (a guard against a hung worker; nothing waits for the timeout in a passing test).
    // Returns whether the condition holds.
    bool runUntil(const std::function<bool()>& condition, double timeoutSeconds = 30);

    // Runs action on the main thread in a later turn of the loop, after the work already
    // posted. May be called from any thread; the closure is destroyed on the main thread.
    void post(std::function<void()> action);
    // The same for background work in slices: action runs once nothing more urgent is ready,
    // after input, timers and the redraw of windows, and before idle work of the default idle
    // priority (the layout of a long text in the background). Main thread only.
    void postWhenIdle(std::function<void()> action);

    // Runs action once the current turn of the loop is over: after the event being dispatched
    // now and before the next event. This is how the undo manager closes the group it opened
    // for one event. Main thread only.
    SourceId performAtEndOfTurn(std::function<void()> action);
    // Forgets an end-of-turn action that has not run; an unknown id is ignored.
    void cancel(SourceId id);

private:
    RunLoop() = default;

    int depth_ = 0;                          // nested run() calls in progress
    std::vector<_GMainLoop*> loops_;         // the loops of the runs in progress, innermost last
    std::map<SourceId, unsigned> endOfTurn_; // waiting end-of-turn actions → GLib source ids
    SourceId nextId_ = 1;                    // next end-of-turn id
};

} // namespace platform
