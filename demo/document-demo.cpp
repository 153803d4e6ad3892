// A small document program on the application layer (not the product): plain text files with
// one window each, an editable text view, the main menu as the header bar's primary menu, a
// toolbar with a select-one group and a menu button. Used to try the GTK host of the
// application layer by hand and driven by the document GUI test.
//
// Files named on the command line open in their own windows. Print (Ctrl+P) shows the print
// dialog; when the environment names a file in QM_PRINT_PDF, it writes the pages there as PDF
// instead, without a dialog. When the environment names a file in QM_DEMO_STATE_FILE, the
// program writes its last state there when it ends ("read-mode 0/1", "mode-segment n").

#include "platform/app/Application.hpp"
#include "platform/app/Document.hpp"
#include "platform/app/DocumentController.hpp"
#include "platform/app/MenuToolbarItem.hpp"
#include "platform/app/PrintOperation.hpp"
#include "platform/app/Toolbar.hpp"
#include "platform/app/ToolbarItemGroup.hpp"
#include "platform/foundation/Unicode.hpp"
#include "platform/gtk/ApplicationMain.hpp"
#include "platform/gtk/HostDocumentAlerts.hpp"
#include "platform/views/ScrollView.hpp"
#include "platform/views/TextView.hpp"
#include "platform/views/Window.hpp"
#include "platform/views/WindowController.hpp"

#include <glib.h>

#include <cstdio>

using namespace platform;

namespace {

// What the test reads back when the program has ended.
struct DemoState {
    bool readMode = false;
    int modeSegment = 0;
};
// Has static storage, so main() can still read it after applicationMain() has returned. All
// windows share it: the last mode change in any of them wins, and without one it keeps the
// defaults, 0 and 0.
DemoState lastState;

// Controls one document window. It answers the named actions of the menu and the toolbar, supplies
// the toolbar's items as its delegate and fills the outline menu on demand. The editing mode lives
// in readMode_; the menu's check mark and a newly built toolbar group are derived from it.
class DemoWindowController : public WindowController, public ToolbarDelegate, public MenuDelegate {
public:
    DemoWindowController() : WindowController(std::make_shared<Window>(Rect(0, 0, 600, 400))) {
        auto scrollView = std::make_shared<ScrollView>(Rect(0, 0, 600, 400));
        scrollView->setHasVerticalScroller(true);
        scrollView->setAutoresizingMask(Autoresizing::widthSizable | Autoresizing::heightSizable);
        // The size is asked for only after the scroller has been turned on, so the text view
        // starts with the area that the configured scroll view reports.
        const Size content = scrollView->contentSize();
        textView_ = std::make_shared<TextView>(Rect(0, 0, content.width, content.height));
        textView_->setAutoresizingMask(Autoresizing::widthSizable);
        textView_->setTextContainerInset(Size(12, 12));
        scrollView->setDocumentView(textView_);
        window()->setContentView(scrollView);
        window()->setContentMinSize(Size{300, 200});

        // The group's segment is changed before setReadMode() runs, because that method copies the
        // selected segment into lastState. From edit mode the group goes to 1 and then 1 is
        // recorded; the other way round, the old 0 would be.
        addAction("toggleReadMode:", [this](ActionSender*) {
            if (auto group = mode_.lock())
                group->setSelectedIndex(readMode_ ? 0 : 1);
            setReadMode(!readMode_);
        });
        // Here the group itself is the sender and already holds the new segment, so only the mode
        // has to follow. Segment 1 is "Read".
        addAction("modeControlChanged:", [this](ActionSender* sender) {
            if (auto* group = dynamic_cast<ToolbarItemGroup*>(sender))
                setReadMode(group->selectedIndex() == 1);
        });
        addAction("jumpToHeading:", [](ActionSender* sender) {
            if (auto* item = dynamic_cast<MenuItem*>(sender))
                std::printf("heading %d\n", item->tag());
        });
    }
    // Separate from the constructor because shared_from_this() needs a shared_ptr that already
    // owns the object. Call it once the controller has been made by make_shared, as
    // makeWindowControllers() does.
    void install() {
        outline_->setDelegate(std::static_pointer_cast<DemoWindowController>(shared_from_this()));
        auto toolbar = std::make_shared<Toolbar>("Demo");
        toolbar->setDelegate(std::static_pointer_cast<DemoWindowController>(shared_from_this()));
        window()->setToolbar(toolbar);
    }
    void showWindow(ActionSender* sender) override {
        WindowController::showWindow(sender);
        window()->makeFirstResponder(textView_);
    }
    const std::shared_ptr<TextView>& textView() const { return textView_; }

