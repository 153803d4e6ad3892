/*
 * Follows edits of a text storage through the parties told about them, using one shared log that
 * the delegate, a notification callback and an observer append to. An edit outside a group is
 * processed at once; between beginEditing and endEditing, edits gather into one mask, one range
 * and one length change, reported at the outermost end. Four entries therefore mean one processed
 * edit, in the order will, did, notification, manager. The tests compare those entries with
 * hand-worked ranges, and finally with the text itself after random groups.
 */
#include "platform/foundation/NotificationCenter.hpp"
#include "platform/text/TextStorage.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include <string>
#include <vector>

using namespace platform;

namespace {

// One line of the log. The range is in coordinates of the text after the edit, and delta is the
// new length minus the old. The defaulted comparison lets whole logs be checked at once.
struct Processed {
    std::string who;
    TextStorageEditActions mask;
    Range range;
    std::int64_t delta;
    friend bool operator==(const Processed&, const Processed&) = default;
};

// Lets a failed comparison print readable entries.
std::ostream& operator<<(std::ostream& out, const Processed& p) {
    return out << p.who << " mask=" << static_cast<unsigned>(p.mask) << " " << p.range << " "
               << p.delta;
}

using Log = std::vector<Processed>;

// Logs what the delegate is told. The entry is added before onDid runs, so it shows the edit as it
// stood before any change the hook makes.
class RecordingDelegate : public TextStorageDelegate {
public:
    explicit RecordingDelegate(Log& log) : log_(log) {}
    void textStorageWillProcessEditing(TextStorage&, TextStorageEditActions mask, Range range,
                                       std::int64_t delta) override {
        log_.push_back({"will", mask, range, delta});
    }
    void textStorageDidProcessEditing(TextStorage& storage, TextStorageEditActions mask,
                                      Range range, std::int64_t delta) override {
        log_.push_back({"did", mask, range, delta});
        if (onDid)
            onDid(storage);
    }
    // Optional hook for a test that edits the storage from within the callback; nothing runs while
    // it is empty.
    std::function<void(TextStorage&)> onDid;

private:
    // The log is borrowed and must outlive the recorder.
    Log& log_;
};

// Stands in for a layout manager.
class RecordingManager : public TextStorageObserver {
public:
    explicit RecordingManager(Log& log) : log_(log) {}
    void setTextStorage(TextStorage* storage) override { storage_ = storage; }
    void processEditing(TextStorage&, TextStorageEditActions mask, Range range, std::int64_t delta,
                        Range invalidated) override {
        log_.push_back({"manager", mask, range, delta});
        lastInvalidated = invalidated;
    }
    // A plain pointer that keeps nothing alive; it holds whatever setTextStorage was last given,
    // null included.
    TextStorage* storage_ = nullptr;
    Range lastInvalidated;

private:
    Log& log_;
};

} // namespace

// Stands in for a layout manager: the storage tells observers exactly as it tells managers.
using LayoutManagerStandIn = RecordingManager;

class TextStorageTest : public ::testing::Test {
protected:
    // The text has two paragraphs of 12 units each, terminators included, so its length is 24. The
    // ranges worked out in the tests rest on that.
    void SetUp() override {
        storage = std::make_shared<TextStorage>(u"hello world\nsecond line\n");
        delegate = std::make_shared<RecordingDelegate>(log);
        storage->setDelegate(delegate);
        manager = std::make_shared<LayoutManagerStandIn>(log);
        storage->addObserver(manager);
        // Registered for this storage alone, so other storages a test creates do not reach the
        // log. The callback reads the storage's own state, which must therefore still describe the
        // edit while the notification is sent.
        token = NotificationCenter::defaultCenter().addObserver(
            TextStorage::didProcessEditingNotification, storage.get(),
            [this](const Notification& n) {
                auto* s = static_cast<const TextStorage*>(n.object);
                log.push_back(
                    {"notification", s->editedMask(), s->editedRange(), s->changeInLength()});
            });
    }
    // The callback captures this fixture, so it has to be removed before the fixture goes.
    void TearDown() override { NotificationCenter::defaultCenter().removeObserver(token); }

