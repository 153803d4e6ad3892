/*
 * Drives an undo manager through a small document whose edits register their own inverses. The
 * first registration outside a group opens one that the run loop closes at the end of the turn, so
 * the tests use event() to play a whole turn and call append() directly when the group should stay
 * open. Undoing runs the registered closures, which register the opposite edit and so fill the
 * redo side. The change listener counts steps, not single edits, and that count is what the
 * document calls edited.
 */
#include "platform/foundation/UndoManager.hpp"

#include "platform/foundation/RunLoop.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using platform::RunLoop;
using platform::UndoManager;

namespace {

// A tiny document: a string edited by appending, with undo registered the way a text view does
// it (the undo of an edit registers the redo), and an edited state kept from the change count.
struct Document {
    // The listener and the undo closures capture this, so a Document has to stay at its address
    // for as long as the manager may call them.
    explicit Document(UndoManager& undo) : undo(undo) {
        undo.addChangeListener([this](UndoManager::Change change) {
            // Done and redone count up and undone counts down, so two steps that are both undone
            // bring the count back to 0, and one redo makes it 1.
            switch (change) {
            case UndoManager::Change::done:
            case UndoManager::Change::redone:
                ++changeCount;
                break;
            case UndoManager::Change::undone:
                --changeCount;
                break;
            case UndoManager::Change::cleared:
                changeCount = 0;
                break;
            }
            changes.push_back(change);
        });
    }

    void append(const std::string& piece) {
        text += piece;
        // The last argument names the target, which lets removeAllActions(&other) drop one
        // document's actions and leave the rest.
        undo.registerUndo([this, piece] { removeLast(piece); }, this);
    }
    void removeLast(const std::string& piece) {
        // Only the length of the piece is used, so the text must end with that piece. This holds
        // when steps are undone in reverse order.
        text.erase(text.size() - piece.size());
        undo.registerUndo([this, piece] { append(piece); }, this);
    }
    bool isEdited() const { return changeCount != 0; }

    UndoManager& undo;
    std::string text;
    int changeCount = 0;
    std::vector<UndoManager::Change> changes;
};

// One event of the run loop: what it does, then the end of its turn.
template <class Work> void event(Work work) {
    // The registration made by the work schedules the closing of its group on the same loop, so
    // after runPending() the step is complete and the grouping level is 0 again.
    RunLoop::main().post(work);
    RunLoop::main().runPending();
}

} // namespace

TEST(UndoManager, GroupsTheRegistrationsOfOneEventIntoOneStep) {
    UndoManager undo;
    Document document(undo);
    event([&] {
        document.append("a");
        document.append("b");
        undo.setActionName("Typing");
    });
    event([&] { document.append("c"); });
    EXPECT_EQ(undo.groupingLevel(), 0);
    EXPECT_EQ(document.text, "abc");
    EXPECT_EQ(document.changeCount, 2);

    // Steps come off newest first: this one takes back "c", and the title then names the step
    // below it, "Typing".
    undo.undo();
    EXPECT_EQ(document.text, "ab");
    EXPECT_EQ(undo.undoMenuItemTitle(), "Undo Typing");
    undo.undo();
    EXPECT_EQ(document.text, "");
    EXPECT_FALSE(undo.canUndo());
    EXPECT_FALSE(document.isEdited());

    undo.redo();
    EXPECT_EQ(document.text, "ab");
    EXPECT_EQ(undo.undoActionName(), "Typing") << "redo keeps the step's name";
    // The step waiting to be redone is the one that added "c". It was never named, so the title is
    // the bare word.
    EXPECT_EQ(undo.redoMenuItemTitle(), "Redo");
    EXPECT_TRUE(document.isEdited());
    using Change = UndoManager::Change;
    EXPECT_EQ(document.changes, (std::vector<Change>{Change::done, Change::done, Change::undone,
                                                     Change::undone, Change::redone}));
}

TEST(UndoManager, UndoClosesTheOpenEventGroupFirst) {
    UndoManager undo;
    Document document(undo);
    // No turn of the run loop ends here, so both registrations stay in one open group at level 1,
    // and the undo below takes back "x" and "y" together.
    document.append("x");
    document.append("y");
    EXPECT_EQ(undo.groupingLevel(), 1);
    EXPECT_TRUE(undo.canUndo());
    undo.undo();
    EXPECT_EQ(document.text, "");
    EXPECT_TRUE(undo.canRedo());
    RunLoop::main().runPending(); // the group's end-of-turn close has been withdrawn
    EXPECT_EQ(undo.groupingLevel(), 0);
    EXPECT_TRUE(undo.canRedo());
}