    // Sets the check mark of "Read Mode" from the current mode. Returning true leaves every item
    // enabled, whatever its action.
    bool validateMenuItem(ValidatedMenuItem& item) override {
        if (item.action() == "toggleReadMode:")
            item.setState(readMode_ ? ControlState::on : ControlState::off);
        return true;
    }
    // Rebuilds the menu from scratch, so removing the old items first keeps repeated updates from
    // piling up duplicates. The titles are fixed and not taken from the text; the tag is the row,
    // 0 to 2, which "jumpToHeading:" prints.
    void menuNeedsUpdate(Menu& menu) override {
        menu.removeAllItems();
        const char* titles[] = {"Introduction", "Details", "More details"};
        int levels[] = {0, 1, 2};
        for (int i = 0; i < 3; ++i) {
            auto item = MenuItem::make(titles[i], "jumpToHeading:");
            item->setTag(i);
            item->setIndentationLevel(levels[i]);
            item->setTarget(weak_from_this());
            menu.addItem(item);
        }
    }
    std::vector<std::string> toolbarDefaultItemIdentifiers(Toolbar&) override {
        return {ToolbarItem::flexibleSpaceIdentifier, "Outline", "Mode"};
    }
    std::vector<std::string> toolbarAllowedItemIdentifiers(Toolbar& t) override {
        return toolbarDefaultItemIdentifiers(t);
    }
    // Builds an item for the two identifiers this delegate knows and returns null for any other,
    // the flexible space included.
    std::shared_ptr<ToolbarItem> toolbarItemForItemIdentifier(Toolbar&, const std::string& id,
                                                              bool) override {
        if (id == "Mode") {
            std::vector<Image> images;
            for (const char* symbol : {"pencil", "eye"})
                if (auto image = Image::systemSymbol(symbol))
                    images.push_back(*image);
            auto group = ToolbarItemGroup::groupWithItemIdentifier(
                id, images, ToolbarItemGroup::SelectionMode::selectOne, {"Edit", "Read"},
                weak_from_this(), "modeControlChanged:");
            group->setToolTip("Switch between editing and reading (Ctrl+R)");
            // Takes the segment from readMode_, so a group that is built after a mode change still
            // shows the right side. Storing it in mode_ makes this the group that later toggles
            // update.
            group->setSelectedIndex(readMode_ ? 1 : 0);
            mode_ = group;
            return group;
        }
        if (id == "Outline") {
            auto item = std::make_shared<MenuToolbarItem>(id);
            item->setImage(Image::systemSymbol("list.bullet.indent"));
            item->setToolTip("Jump to a heading");
            item->setMenu(outline_);
            return item;
        }
        return nullptr;
    }

private:
    // Both actions end here, which keeps the flag, the view's editability and lastState in step.
    // Without a living toolbar group the recorded segment stays as it was.
    void setReadMode(bool readMode) {
        readMode_ = readMode;
        textView_->setEditable(!readMode);
        lastState.readMode = readMode;
        if (auto group = mode_.lock())
            lastState.modeSegment = group->selectedIndex();
    }

    bool readMode_ = false;
    std::shared_ptr<TextView> textView_;
    // The group built last. The reference is weak, so the controller does not keep it alive, and
    // users must lock it and cope with null.
    std::weak_ptr<ToolbarItemGroup> mode_;
    std::shared_ptr<Menu> outline_ = std::make_shared<Menu>("Outline");
};

// Plain UTF-8 text. Bytes that are not UTF-8 are refused rather than replaced, so that saving
// can never rewrite a file it could not show faithfully.
class TextDocument : public Document {
public:
    // Validation comes before any assignment, so refused data leaves the current text untouched.
    // g_utf8_validate_len() also rejects NUL bytes. On a first load there is no controller yet and
    // text_ holds the text until makeWindowControllers(); on a later read the open view is
    // replaced as well.
    bool readFromData(std::string_view data, const std::string&) override {
        if (!g_utf8_validate_len(data.data(), data.size(), nullptr))
            return false;
        text_ = std::string(data);
        if (auto controller = controller_.lock())
            controller->textView()->setString(utf16FromUTF8(text_));
        return true;
    }
    // While the controller lives, its view holds the current text, and text_ is refreshed from it
    // here. Afterwards the last known text_ is returned.
    std::string dataOfType(const std::string&) override {
        if (auto controller = controller_.lock())
            text_ = utf8FromUTF16(controller->textView()->string());
        return text_;
    }
    bool autosavesInPlace() const override { return true; }
    void makeWindowControllers() override {
        auto controller = std::make_shared<DemoWindowController>();
        controller->install();
        // Passes on what readFromData() stored before the window existed; for a new document that
        // is the empty string.
        controller->textView()->setString(utf16FromUTF8(text_));
        controller_ = controller;
        addWindowController(controller);
    }