    // Declared first and so destroyed last, after the objects below that hold a reference to it.
    Log log;
    std::shared_ptr<TextStorage> storage;
    std::shared_ptr<RecordingDelegate> delegate;
    std::shared_ptr<LayoutManagerStandIn> manager;
    NotificationCenter::Token token;
};

constexpr auto chars = TextStorageEditActions::editedCharacters;
constexpr auto attrs = TextStorageEditActions::editedAttributes;

TEST_F(TextStorageTest, SingleEditIsProcessedInOrderAndThenReset) {
    // Five units become six, hence a change of +1 and a range of (6,6) in the new text. The
    // invalidated range grows to the paragraph "hello there!" with its newline, 13 units.
    storage->replaceCharacters({6, 5}, u"there!"); // "world" → "there!"
    const Log expected = {{"will", chars, {6, 6}, 1},
                          {"did", chars, {6, 6}, 1},
                          {"notification", chars, {6, 6}, 1},
                          {"manager", chars, {6, 6}, 1}};
    EXPECT_EQ(log, expected);
    EXPECT_EQ(manager->lastInvalidated, Range(0, 13)); // the whole first paragraph
    // Once processing is over, the mask and the change are back at their empty values, so the next
    // edit starts from nothing.
    EXPECT_EQ(storage->editedMask(), TextStorageEditActions::none);
    EXPECT_EQ(storage->changeInLength(), 0);
}

TEST_F(TextStorageTest, AttributeOnlyEditsCarryOnlyTheAttributesFlag) {
    // Outside a group, the two calls are processed separately. The second reports the full (0,4)
    // it was given, although the attribute was set on units 2 to 4 only.
    storage->addAttribute("k", 1, {2, 3});
    storage->removeAttribute("k", {0, 4});
    const Log expected = {{"manager", attrs, {2, 3}, 0}, {"manager", attrs, {0, 4}, 0}};
    Log managers;
    for (const Processed& p : log)
        if (p.who == "manager")
            managers.push_back(p);
    EXPECT_EQ(managers, expected);
}

// Each case is a list of edits made inside one group, with the single report expected from it.
// Earlier ranges must be carried into the coordinates of the later text before they are joined.
TEST_F(TextStorageTest, NestedEditingIsProcessedOnceWithTheUnionAndSummedDelta) {
    struct Case {
        const char* name;
        std::function<void(TextStorage&)> edits;
        Processed expected;
    };
    const Case cases[] = {
        {"insert then a later attribute change",
         [](TextStorage& s) {
             // The union runs from 0 to 17, taking in the untouched text between the two edits.
             s.replaceCharacters({0, 0}, u">>"); // (0,2) +2
             s.addAttribute("k", 1, {14, 3});    // (14,3)
         },
         {"manager", chars | attrs, {0, 17}, 2}},
        {"edit after an earlier one shifts nothing before it",
         [](TextStorage& s) {
             // The deletion leaves an empty range at 20, which the insertion of 3 units before it
             // pushes to 23. The union of 2..5 and 23..23 is (2,21), and -4 + 3 gives -1.
             s.replaceCharacters({20, 4}, u"");   // delete "line": (20,0) -4
             s.replaceCharacters({2, 0}, u"xyz"); // (2,3) +3; the earlier edit moves to 23
         },
         {"manager", chars, {2, 21}, -1}},
        {"deleting the edited text leaves the point where it was",
         [](TextStorage& s) {
             // The deletion of 4..12 swallows the insertion at 6..10, so an empty range at 4
             // remains, and 4 - 8 gives -4.
             s.replaceCharacters({6, 0}, u"big "); // (6,4) +4
             s.replaceCharacters({4, 8}, u"");     // removes it and around it: (4,0) -8
         },
         {"manager", chars, {4, 0}, -4}},
        {"inner beginEditing does not process early",
         [](TextStorage& s) {
             // This pair raises the depth to two and back to one, so its endEditing must leave the
             // edit waiting. The later deletion at 23 then joins it: (0,5) and (23,0) make (0,23).
             s.beginEditing();
             s.replaceCharacters({0, 5}, u"HELLO");
             s.endEditing();
             s.deleteCharacters({23, 1});
         },
         {"manager", chars, {0, 23}, -1}},
    };
    for (const Case& c : cases) {
        // The old callback is removed first because SetUp overwrites the token needed to remove
        // it.
        TearDown(); // a fresh storage, delegate, manager and observer for each case
        log.clear();
        SetUp();
        storage->beginEditing();
        c.edits(*storage);
        // Nobody may hear of the edits while the group is open.
        EXPECT_TRUE(log.empty()) << c.name;
        storage->endEditing();
        ASSERT_EQ(log.size(), 4u) << c.name;
        EXPECT_EQ(log.back(), c.expected) << c.name;
        EXPECT_EQ(log[1].range, c.expected.range) << c.name; // the delegate saw the same
    }
}