TEST(UndoManager, ExplicitGroupsNestIntoOneStepAndEmptyGroupsVanish) {
    UndoManager undo;
    Document document(undo);
    undo.beginUndoGrouping();
    document.append("1");
    undo.beginUndoGrouping();
    document.append("2");
    // A name set inside the inner group ends up naming the whole outer step.
    undo.setActionName("Paste");
    undo.endUndoGrouping();
    document.append("3");
    undo.endUndoGrouping();
    EXPECT_EQ(document.changes.size(), 1u) << "one step, told once when the outer group closes";

    // A group that closes without a registration leaves no step, so "Paste" is still the step on
    // top.
    undo.beginUndoGrouping();
    undo.endUndoGrouping();
    undo.endUndoGrouping(); // not open: reported and ignored
    EXPECT_EQ(undo.undoActionName(), "Paste");

    undo.undo();
    EXPECT_EQ(document.text, "");
    EXPECT_EQ(undo.redoMenuItemTitle(), "Redo Paste");
    EXPECT_FALSE(undo.canUndo());
}

TEST(UndoManager, DisabledRegistrationRecordsNothingAndANewChangeForgetsRedo) {
    UndoManager undo;
    Document document(undo);
    undo.disableUndoRegistration();
    // Disabling nests: after two calls the first enable is not enough, so "!" goes unrecorded too.
    undo.disableUndoRegistration();
    document.append("opened file");
    undo.enableUndoRegistration();
    document.append("!");
    EXPECT_FALSE(undo.isUndoRegistrationEnabled());
    undo.enableUndoRegistration();
    RunLoop::main().runPending();
    EXPECT_FALSE(undo.canUndo()) << "reading a file leaves nothing to undo";
    EXPECT_FALSE(document.isEdited());

    event([&] { document.append(" typed"); });
    undo.undo();
    EXPECT_TRUE(undo.canRedo());
    // The undone " typed" is lost for good here, since a new edit empties the redo side. The text
    // goes from "opened file!" to "opened file!?".
    event([&] { document.append("?"); });
    EXPECT_FALSE(undo.canRedo());
    EXPECT_EQ(document.text, "opened file!?");
}

TEST(UndoManager, RemovingActionsClearsEverythingOrOneTargetsSteps) {
    UndoManager undo;
    Document document(undo);
    Document other(undo);
    event([&] { document.append("a"); });
    event([&] {
        document.append("b");
        other.append("z");
    });
    event([&] { other.append("y"); });
    // Of the three steps, the last held only the other target's action and disappears, while the
    // middle one keeps its "b". The next undo therefore acts on "b" at once and is not spent on an
    // empty step.
    undo.removeAllActions(&other);
    undo.undo();
    EXPECT_EQ(document.text, "a");
    EXPECT_EQ(other.text, "zy") << "the other target's actions are gone";
    undo.undo();
    EXPECT_EQ(document.text, "");
    EXPECT_FALSE(undo.canUndo());

    undo.disableUndoRegistration();
    // Clearing everything also lifts the disabling made just above, so no matching enable call
    // follows.
    undo.removeAllActions();
    EXPECT_FALSE(undo.canRedo());
    EXPECT_TRUE(undo.isUndoRegistrationEnabled());
    EXPECT_EQ(document.changes.back(), UndoManager::Change::cleared);
    EXPECT_EQ(document.changeCount, 0);
}

TEST(UndoManager, KeepsAtMostTheLevelsAskedFor) {
    UndoManager undo;
    Document document(undo);
    // The third step pushes out the oldest, so two undos take back "c" and "b" and the "a" stays.
    undo.setLevelsOfUndo(2);
    for (const char* piece : {"a", "b", "c"}) {
        event([&] { document.append(piece); });
    }
    undo.undo();
    undo.undo();
    EXPECT_FALSE(undo.canUndo());
    EXPECT_EQ(document.text, "a");
}

TEST(UndoManager, WithoutGroupingByEventEachRegistrationIsAStep) {
    UndoManager undo;
    Document document(undo);
    // Each registration now closes its own step at once, so the level is 0 without a turn of the
    // run loop.
    undo.setGroupsByEvent(false);
    document.append("a");
    document.append("b");
    EXPECT_EQ(undo.groupingLevel(), 0);
    undo.undo();
    EXPECT_EQ(document.text, "a");
}
