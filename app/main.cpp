// Quillmere, the document application: Markdown files open one per window, edited as source or
// read as rendered text. Everything desktop-specific of the program is here: the GTK host, the
// about window and the recently used files.

#include "app/AppDelegate.hpp"
#include "app/DocumentViewController.hpp"
#include "app/DocumentWindowController.hpp"
#include "app/MainMenu.hpp"
#include "app/MarkdownDocument.hpp"
#include "core/editor/EditorTextView.hpp"
#include "platform/app/Application.hpp"
#include "platform/app/DocumentController.hpp"
#include "platform/app/Menu.hpp"
#include "platform/foundation/Task.hpp"
#include "platform/gtk/ApplicationMain.hpp"
#include "platform/gtk/HostDocumentAlerts.hpp"
#include "platform/gtk/HostUpdaterDriver.hpp"
#include "platform/views/Window.hpp"

#include <adwaita.h>
#include <unistd.h>

#include <algorithm>
#include <any>
#include <cstdio>
#include <string>
#include <vector>

using namespace platform;

namespace {

constexpr const char* applicationId = "org.quillmere.Quillmere";
constexpr std::size_t recentLimit = 10; // files listed under Open Recent

// Markdown files the desktop remembers as recently used, newest first, that still exist.
std::vector<std::string> recentMarkdownFiles() {
    GtkRecentManager* manager = gtk_recent_manager_get_default();
    GList* items = gtk_recent_manager_get_items(manager);
    std::vector<std::pair<GDateTime*, std::string>> found;
    for (GList* link = items; link; link = link->next) {
        auto* info = static_cast<GtkRecentInfo*>(link->data);
        const char* uri = gtk_recent_info_get_uri(info);
        char* path = uri ? g_filename_from_uri(uri, nullptr, nullptr) : nullptr;
        if (path && (g_str_has_suffix(path, ".md") || g_str_has_suffix(path, ".markdown")) &&
            g_file_test(path, G_FILE_TEST_IS_REGULAR))
            found.emplace_back(g_date_time_ref(gtk_recent_info_get_modified(info)), path);
        g_free(path);
    }
    g_list_free_full(items, reinterpret_cast<GDestroyNotify>(gtk_recent_info_unref));
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        return g_date_time_compare(a.first, b.first) > 0;
    });
    std::vector<std::string> paths;
    for (auto& [time, path] : found) {
        if (paths.size() < recentLimit)
            paths.push_back(path);
        g_date_time_unref(time);
    }
    return paths;
}

// Fills "Open Recent" with the desktop's list each time the menu opens, so files opened or saved
// since launch, by this program or another, show up and deleted ones go.
class RecentFilesMenuDelegate final : public MenuDelegate {
public:
    void menuNeedsUpdate(Menu& menu) override {
        std::vector<std::string> paths = recentMarkdownFiles();
        // Unchanged lists leave the menu alone, which spares the host a rebuild.
        if (filled_ && paths == paths_)
            return;
        quillmere::MainMenu::fillOpenRecent(menu, paths, {});
        paths_ = std::move(paths);
        filled_ = true;
    }

private:
    std::vector<std::string> paths_;
    bool filled_ = false;
};

// For the GUI tests only: with QM_TEST_STATE_FILE set, the state of every document window that
// a test cannot read from the screen (title, subtitle, mode, the editor's selection) is written
// to that file, one line per window, whenever it changed.
void startTestStateFile() {
    const char* path = g_getenv("QM_TEST_STATE_FILE");
    if (!path || !*path)
        return;
    g_timeout_add(
        100,
        +[](gpointer data) -> gboolean {
            static std::string written;
            auto controller = Application::shared()->documentController();
            std::string state;
            for (const auto& document :
                 controller ? controller->documents() : std::vector<std::shared_ptr<Document>>{}) {
                for (const auto& windowController : document->windowControllers()) {
                    auto* controller =
                        dynamic_cast<quillmere::DocumentWindowController*>(windowController.get());
                    if (!controller)
                        continue;
                    auto& content = *controller->content();
                    bool reading = content.mode() == quillmere::DocumentViewController::Mode::read;
                    auto selection =
                        content.editor() ? content.editor()->selectedRange() : platform::Range();
                    state += controller->window()->title() + "\t" +
                             controller->window()->subtitle() + "\t" + (reading ? "read" : "edit") +
                             "\t" + std::to_string(selection.location) + "\n";
                }
            }
            if (state != written) {
                std::string temporary = std::string(static_cast<const char*>(data)) + ".new";
                if (FILE* file = std::fopen(temporary.c_str(), "w")) {
                    std::fputs(state.c_str(), file);
                    std::fclose(file);
                    std::rename(temporary.c_str(), static_cast<const char*>(data));
                    written = state;
                }
            }
            return G_SOURCE_CONTINUE;
        },
        g_strdup(path));
}

