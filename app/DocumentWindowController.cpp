/*
 * Builds a document's window and connects its content with the toolbar, the outline menu and the
 * subtitle. Mode changes come in from the menu command or the toolbar control, and both end in a
 * switchMode() call on the content. Headings go out as menu items numbered by tag, and a chosen
 * item brings its tag back to jumpToHeading(). Word counts arrive through the callback that make()
 * installs. The delegates, targets and that callback refer to the controller weakly, so none of
 * them keeps it alive.
 */
#include "app/DocumentWindowController.hpp"

#include "app/MarkdownDocument.hpp"
#include "platform/app/MenuToolbarItem.hpp"
#include "platform/app/ToolbarItemGroup.hpp"
#include "platform/foundation/MainThread.hpp"
#include "platform/views/Window.hpp"

#include <unicode/locid.h>
#include <unicode/numfmt.h>
#include <unicode/unistr.h>

#include <algorithm>

namespace quillmere {

using platform::Menu;
using platform::MenuItem;
using platform::ToolbarItem;
using platform::ToolbarItemGroup;

// Does the wiring that the constructor cannot: a weak pointer to the controller exists only once a
// shared_ptr owns it.
std::shared_ptr<DocumentWindowController>
DocumentWindowController::make(MarkdownDocument& document) {
    auto controller = std::make_shared<DocumentWindowController>(document);
    std::weak_ptr<DocumentWindowController> weak = controller;
    controller->outlineMenu_->setDelegate(weak);

    auto toolbar = std::make_shared<platform::Toolbar>(toolbarIdentifier);
    // The delegate is set before the window gets the toolbar, so that the toolbar can ask for its
    // items from the moment it is installed.
    toolbar->setDelegate(weak);
    toolbar->setDisplayMode(platform::Toolbar::DisplayMode::iconOnly);
    controller->window()->setToolbar(toolbar);

    controller->setShouldCascadeWindows(true);
    // Every document window shares one saved frame, set after centring so that it wins.
    controller->setWindowFrameAutosaveName(frameAutosaveName);

    // The controller owns content_, which holds this callback; a strong capture would close a
    // cycle and neither would be freed. Once the controller is gone, lock() yields null and late
    // statistics are dropped.
    controller->content_->onStatistics = [weak](const TextStatistics& statistics) {
        if (auto self = weak.lock())
            self->showStatistics(statistics);
    };
    return controller;
}

DocumentWindowController::DocumentWindowController(MarkdownDocument& document)
    : WindowController(std::make_shared<platform::Window>(platform::Rect(
          0, 0, DocumentViewController::viewWidth, DocumentViewController::viewHeight))),
      outlineMenu_(std::make_shared<Menu>("Outline")),
      content_(std::make_shared<DocumentViewController>(document)) {
    platform::checkMainThread();
    std::shared_ptr<platform::Window> window = this->window();
    window->setContentViewController(content_);
    window->setContentSize(
        platform::Size(DocumentViewController::viewWidth, DocumentViewController::viewHeight));
    window->setContentMinSize(platform::Size(minContentWidth, minContentHeight));

    // These lambdas capture this directly because weak_from_this() is still empty during
    // construction. The names must match the action strings used by the main menu, makeModeItem()
    // and menuNeedsUpdate().
    addAction("toggleReadMode:", [this](platform::ActionSender*) { toggleReadMode(); });
    addAction("modeControlChanged:", [this](platform::ActionSender* sender) {
        // A sender of another type is ignored, since only the group can tell which segment is
        // selected.
        if (auto* group = dynamic_cast<ToolbarItemGroup*>(sender))
            modeControlChanged(*group);
    });
    addAction("jumpToHeading:", [this](platform::ActionSender* sender) {
        if (auto* item = dynamic_cast<MenuItem*>(sender))
            jumpToHeading(item->tag());
    });
}

void DocumentWindowController::toggleReadMode() {
    platform::checkMainThread();
    using Mode = DocumentViewController::Mode;
    // The mode is read again after the switch, so the control shows the mode the content is really
    // in, even if that is not the one asked for.
    content_->switchMode(content_->mode() == Mode::read ? Mode::edit : Mode::read);
    // The control may not exist, either because the toolbar has not asked for it yet or because it
    // has been released; the content switches all the same.
    if (auto group = modeControl_.lock())
        group->setSelectedIndex(content_->mode() == Mode::read ? 1 : 0);
}

void DocumentWindowController::modeControlChanged(ToolbarItemGroup& group) {
    platform::checkMainThread();
    using Mode = DocumentViewController::Mode;
    // The control already shows the new choice, so unlike toggleReadMode() nothing is written back
    // to it.
    content_->switchMode(group.selectedIndex() == 1 ? Mode::read : Mode::edit);
}

void DocumentWindowController::jumpToHeading(int tag) {
    platform::checkMainThread();
    // The tag is the heading's position in the list that menuNeedsUpdate() last read, counted from
    // 0, not its level.
    content_->revealHeading(tag);
}

bool DocumentWindowController::validateMenuItem(platform::ValidatedMenuItem& item) {
    platform::checkMainThread();
    if (item.action() == "toggleReadMode:")
        item.setState(content_->mode() == DocumentViewController::Mode::read
                          ? platform::ControlState::on
                          : platform::ControlState::off);
    return true;
}

void DocumentWindowController::menuNeedsUpdate(Menu& menu) {
    platform::checkMainThread();
    // Clearing first keeps the items of the previous opening from piling up.
    menu.removeAllItems();
    std::vector<Heading> headings = content_->outlineHeadings();
    if (headings.empty()) {
        auto none = MenuItem::make(noHeadingsTitle, "", "");
        // The placeholder has an empty action and is disabled, so it can be seen but not chosen.
        none->setEnabled(false);
        menu.addItem(none);
        return;
    }
    // The shallowest level present sits flush left, whatever it is.
    int base = std::min_element(headings.begin(), headings.end(), [](const auto& a, const auto& b) {
                   return a.level < b.level;
               })->level;
    for (std::size_t i = 0; i < headings.size(); ++i) {
        std::string title;
        // This constructor borrows the title's UTF-16 units without copying them; false says that
        // they need not end in a null, so the length is passed. The borrowed string lives only for
        // this statement, while headings still holds the title.
        icu::UnicodeString(false, reinterpret_cast<const UChar*>(headings[i].title.data()),
                           int32_t(headings[i].title.size()))
            .toUTF8String(title);
        auto item = MenuItem::make(std::move(title), "jumpToHeading:", "");
        item->setTarget(weak_from_this());
        // The tag must be the index in this same list, as jumpToHeading() hands it straight to the
        // content.
        item->setTag(int(i));
        item->setIndentationLevel(headings[i].level - base);
        menu.addItem(item);
    }
}

std::vector<std::string>
DocumentWindowController::toolbarDefaultItemIdentifiers(platform::Toolbar&) {
    return {ToolbarItem::flexibleSpaceIdentifier, outlineItemIdentifier, modeItemIdentifier};
}

std::vector<std::string>
DocumentWindowController::toolbarAllowedItemIdentifiers(platform::Toolbar&) {
    // Holds every default identifier and adds the fixed space.
    return {ToolbarItem::flexibleSpaceIdentifier, ToolbarItem::spaceIdentifier,
            outlineItemIdentifier, modeItemIdentifier};
}

std::shared_ptr<ToolbarItem>
DocumentWindowController::toolbarItemForItemIdentifier(platform::Toolbar&,
                                                       const std::string& identifier, bool) {
    platform::checkMainThread();
    if (identifier == modeItemIdentifier)
        return makeModeItem();
    if (identifier == outlineItemIdentifier)
        return makeOutlineItem();
    // Identifiers other than the two custom ones, the spaces among them, get no item from here.
    return nullptr;
}

std::shared_ptr<ToolbarItem> DocumentWindowController::makeModeItem() {
    std::vector<platform::Image> images;
    // The order matters: segment 0 is edit and segment 1 is read, here, in the labels below and
    // wherever the selected index is used. A symbol the platform cannot supply is left out.
    for (const char* name : {"pencil", "eye"})
        if (std::optional<platform::Image> image = platform::Image::systemSymbol(name))
            images.push_back(*image);
    auto group = ToolbarItemGroup::groupWithItemIdentifier(
        modeItemIdentifier, std::move(images), ToolbarItemGroup::SelectionMode::selectOne,
        {"Edit", "Read"}, weak_from_this(), "modeControlChanged:");
    group->setLabel("Mode");
    group->setPaletteLabel("Edit or Read");
    // The tooltip names the read-mode command's shortcut as this desktop writes it.
    group->setToolTip("Switch between editing and reading (Ctrl+R)");
    // The item can be made at any time, so it starts from the content's present mode rather than
    // from a fixed segment.
    group->setSelectedIndex(content_->mode() == DocumentViewController::Mode::read ? 1 : 0);
    // Lets toggleReadMode() reach the control later; a newly made item takes the place of the
    // earlier one.
    modeControl_ = group;
    return group;
}

std::shared_ptr<ToolbarItem> DocumentWindowController::makeOutlineItem() {
    auto item = std::make_shared<platform::MenuToolbarItem>(outlineItemIdentifier);
    item->setImage(platform::Image::systemSymbol("list.bullet.indent", "Outline"));
    item->setImageDescription("Outline");
    item->setLabel("Outline");
    item->setPaletteLabel("Outline");
    item->setToolTip("Jump to a heading");
    // Each item made here shares the one menu whose delegate make() has set, so its headings are
    // filled in by menuNeedsUpdate().
    item->setMenu(outlineMenu_);
    item->setShowsIndicator(true);
    return item;
}

void DocumentWindowController::showStatistics(const TextStatistics& statistics) {
    platform::checkMainThread();
    // Statistics that arrive when there is no window are ignored.
    if (!window())
        return;
    window()->setSubtitle(subtitleForWordCount(statistics.words()));
}

std::string DocumentWindowController::subtitleForWordCount(std::int64_t words, const char* locale) {
    // Zero and one need no number formatting and are handled first, so the plural below is right
    // for the counts that remain.
    if (words == 0)
        return "";
    if (words == 1)
        return "1 word";
    UErrorCode status = U_ZERO_ERROR;
    // The locale affects only the digits and their grouping; the word itself stays English. For
    // 1234, "en_US" gives "1,234 words" and "de_DE" gives "1.234 words".
    icu::Locale where = locale ? icu::Locale(locale) : icu::Locale::getDefault();
    std::unique_ptr<icu::NumberFormat> format(icu::NumberFormat::createInstance(where, status));
    std::string number;
    if (U_SUCCESS(status) && format) {
        icu::UnicodeString text;
        format->format(int64_t(words), text);
        text.toUTF8String(number);
    } else {
        // If ICU cannot supply a formatter, the count is still shown, as plain digits without
        // grouping: "1234 words".
        number = std::to_string(words);
    }
    return number + " words";
}

} // namespace quillmere