TEST_F(TextStorageTest, DelegateAttributeChangesJoinTheEditTheManagersHear) {
    delegate->onDid = [](TextStorage& s) {
        // The hook restyles only after character edits, so a change of attributes alone would not
        // set it off.
        if (contains(s.editedMask(), chars))
            s.addAttribute("style", 1, {0, 5}); // like a styler restyling on each edit
    };
    storage->replaceCharacters({12, 0}, u"a ");
    ASSERT_EQ(log.size(), 4u);
    // The delegate's entry predates its own change. The later two entries hold the union of (12,2)
    // and (0,5), which is (0,14), with both flags. Four entries in total show that the change made
    // inside the callback did not start a second round.
    EXPECT_EQ(log[1], (Processed{"did", chars, {12, 2}, 2}));
    EXPECT_EQ(log[2], (Processed{"notification", chars | attrs, {0, 14}, 2}));
    EXPECT_EQ(log[3], (Processed{"manager", chars | attrs, {0, 14}, 2}));
    EXPECT_EQ(*storage->attribute("style", 0).integer(), 1);
}

TEST_F(TextStorageTest, UnmatchedEndEditingAndEmptyEditingChangeNothing) {
    // An end without a begin must not take the depth below zero, or the next group would be
    // counted wrongly.
    storage->endEditing();
    storage->beginEditing();
    storage->endEditing();
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(storage->editingDepth(), 0);
    storage->replaceCharacters({0, 1}, u"H"); // still processes normally afterwards
    EXPECT_EQ(log.size(), 4u);
}

TEST_F(TextStorageTest, ObserversAreOwnedAndToldTheirStorage) {
    EXPECT_EQ(manager->storage_, storage.get());
    // If this call stored the manager twice, the single removal below would leave one behind and
    // the count of manager entries would be 2.
    storage->addObserver(manager); // a second add changes nothing
    auto second = std::make_shared<LayoutManagerStandIn>(log);
    storage->addObserver(second);
    storage->removeObserver(manager.get());
    EXPECT_EQ(manager->storage_, nullptr);
    storage->replaceCharacters({0, 0}, u"x");
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const Processed& p) { return p.who == "manager"; }),
              1); // only the second one

    // The weak pointer watches the object without keeping it alive. Once the local reference is
    // dropped, the storage is its sole owner, so it must end together with the storage.
    std::weak_ptr<LayoutManagerStandIn> weak = second;
    second.reset();
    EXPECT_FALSE(weak.expired()); // the storage keeps it
    storage.reset();
    EXPECT_TRUE(weak.expired());
}

TEST_F(TextStorageTest, ReplacingEverythingIsOneCharacterEdit) {
    storage->beginEditing();
    storage->replaceCharacters({0, storage->length()}, u"new");
    storage->endEditing();
    ASSERT_EQ(log.size(), 4u);
    // 24 units become 3, a change of -21.
    EXPECT_EQ(log.back(), (Processed{"manager", chars, {0, 3}, -21}));
}

