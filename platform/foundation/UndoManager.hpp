#pragma once

#include "platform/foundation/RunLoop.hpp"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform {

// Records the actions that undo the user's changes, in groups: one group is one step of Undo.
//
// Grouping by event: an action registered while no group is open opens a group that closes by
// itself at the end of the run loop's turn, so everything one key press or one command changes
// is undone together. beginUndoGrouping/endUndoGrouping make a group explicitly; groups nest,
// and a nested group is part of the group around it. A group that closes empty is dropped.
//
// Undoing a group runs its actions in reverse order; the actions they register while undoing
// form the group that Redo runs, and the other way round. A new registration (not an undo or
// redo) forgets everything that could be redone.
//
// A document tells from the change listeners whether it has unsaved changes: it counts done and
// redone steps up and undone ones down. Main thread only.
class UndoManager {
public:
    // What a listener is told about.
    enum class Change {
        done,    // a group closed with at least one action
        undone,  // undo() ran a group
        redone,  // redo() ran a group
        cleared, // removeAllActions() forgot every group
    };
    using ChangeListener = std::function<void(Change)>;
    using ListenerId = std::uint64_t; // 0 is never a valid id

    UndoManager() = default;
    ~UndoManager();
    UndoManager(const UndoManager&) = delete;
    UndoManager& operator=(const UndoManager&) = delete;

    // Records action as the undo of a change just made. target (compared by address only)
    // names the object the action works on, for removeAllActions(target). Ignored while
    // registration is disabled.
    void registerUndo(std::function<void()> action, const void* target = nullptr);

    // Names the step being recorded (the open group, or while undoing or redoing the group being
    // collected, or else the last step): "Typing" shows as "Undo Typing".
    void setActionName(std::string name);
    std::string undoActionName() const;
    std::string redoActionName() const;
    // "Undo" or "Undo <name>", and "Redo" or "Redo <name>": the titles of the menu items.
    std::string undoMenuItemTitle() const;
    std::string redoMenuItemTitle() const;

    void beginUndoGrouping();
    // Ends the innermost open group; a call without an open group is reported and ignored.
    void endUndoGrouping();
    // Open groups, the automatic one included.
    int groupingLevel() const { return level_; }
    // Without grouping by event, an action registered outside a group is a step of its own.
    void setGroupsByEvent(bool groupsByEvent) { groupsByEvent_ = groupsByEvent; }

    // Most steps kept; the oldest go first. 0: no limit.
    void setLevelsOfUndo(std::size_t levels);

    // Registration is off after more disable calls than enable calls.
    void disableUndoRegistration() { ++disabled_; }
    void enableUndoRegistration();
    bool isUndoRegistrationEnabled() const { return disabled_ == 0; }

    bool canUndo() const;
    bool canRedo() const { return !redoStack_.empty(); }

    // Closes the group opened for this event, then undoes the last step. Ignored (and reported)
    // while an explicit group is open, and while undoing or redoing.
    void undo();
    void redo();

    // Forgets every step, closes every open group and turns registration on again.
    void removeAllActions();
    // Forgets the actions registered for target; steps left empty go.
    void removeAllActions(const void* target);

    ListenerId addChangeListener(ChangeListener listener);
    void removeChangeListener(ListenerId id);

private:
    enum class Mode { normal, undoing, redoing };
    struct Action {
        std::function<void()> run;
        const void* target; // for removeAllActions(target); never dereferenced
    };
    struct Group {
        std::vector<Action> actions; // in registration order; undone in reverse
        std::string actionName;
    };

    void closeGroup();
    void pushUndo(Group group);
    void runGroup(Group group, Mode mode);
    void notify(Change change);

    std::vector<Group> undoStack_;    // oldest first
    std::vector<Group> redoStack_;    // oldest first
    Group open_;                      // the top-level group being recorded while level_ > 0
    Group* collecting_ = nullptr;     // while undoing or redoing: the group being recorded
    int level_ = 0;                   // open groups
    bool automatic_ = false;          // the open top-level group was opened for an event
    RunLoop::SourceId endOfTurn_ = 0; // closes the automatic group; 0: none waiting
    int disabled_ = 0;                // disable calls not yet matched by enable calls
    Mode mode_ = Mode::normal;
    bool groupsByEvent_ = true;
    std::size_t levelsOfUndo_ = 0;
    std::vector<std::pair<ListenerId, ChangeListener>> listeners_;
    ListenerId nextListener_ = 1;
};

} // namespace platform
