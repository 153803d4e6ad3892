/*
 * Checks that a toolbar gets its items from its delegate, and that item groups follow their
 * selection mode. ModeOwner plays both parts: as delegate it names and makes the items, and as
 * responder it records the selected index on each "modeControlChanged:". Clicks go through
 * clickSegment, which updates the selection and then sends the action, while setting the selection
 * from code sends nothing. Owners must be held by a shared_ptr, because the delegate hands itself
 * out as the group's target.
 */
#include "platform/app/MenuToolbarItem.hpp"
#include "platform/app/Toolbar.hpp"
#include "platform/app/ToolbarItemGroup.hpp"
#include "platform/views/Responder.hpp"
#include "platform/views/Window.hpp"

#include <gtest/gtest.h>

using namespace platform;

namespace {

// A window controller's toolbar side: a mode group whose changes it records, and a menu item.
class ModeOwner : public Responder, public ToolbarDelegate {
public:
    ModeOwner() {
        addAction("modeControlChanged:", [this](ActionSender* sender) {
            // Records -2 for a sender that is not a group, which stays distinct from -1, the index
            // of a group with no selection.
            auto* group = dynamic_cast<ToolbarItemGroup*>(sender);
            changes.push_back(group ? group->selectedIndex() : -2);
        });
    }
    // "Unknown" has no case in toolbarItemForItemIdentifier, so four identifiers yield three
    // items. The flexible space has none either; the toolbar provides that one itself.
    std::vector<std::string> toolbarDefaultItemIdentifiers(Toolbar&) override {
        return {ToolbarItem::flexibleSpaceIdentifier, "Outline", "Unknown", "Mode"};
    }
    std::vector<std::string> toolbarAllowedItemIdentifiers(Toolbar&) override {
        return {ToolbarItem::flexibleSpaceIdentifier, ToolbarItem::spaceIdentifier, "Outline",
                "Mode"};
    }
    std::shared_ptr<ToolbarItem> toolbarItemForItemIdentifier(Toolbar&, const std::string& id,
                                                              bool) override {
        if (id == "Mode") {
            std::vector<Image> images;
            // The second name finds no symbol and is skipped, leaving one image for two labels.
            // Images go with segments by position, so only "Edit" gets one.
            for (const char* name : {"pencil", "no-such-symbol"})
                if (auto image = Image::systemSymbol(name))
                    images.push_back(*image);
            auto group = ToolbarItemGroup::groupWithItemIdentifier(
                id, images, ToolbarItemGroup::SelectionMode::selectOne, {"Edit", "Read"},
                std::static_pointer_cast<Responder>(shared_from_this()), "modeControlChanged:");
            // Selects "Read" before any click, which is the starting point the tests expect.
            group->setSelectedIndex(1);
            modeControl = group;
            return group;
        }
        if (id == "Outline") {
            auto item = std::make_shared<MenuToolbarItem>(id);
            item->setMenu(std::make_shared<Menu>("Outline"));
            return item;
        }
        return nullptr;
    }
    // Weak, so that this object does not prolong the group's life and a test can tell when the
    // toolbar has let go of it.
    std::weak_ptr<ToolbarItemGroup> modeControl;
    std::vector<int> changes;
};

} // namespace

TEST(Toolbar, TheDelegateMakesTheDefaultItemsOnce) {
    auto owner = std::make_shared<ModeOwner>();
    auto toolbar = std::make_shared<Toolbar>("QuillmereDocument");
    toolbar->setDelegate(owner);
    auto window = std::make_shared<Window>();
    window->setToolbar(toolbar);
    const auto& items = window->toolbar()->items();
    ASSERT_EQ(items.size(), 3u) << "the unknown identifier is left out";
    EXPECT_TRUE(items[0]->isFlexibleSpace());
    EXPECT_EQ(items[1]->itemIdentifier(), "Outline");
    EXPECT_TRUE(std::dynamic_pointer_cast<MenuToolbarItem>(items[1]));
    EXPECT_EQ(items[2]->toolbar(), toolbar.get());
    // Both ways of asking return the same vector. Had the delegate been asked a second time,
    // modeControl would point to a newer group than the one in the list.
    EXPECT_EQ(&toolbar->items(), &items);
    EXPECT_EQ(toolbar->items()[2], owner->modeControl.lock()) << "made once";

    // The toolbar holds the last strong reference to the group, so removing the items must destroy
    // it.
    toolbar->removeAllItems();
    EXPECT_TRUE(owner->modeControl.expired()) << "the toolbar owned the group";
}