// For the start-up benchmark only: with QM_BENCH_FIRST_FRAME set, the program ends as soon as
// its first window has been drawn, printing its peak memory use; with QM_BENCH_EMPTY_WINDOW also
// set, that window is an empty one instead of a document's, which times the host alone.
void exitAfterFirstFrame() {
    if (!g_getenv("QM_BENCH_FIRST_FRAME"))
        return;
    g_timeout_add(
        1,
        +[](gpointer) -> gboolean {
            GListModel* toplevels = gtk_window_get_toplevels();
            for (guint i = 0; i < g_list_model_get_n_items(toplevels); ++i) {
                auto* widget = static_cast<GtkWidget*>(g_list_model_get_item(toplevels, i));
                GdkFrameClock* clock =
                    gtk_widget_get_realized(widget) ? gtk_widget_get_frame_clock(widget) : nullptr;
                g_object_unref(widget);
                if (!clock)
                    continue;
                g_signal_connect(clock, "after-paint", G_CALLBACK(+[](GdkFrameClock*, gpointer) {
                                     long peak = 0;
                                     if (FILE* status = std::fopen("/proc/self/status", "r")) {
                                         char line[256];
                                         while (std::fgets(line, sizeof line, status))
                                             if (std::sscanf(line, "VmHWM: %ld", &peak) == 1)
                                                 break;
                                         std::fclose(status);
                                     }
                                     std::fprintf(stderr, "first-frame peak-rss-kb=%ld\n", peak);
                                     std::fflush(stderr);
                                     _exit(0);
                                 }),
                                 nullptr);
                return G_SOURCE_REMOVE;
            }
            return G_SOURCE_CONTINUE;
        },
        nullptr);
}

bool benchmarkingEmptyWindow() { return g_getenv("QM_BENCH_EMPTY_WINDOW") != nullptr; }

// The delegate with what only the desktop can do: the about window and the recent files.
class DesktopAppDelegate final : public quillmere::AppDelegate {
public:
    DesktopAppDelegate()
        : AppDelegate(
              StandardUpdaterController::defaultSettings(std::make_shared<HostUpdaterDriver>())) {
        addAction(aboutAction, [](ActionSender*) { showAbout(); });
        addAction(quillmere::MainMenu::openRecentAction, [](ActionSender* sender) {
            auto* item = dynamic_cast<MenuItem*>(sender);
            const auto* path =
                item ? std::any_cast<std::string>(&item->representedObject()) : nullptr;
            auto controller = Application::shared()->documentController();
            if (path && controller)
                controller->openDocument(*path, nullptr);
        });
    }

    void applicationDidFinishLaunching() override {
        if (benchmarkingEmptyWindow()) {
            auto window = std::make_shared<Window>(Rect(0, 0, 860, 900));
            window->setTitle("Empty");
            Application::shared()->presentWindow(window);
            window->makeKeyAndOrderFront();
            emptyWindow_ = window;
        }
        // The host builds the desktop's menu after this: whatever is added here shows.
        if (auto menu = Application::shared()->mainMenu())
            if (auto recent = quillmere::MainMenu::openRecentMenu(*menu)) {
                recent->setDelegate(recentFiles_);
                recentFiles_->menuNeedsUpdate(*recent);
            }
        AppDelegate::applicationDidFinishLaunching();
    }

private:
    std::shared_ptr<Window> emptyWindow_; // the benchmark's window, when it asked for one
    std::shared_ptr<RecentFilesMenuDelegate> recentFiles_ =
        std::make_shared<RecentFilesMenuDelegate>();

    static void showAbout() {
        const char* developers[] = {"The Quillmere developers", nullptr};
        GtkWidget* about = adw_about_window_new();
        adw_about_window_set_application_name(ADW_ABOUT_WINDOW(about), "Quillmere");
        adw_about_window_set_application_icon(ADW_ABOUT_WINDOW(about), applicationId);
        adw_about_window_set_version(ADW_ABOUT_WINDOW(about), QM_APP_VERSION);
        adw_about_window_set_comments(ADW_ABOUT_WINDOW(about),
                                      "A Markdown editor and reader: write the source with live "
                                      "styling, or read it rendered.");
        adw_about_window_set_developers(ADW_ABOUT_WINDOW(about), developers);
        adw_about_window_set_license_type(ADW_ABOUT_WINDOW(about), GTK_LICENSE_UNKNOWN);
        if (GtkWindow* parent = HostDocumentAlerts::keyDesktopWindow())
            gtk_window_set_transient_for(GTK_WINDOW(about), parent);
        gtk_window_present(GTK_WINDOW(about));
    }
};

} // namespace

int main(int argc, char** argv) {
    platform::configureAllocatorForWorkers();
    return applicationMain(argc, argv,
                           {applicationId, [](Application& application) {
                                application.setMainMenu(quillmere::MainMenu::make());
                                application.setDelegate(std::make_shared<DesktopAppDelegate>());
                                exitAfterFirstFrame();
                                if (benchmarkingEmptyWindow())
                                    return;
                                auto controller = std::make_shared<DocumentController>(
                                    [] { return std::make_shared<quillmere::MarkdownDocument>(); },
                                    std::make_shared<HostDocumentAlerts>(),
                                    std::make_shared<HostRecentDocuments>());
                                controller->setDraftFolder(std::string(g_get_user_data_dir()) +
                                                           "/quillmere/Unsaved Documents");
                                application.setDocumentController(controller);
                                startTestStateFile();
                            }});
}
