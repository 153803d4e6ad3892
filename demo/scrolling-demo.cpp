// A window with a long scrolling view of numbered stripes, on the GTK host: a demonstration of
// the views layer on the desktop and the program the GUI test drives.
//
// When the environment names a file in QM_SCROLL_STATE_FILE, the program writes what the input
// did there when it ends, one "name value" per line: scroll-y (points from the top of the
// document), selected-stripe, click-count and drag-distance (points). Ctrl+Q ends it.

#include "demo/StripesView.hpp"
#include "platform/gtk/HostApplication.hpp"
#include "platform/gtk/HostWindow.hpp"
#include "platform/views/ScrollView.hpp"
#include "platform/views/Window.hpp"

#include <glib.h>

#include <cstdio>
#include <memory>

using namespace platform;

int main(int argc, char** argv) {
    HostApplication application("org.quillmere.ScrollingDemo",
                                HostApplication::Uniqueness::nonUnique);
    auto scrollView = std::make_shared<ScrollView>(Rect(0, 0, 640, 600));
    auto window = std::make_shared<Window>(Rect(0, 0, 640, 600));
    auto stripes = std::make_shared<demo::StripesView>(640);

    application.run(1, argv, [&](HostApplication& host) {
        window->setTitle("Scrolling demo");
        window->setSubtitle("Numbered stripes");
        window->setContentMinSize(Size{200, 200});
        scrollView->setHasVerticalScroller(true);
        scrollView->setAutoresizingMask(Autoresizing::widthSizable | Autoresizing::heightSizable);
        scrollView->setDocumentView(stripes);
        window->setContentView(scrollView);
        host.show(window);
        host.addAction("quit", {"<Control>q"}, [&host] { host.quit(); });
        window->makeKeyAndOrderFront();
    });
    (void)argc;

    if (const char* path = g_getenv("QM_SCROLL_STATE_FILE")) {
        if (FILE* file = std::fopen(path, "w")) {
            std::fprintf(file,
                         "scroll-y %g\nselected-stripe %d\nclick-count %d\ndrag-distance %g\n",
                         scrollView->contentView()->bounds().origin.y, stripes->selectedStripe(),
                         stripes->lastClickCount(), stripes->lastDragDistance());
            std::fclose(file);
        } else {
            std::fprintf(stderr, "scrolling-demo: cannot write %s\n", path);
            return 1;
        }
    }
    return 0;
}