TEST(ToolbarItemGroup, SelectOneKeepsExactlyOneSegmentAndSendsTheAction) {
    auto owner = std::make_shared<ModeOwner>();
    auto toolbar = std::make_shared<Toolbar>("T");
    toolbar->setDelegate(owner);
    // The result is dropped on purpose: asking for the items makes sure the delegate has made the
    // group before modeControl is locked.
    toolbar->items();
    auto group = owner->modeControl.lock();
    ASSERT_TRUE(group);
    ASSERT_EQ(group->subitems().size(), 2u);
    EXPECT_EQ(group->subitems()[1]->label(), "Read");
    EXPECT_TRUE(group->subitems()[0]->image());
    EXPECT_FALSE(group->subitems()[1]->image()) << "a symbol that does not exist is left out";
    EXPECT_EQ(group->selectedIndex(), 1);
    EXPECT_TRUE(owner->changes.empty()) << "setting from code sends nothing";

    // One click with the selection expected after it and the number of actions sent so far,
    // counted over all steps.
    struct Step {
        int click;
        int selected;
        std::size_t actions;
    };
    // Clicking the selected segment 0 again keeps it selected but still sends, so the count goes
    // from 1 to 2. The indexes 5 and -1 are out of range: they change nothing and send nothing, so
    // the count stays at 3.
    const Step steps[] = {{0, 0, 1}, {0, 0, 2}, {1, 1, 3}, {5, 1, 3}, {-1, 1, 3}};
    for (const Step& step : steps) {
        group->clickSegment(step.click);
        EXPECT_EQ(group->selectedIndex(), step.selected) << step.click;
        EXPECT_EQ(owner->changes.size(), step.actions) << step.click;
        EXPECT_TRUE(group->isSelectedAtIndex(step.selected));
        // With two segments, 1 - selected is the other one.
        EXPECT_FALSE(group->isSelectedAtIndex(1 - step.selected));
    }
    EXPECT_EQ(owner->changes, (std::vector<int>{0, 0, 1}));
    group->setSelectedAtIndex(1, false);
    EXPECT_EQ(group->selectedIndex(), 1) << "select-one cannot be emptied";
}

TEST(ToolbarItemGroup, SelectAnyTogglesAndMomentaryKeepsNothing) {
    auto owner = std::make_shared<ModeOwner>();
    // No images are given, so the two labels alone determine the segments.
    auto any = ToolbarItemGroup::groupWithItemIdentifier("Any", {},
                                                         ToolbarItemGroup::SelectionMode::selectAny,
                                                         {"A", "B"}, owner, "modeControlChanged:");
    any->clickSegment(0);
    any->clickSegment(1);
    EXPECT_TRUE(any->isSelectedAtIndex(0) && any->isSelectedAtIndex(1));
    // A second click clears only its own segment; in this mode segments do not affect one another.
    any->clickSegment(0);
    EXPECT_FALSE(any->isSelectedAtIndex(0));

    auto momentary = ToolbarItemGroup::groupWithItemIdentifier(
        "Now", {}, ToolbarItemGroup::SelectionMode::momentary, {"A", "B"}, owner,
        "modeControlChanged:");
    // Both groups report to the same owner, so the clicks on the first group are cleared before
    // the second is checked.
    owner->changes.clear();
    momentary->clickSegment(1);
    // While the action runs, selectedIndex still names the clicked segment, so the owner records
    // 1. Afterwards the selection is gone and reads -1.
    EXPECT_EQ(owner->changes, std::vector<int>{1});
    EXPECT_EQ(momentary->selectedIndex(), -1);
}
