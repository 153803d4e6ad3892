/*
 * Moves recorded steps between two stacks. A registration lands in open_ while a group is being
 * recorded, closeGroup() puts that group on the undo stack, and undo() or redo() pops a step and
 * hands it to runGroup(). While a step runs, mode_ and collecting_ divert what its actions
 * register into the opposite step. An automatic group is closed by a run loop callback, or earlier
 * by undo() or redo(), so level_, automatic_ and endOfTurn_ have to change together.
 */
#include "platform/foundation/UndoManager.hpp"

#include "platform/foundation/MainThread.hpp"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace platform {

namespace {

void reportMisuse(const char* what) { std::fprintf(stderr, "Quillmere: UndoManager: %s\n", what); }

} // namespace

UndoManager::~UndoManager() {
    // The waiting callback captures this, so it must not outlive the object.
    if (endOfTurn_ != 0) {
        RunLoop::main().cancel(endOfTurn_);
    }
}

void UndoManager::registerUndo(std::function<void()> action, const void* target) {
    checkMainThread();
    if (disabled_ > 0 || !action) {
        return;
    }
    // What a running step registers goes to the opposite group and leaves the redo stack alone;
    // clearing it here would lose the steps still waiting to be redone.
    if (mode_ != Mode::normal) {
        collecting_->actions.push_back({std::move(action), target});
        return;
    }
    redoStack_.clear();
    if (level_ == 0) {
        if (!groupsByEvent_) {
            pushUndo(Group{{{std::move(action), target}}, {}});
            notify(Change::done);
            return;
        }
        beginUndoGrouping();
        // Set after beginUndoGrouping(), which resets the flag when it opens a top-level group.
        automatic_ = true;
        endOfTurn_ = RunLoop::main().performAtEndOfTurn([this] {
            // The callback has fired, so its id is forgotten first; otherwise closeGroup() would
            // try to cancel it.
            endOfTurn_ = 0;
            // Groups the event's code left open are its own business; close only ours.
            if (level_ == 1 && automatic_) {
                endUndoGrouping();
            }
        });
    }
    open_.actions.push_back({std::move(action), target});
}

// Register first, then name: with no group open the name goes to the step on top of the undo
// stack, so naming a change before its first registration would rename the previous step.
void UndoManager::setActionName(std::string name) {
    if (mode_ != Mode::normal) {
        collecting_->actionName = std::move(name);
    } else if (level_ > 0) {
        open_.actionName = std::move(name);
    } else if (!undoStack_.empty()) {
        undoStack_.back().actionName = std::move(name);
    }
}

std::string UndoManager::undoActionName() const {
    if (level_ > 0 && !open_.actions.empty()) {
        return open_.actionName;
    }
    return undoStack_.empty() ? std::string() : undoStack_.back().actionName;
}

std::string UndoManager::redoActionName() const {
    return redoStack_.empty() ? std::string() : redoStack_.back().actionName;
}

std::string UndoManager::undoMenuItemTitle() const {
    const std::string name = undoActionName();
    return name.empty() ? "Undo" : "Undo " + name;
}

std::string UndoManager::redoMenuItemTitle() const {
    const std::string name = redoActionName();
    return name.empty() ? "Redo" : "Redo " + name;
}

void UndoManager::beginUndoGrouping() {
    checkMainThread();
    if (level_ == 0) {
        open_ = Group{};
        automatic_ = false;
    }
    ++level_;
}

void UndoManager::endUndoGrouping() {
    checkMainThread();
    if (level_ == 0) {
        reportMisuse("endUndoGrouping without an open group");
        return;
    }
    if (--level_ == 0) {
        closeGroup();
    }
}

// Cancels a callback still waiting, because undo() may close the group before the turn ends and
// the next automatic group stores its own id in endOfTurn_.
void UndoManager::closeGroup() {
    automatic_ = false;
    if (endOfTurn_ != 0) {
        RunLoop::main().cancel(endOfTurn_);
        endOfTurn_ = 0;
    }
    Group closed = std::exchange(open_, Group{});
    // A name given to a group without actions is lost with it. A group that a running step's
    // action opens and closes ends here too, as its registrations went to collecting_.
    if (closed.actions.empty()) {
        return;
    }
    pushUndo(std::move(closed));
    notify(Change::done);
}

void UndoManager::pushUndo(Group group) {
    undoStack_.push_back(std::move(group));
    // With a limit of 3, a fourth step makes the size 4 and erases 4 - 3 = 1 step from the front.
    // A limit of 0 skips the trim.
    if (levelsOfUndo_ > 0 && undoStack_.size() > levelsOfUndo_) {
        undoStack_.erase(undoStack_.begin(),
                         undoStack_.begin() + (undoStack_.size() - levelsOfUndo_));
    }
}