TEST_F(TextStorageTest, SettingTheStringIsTheSameEditAsReplacingEverything) {
    // An edit in the middle first, so that the buffer has a gap that the new text replaces.
    storage->replaceCharacters({5, 0}, u",");
    // The attribute covers the text on both sides of the gap, and setString is expected to carry
    // it over to the new text.
    storage->addAttribute("k", AttributeValue(1), {0, storage->length()});
    // A second storage with the same content takes the ordinary replacement path and supplies the
    // expected text and attributes.
    auto replaced = std::make_shared<TextStorage>();
    replaced->setAttributedString(*storage);
    // The two preparing edits were logged too; clearing them leaves just the group under test.
    log.clear();
    storage->beginEditing();
    storage->setString(u"taken whole\n");
    storage->endEditing();
    ASSERT_EQ(log.size(), 4u);
    // The inserted comma made the text 25 units long, so the new 12 units give -13.
    EXPECT_EQ(log.back(), (Processed{"manager", chars, {0, 12}, -13}));
    replaced->replaceCharacters({0, replaced->length()}, u"taken whole\n");
    EXPECT_EQ(storage->string(), replaced->string());
    EXPECT_EQ(storage->length(), 12);
    EXPECT_EQ(storage->attributes(11), replaced->attributes(11)) << "the first character's";
    storage->replaceCharacters({5, 1}, u"-");
    EXPECT_EQ(storage->string(), u"taken-whole\n") << "an edit after it";
}

// After any group of character edits, the text outside the reported range is the old text:
// the same prefix before it and the same suffix after it, and the lengths differ by the change.
TEST_F(TextStorageTest, EditedRangeCoversEveryChangeOfARandomGroup) {
    std::mt19937 random(777);
    auto pick = [&](std::int64_t n) {
        return std::uniform_int_distribution<std::int64_t>(0, n)(random);
    };
    for (int group = 0; group < 300; ++group) {
        log.clear();
        // A copy is needed, since the edits below change the text it is compared with.
        const std::u16string before = storage->string();
        storage->beginEditing();
        // One to five edits per group, each at any place up to the end and touching at most 5
        // existing units.
        for (std::int64_t edits = pick(4) + 1; edits > 0; --edits) {
            const std::int64_t location = pick(storage->length());
            const std::int64_t count =
                pick(std::min<std::int64_t>(storage->length() - location, 5));
            // Half of the edits change characters, with up to three '#' put in; drawing zero makes
            // it a pure deletion. The others change attributes alone, which must not disturb the
            // text.
            if (pick(1))
                storage->replaceCharacters({location, count}, std::u16string(pick(3), u'#'));
            else
                storage->addAttribute("k", group, {location, count});
        }
        storage->endEditing();
        // A group made up of empty edits must be reported as well.
        ASSERT_EQ(log.size(), 4u);
        const Range edited = log.back().range;
        const std::u16string& after = storage->string();
        // The unsigned subtraction wraps when the text shrinks, and the cast turns the result back
        // into a negative number.
        ASSERT_EQ(static_cast<std::int64_t>(after.size() - before.size()), log.back().delta);
        // Guards the subtraction below, which would wrap if the range passed the end.
        ASSERT_LE(edited.max(), storage->length()) << group;
        // The units after the edited range, counted from the end because both texts share that
        // count. Inserting 2 units at 12 of 24 gives a length of 26 and a range ending at 14, so
        // the last 12 units must match.
        const std::size_t suffix = after.size() - static_cast<std::size_t>(edited.max());
        EXPECT_EQ(after.substr(0, edited.location), before.substr(0, edited.location)) << group;
        EXPECT_EQ(after.substr(after.size() - suffix), before.substr(before.size() - suffix))
            << group;
    }
}
