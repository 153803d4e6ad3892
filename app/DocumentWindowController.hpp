#pragma once

#include "app/DocumentViewController.hpp"
#include "platform/app/Menu.hpp"
#include "platform/app/Toolbar.hpp"
#include "platform/views/WindowController.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {
class ToolbarItemGroup;
}

namespace quillmere {

class MarkdownDocument;

// Owns the one window of a document: its content (DocumentViewController), a toolbar with an
// Edit/Read control and an outline menu of the document's headings, the word count as the
// window's subtitle, and the read-mode command (toggleReadMode:, Ctrl+R in the main menu). It is
// the toolbar's delegate, the outline menu's delegate and the validator of its own commands.
//
// Made by make() (it hands itself to the toolbar and the menu as their delegate); main thread
// only.
class DocumentWindowController : public platform::WindowController,
                                 public platform::ToolbarDelegate,
                                 public platform::MenuDelegate {
public:
    // Toolbar item identifiers.
    static constexpr const char* modeItemIdentifier = "Mode";
    static constexpr const char* outlineItemIdentifier = "Outline";
    static constexpr const char* toolbarIdentifier = "QuillmereDocument";
    static constexpr const char* frameAutosaveName = "QuillmereDocumentWindow";
    static constexpr const char* noHeadingsTitle = "No Headings";
    // Smallest window content size, in points; the default size is the content view
    // controller's (DocumentViewController::viewWidth and viewHeight).
    static constexpr double minContentWidth = 380;
    static constexpr double minContentHeight = 260;

    static std::shared_ptr<DocumentWindowController> make(MarkdownDocument& document);
    // Use make(); public only for std::make_shared.
    explicit DocumentWindowController(MarkdownDocument& document);

    // --- Commands ---
    // Switches the content to the other mode and moves the mode control along.
    void toggleReadMode();
    // The mode control was clicked: segment 1 is read, any other edit.
    void modeControlChanged(platform::ToolbarItemGroup& group);
    // An outline item was chosen: shows the heading at its tag.
    void jumpToHeading(int tag);
    // Checks the read-mode command in read mode; every item is enabled.
    bool validateMenuItem(platform::ValidatedMenuItem& item) override;

    // MenuDelegate: rebuilds the outline menu from the content's headings.
    void menuNeedsUpdate(platform::Menu& menu) override;

    // ToolbarDelegate
    std::vector<std::string> toolbarDefaultItemIdentifiers(platform::Toolbar& toolbar) override;
    std::vector<std::string> toolbarAllowedItemIdentifiers(platform::Toolbar& toolbar) override;
    std::shared_ptr<platform::ToolbarItem>
    toolbarItemForItemIdentifier(platform::Toolbar& toolbar, const std::string& identifier,
                                 bool willBeInserted) override;

    // Sets the window's subtitle from the word count.
    void showStatistics(const TextStatistics& statistics);
    // The subtitle of a word count: "" for none, "1 word", else the count with the grouping of
    // the locale (the current one when null) and " words".
    static std::string subtitleForWordCount(std::int64_t words, const char* locale = nullptr);

    const std::shared_ptr<DocumentViewController>& content() const { return content_; }
    const std::shared_ptr<platform::Menu>& outlineMenu() const { return outlineMenu_; }
    std::shared_ptr<platform::ToolbarItemGroup> modeControl() const { return modeControl_.lock(); }

private:
    std::shared_ptr<platform::ToolbarItem> makeModeItem();
    std::shared_ptr<platform::ToolbarItem> makeOutlineItem();

    std::shared_ptr<platform::Menu> outlineMenu_; // rebuilt each time it opens
    std::shared_ptr<DocumentViewController> content_;
    std::weak_ptr<platform::ToolbarItemGroup> modeControl_; // owned by the toolbar
};

} // namespace quillmere
