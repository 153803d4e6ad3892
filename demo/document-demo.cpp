// A small document program on the application layer (not the product): plain text files with
// one window each, the main menu as the header bar's primary menu, a toolbar with a select-one
// group and a menu button. Used to try the GTK host of the application layer by hand.

#include "platform/app/Application.hpp"
#include "platform/app/Document.hpp"
#include "platform/app/DocumentController.hpp"
#include "platform/app/MenuToolbarItem.hpp"
#include "platform/app/StandardUpdaterController.hpp"
#include "platform/app/Toolbar.hpp"
#include "platform/app/ToolbarItemGroup.hpp"
#include "platform/gtk/ApplicationMain.hpp"
#include "platform/gtk/HostDocumentAlerts.hpp"
#include "platform/gtk/HostUpdaterDriver.hpp"
#include "platform/views/Window.hpp"
#include "platform/views/WindowController.hpp"

#include <cstdio>

using namespace platform;

namespace {

class DemoWindowController : public WindowController, public ToolbarDelegate, public MenuDelegate {
public:
    DemoWindowController() : WindowController(std::make_shared<Window>(Rect(0, 0, 600, 400))) {
        addAction("toggleReadMode:", [this](ActionSender*) {
            readMode_ = !readMode_;
            if (auto group = mode_.lock())
                group->setSelectedIndex(readMode_ ? 1 : 0);
        });
        addAction("modeControlChanged:", [this](ActionSender* sender) {
            if (auto* group = dynamic_cast<ToolbarItemGroup*>(sender))
                readMode_ = group->selectedIndex() == 1;
        });
        addAction("jumpToHeading:", [](ActionSender* sender) {
            if (auto* item = dynamic_cast<MenuItem*>(sender))
                std::printf("heading %d\n", item->tag());
        });
    }
    void windowDidLoad() override {}
    void install() {
        outline_->setDelegate(std::static_pointer_cast<DemoWindowController>(shared_from_this()));
        auto toolbar = std::make_shared<Toolbar>("Demo");
        toolbar->setDelegate(std::static_pointer_cast<DemoWindowController>(shared_from_this()));
        window()->setToolbar(toolbar);
    }
    bool validateMenuItem(ValidatedMenuItem& item) override {
        if (item.action() == "toggleReadMode:")
            item.setState(readMode_ ? ControlState::on : ControlState::off);
        return true;
    }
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
    std::shared_ptr<ToolbarItem> toolbarItemForItemIdentifier(Toolbar&, const std::string& id,
                                                              bool) override {
        if (id == "Mode") {
            auto group = ToolbarItemGroup::groupWithItemIdentifier(
                id, {}, ToolbarItemGroup::SelectionMode::selectOne, {"Edit", "Read"},
                weak_from_this(), "modeControlChanged:");
            group->setToolTip("Switch between editing and reading (⌘R)");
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
    bool readMode_ = false;
    std::weak_ptr<ToolbarItemGroup> mode_;
    std::shared_ptr<Menu> outline_ = std::make_shared<Menu>("Outline");
};

class TextDocument : public Document {
public:
    bool readFromData(std::string_view data, const std::string&) override {
        text_ = std::string(data);
        return true;
    }
    std::string dataOfType(const std::string&) override { return text_; }
    bool autosavesInPlace() const override { return true; }
    void makeWindowControllers() override {
        auto controller = std::make_shared<DemoWindowController>();
        controller->install();
        addWindowController(controller);
    }

private:
    std::string text_;
};

std::shared_ptr<Menu> makeMainMenu() {
    auto appMenu = std::make_shared<Menu>("Document Demo");
    appMenu->addItem(MenuItem::make("About Document Demo", "orderFrontStandardAboutPanel:"));
    appMenu->addItem(MenuItem::separatorItem());
    appMenu->addItem(MenuItem::make("Quit", "terminate:", "q"));
    auto file = std::make_shared<Menu>("File");
    file->addItem(MenuItem::make("New", "newDocument:", "n"));
    file->addItem(MenuItem::make("Open…", "openDocument:", "o"));
    file->addItem(MenuItem::make("Save As…", "saveDocumentAs:", "S"));
    file->addItem(MenuItem::make("Revert to Saved", "revertDocumentToSaved:"));
    file->addItem(MenuItem::make("Save", "saveDocument:", "s"));
    file->addItem(MenuItem::make("Close", "performClose:", "w"));
    auto view = std::make_shared<Menu>("View");
    view->addItem(MenuItem::make("Read Mode", "toggleReadMode:", "r"));
    auto main = std::make_shared<Menu>("Main");
    for (const auto& menu : {appMenu, file, view}) {
        auto item = MenuItem::make(menu->title());
        item->setSubmenu(menu);
        main->addItem(item);
    }
    return main;
}

} // namespace

int main(int argc, char** argv) {
    return applicationMain(argc, argv,
                           {"org.quillmere.DocumentDemo", [](Application& app) {
                                app.setMainMenu(makeMainMenu());
                                app.setDocumentController(std::make_shared<DocumentController>(
                                    [] { return std::make_shared<TextDocument>(); },
                                    std::make_shared<HostDocumentAlerts>(),
                                    std::make_shared<HostRecentDocuments>()));
                            }});
}