void UndoManager::setLevelsOfUndo(std::size_t levels) {
    levelsOfUndo_ = levels;
    if (levels > 0 && undoStack_.size() > levels) {
        undoStack_.erase(undoStack_.begin(), undoStack_.begin() + (undoStack_.size() - levels));
    }
    // The front of the redo stack is the step undone first, so the steps next in line for redo
    // survive.
    if (levels > 0 && redoStack_.size() > levels) {
        redoStack_.erase(redoStack_.begin(), redoStack_.begin() + (redoStack_.size() - levels));
    }
}

void UndoManager::enableUndoRegistration() {
    if (disabled_ == 0) {
        reportMisuse("enableUndoRegistration without a matching disable");
        return;
    }
    --disabled_;
}

bool UndoManager::canUndo() const {
    return !undoStack_.empty() || (level_ > 0 && !open_.actions.empty());
}

void UndoManager::undo() {
    checkMainThread();
    if (mode_ != Mode::normal) {
        reportMisuse("undo while undoing or redoing");
        return;
    }
    if (level_ == 1 && automatic_) {
        endUndoGrouping();
    }
    if (level_ > 0) {
        reportMisuse("undo while a group is open");
        return;
    }
    if (undoStack_.empty()) {
        return;
    }
    Group group = std::move(undoStack_.back());
    undoStack_.pop_back();
    runGroup(std::move(group), Mode::undoing);
    // Sent after mode_ is back to normal and any redo step is stored, so a listener gets current
    // answers from canUndo() and canRedo().
    notify(Change::undone);
}

void UndoManager::redo() {
    checkMainThread();
    if (mode_ != Mode::normal) {
        reportMisuse("redo while undoing or redoing");
        return;
    }
    if (level_ == 1 && automatic_) {
        endUndoGrouping();
    }
    if (level_ > 0) {
        reportMisuse("redo while a group is open");
        return;
    }
    if (redoStack_.empty()) {
        return;
    }
    Group group = std::move(redoStack_.back());
    redoStack_.pop_back();
    runGroup(std::move(group), Mode::redoing);
    notify(Change::redone);
}

// Runs group's actions last first, recording what they register as the opposite step, which
// keeps the group's name.
void UndoManager::runGroup(Group group, Mode mode) {
    // Actions A, B, C run as C, B, A and may register C', B', A'; the opposite step later runs
    // those last first, as A', B', C', which restores the original order.
    Group opposite{{}, group.actionName};
    mode_ = mode;
    collecting_ = &opposite;
    for (auto action = group.actions.rbegin(); action != group.actions.rend(); ++action) {
        action->run();
    }
    collecting_ = nullptr;
    mode_ = Mode::normal;
    if (opposite.actions.empty()) {
        return;
    }
    if (mode == Mode::undoing) {
        redoStack_.push_back(std::move(opposite));
    } else {
        pushUndo(std::move(opposite));
    }
}

void UndoManager::removeAllActions() {
    checkMainThread();
    undoStack_.clear();
    redoStack_.clear();
    open_ = Group{};
    level_ = 0;
    automatic_ = false;
    if (endOfTurn_ != 0) {
        RunLoop::main().cancel(endOfTurn_);
        endOfTurn_ = 0;
    }
    // An enableUndoRegistration() meant to match an earlier disable is reported as unmatched after
    // this.
    disabled_ = 0;
    notify(Change::cleared);
}

// Passing nullptr strips the actions registered without a target. Listeners are not told.
void UndoManager::removeAllActions(const void* target) {
    checkMainThread();
    const auto strip = [target](std::vector<Group>& stack) {
        for (Group& group : stack) {
            std::erase_if(group.actions,
                          [target](const Action& action) { return action.target == target; });
        }
        std::erase_if(stack, [](const Group& group) { return group.actions.empty(); });
    };
    strip(undoStack_);
    strip(redoStack_);
    std::erase_if(open_.actions,
                  [target](const Action& action) { return action.target == target; });
}

UndoManager::ListenerId UndoManager::addChangeListener(ChangeListener listener) {
    const ListenerId id = nextListener_++;
    listeners_.emplace_back(id, std::move(listener));
    return id;
}

void UndoManager::removeChangeListener(ListenerId id) {
    std::erase_if(listeners_, [id](const auto& entry) { return entry.first == id; });
}

void UndoManager::notify(Change change) {
    // A listener may add or remove listeners; tell the ones registered now.
    const auto listeners = listeners_;
    // Working from the copy also means that a listener removed during this round is still called
    // in it.
    for (const auto& entry : listeners) {
        entry.second(change);
    }
}

} // namespace platform