    // The text laid out at the printable width of the page, cut into pages.
    std::shared_ptr<PrintOperation>
    printOperationWithSettings(const PrintInfo::Dictionary& settings) override {
        PrintInfo info = printInfo();
        // Later writes win: the caller's settings replace the document's own, and the PDF
        // destination from the environment then replaces both.
        for (const auto& [key, value] : settings)
            info.dictionary()[key] = value;
        if (const char* pdf = g_getenv("QM_PRINT_PDF")) {
            info.dictionary()[PrintInfo::jobDispositionKey] = std::string("save");
            info.dictionary()[PrintInfo::savePathKey] = std::string(pdf);
        }
        const double width = info.imageablePageBounds().width();
        // A separate view is laid out for paper, so the one on screen keeps its size. It starts
        // with the page's printable width and no height, and sizeToFit() fits it to the text once
        // the string is set.
        auto view = std::make_shared<TextView>(Rect(0, 0, width, 0));
        view->setDrawsBackground(false);
        // Going through dataOfType() prints what is in the window now, including edits that have
        // not been saved.
        view->setString(utf16FromUTF8(dataOfType(fileType())));
        view->sizeToFit();
        auto operation = PrintOperation::printOperationWithView(view, info);
        operation->setJobTitle(displayName());
        return operation;
    }

private:
    std::string text_;
    std::weak_ptr<DemoWindowController> controller_;
};

// Items carry only action names and shortcuts, no targets. "toggleReadMode:" is the one action
// here that DemoWindowController registers itself.
std::shared_ptr<Menu> makeMainMenu() {
    auto appMenu = std::make_shared<Menu>("Document Demo");
    appMenu->addItem(MenuItem::make("About Document Demo", "orderFrontStandardAboutPanel:"));
    appMenu->addItem(MenuItem::separatorItem());
    appMenu->addItem(MenuItem::make("Quit", "terminate:", "q"));
    auto file = std::make_shared<Menu>("File");
    file->addItem(MenuItem::make("New", "newDocument:", "n"));
    file->addItem(MenuItem::make("Open…", "openDocument:", "o"));
    // The capital letter keeps this shortcut apart from the small "s" of Save.
    file->addItem(MenuItem::make("Save As…", "saveDocumentAs:", "S"));
    file->addItem(MenuItem::make("Revert to Saved", "revertDocumentToSaved:"));
    file->addItem(MenuItem::make("Save", "saveDocument:", "s"));
    file->addItem(MenuItem::make("Print…", "printDocument:", "p"));
    file->addItem(MenuItem::make("Close", "performClose:", "w"));
    auto view = std::make_shared<Menu>("View");
    view->addItem(MenuItem::make("Read Mode", "toggleReadMode:", "r"));
    auto main = std::make_shared<Menu>("Main");
    // Each menu hangs below an item that bears its title, and the order of this list is the order
    // in the main menu.
    for (const auto& menu : {appMenu, file, view}) {
        auto item = MenuItem::make(menu->title());
        item->setSubmenu(menu);
        main->addItem(item);
    }
    return main;
}

} // namespace

int main(int argc, char** argv) {
    int status = applicationMain(
        argc, argv,
        {"org.quillmere.DocumentDemo", [](Application& app) {
             app.setMainMenu(makeMainMenu());
             app.setDocumentController(std::make_shared<DocumentController>(
                 [] { return std::make_shared<TextDocument>(); },
                 std::make_shared<HostDocumentAlerts>(), std::make_shared<HostRecentDocuments>()));
         }});
    // Runs after the application has ended, when the state is final. If the file cannot be opened,
    // the exit status becomes 1 whatever the application returned.
    if (const char* path = g_getenv("QM_DEMO_STATE_FILE")) {
        if (FILE* file = std::fopen(path, "w")) {
            std::fprintf(file, "read-mode %d\nmode-segment %d\n", int(lastState.readMode),
                         lastState.modeSegment);
            std::fclose(file);
        } else {
            std::fprintf(stderr, "document-demo: cannot write %s\n", path);
            return 1;
        }
    }
    return status;
}
