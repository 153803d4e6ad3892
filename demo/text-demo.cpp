// A window with an editable text view on the GTK host: a demonstration of the text view on the
// desktop (input methods, the clipboard, undo) and the program the text GUI test drives.
//
// When the environment names a file in QM_TEXT_FILE, the program writes the text there as UTF-8
// when it ends. Ctrl+Q ends it.

#include "platform/foundation/Unicode.hpp"
#include "platform/gtk/HostApplication.hpp"
#include "platform/gtk/HostWindow.hpp"
#include "platform/text/TextContainer.hpp"
#include "platform/views/ScrollView.hpp"
#include "platform/views/TextView.hpp"
#include "platform/views/Window.hpp"

#include <glib.h>

#include <cstdio>
#include <memory>

using namespace platform;

int main(int, char** argv) {
    HostApplication application("org.quillmere.TextDemo", HostApplication::Uniqueness::nonUnique);
    auto scrollView = std::make_shared<ScrollView>(Rect(0, 0, 640, 480));
    auto window = std::make_shared<Window>(Rect(0, 0, 640, 480));
    std::shared_ptr<TextView> textView;

    application.run(1, argv, [&](HostApplication& host) {
        window->setTitle("Text demo");
        window->setContentMinSize(Size{200, 150});
        scrollView->setHasVerticalScroller(true);
        scrollView->setAutoresizingMask(Autoresizing::widthSizable | Autoresizing::heightSizable);
        const Size content = scrollView->contentSize();
        textView = std::make_shared<TextView>(Rect(0, 0, content.width, content.height));
        textView->setAutoresizingMask(Autoresizing::widthSizable);
        textView->setTextContainerInset(Size(12, 12));
        textView->setUsesFindBar(true);
        textView->setIncrementalSearchingEnabled(true);
        textView->setContinuousSpellCheckingEnabled(true);
        textView->setAccessibilityLabel("Demo text");
        scrollView->setDocumentView(textView);
        window->setContentView(scrollView);
        host.show(window);
        host.addAction("quit", {"<Control>q"}, [&host] { host.quit(); });
        window->makeKeyAndOrderFront();
        window->makeFirstResponder(textView);
    });

    if (const char* path = g_getenv("QM_TEXT_FILE"); path && textView) {
        if (FILE* file = std::fopen(path, "wb")) {
            const std::string text = utf8FromUTF16(textView->string());
            std::fwrite(text.data(), 1, text.size(), file);
            std::fclose(file);
        } else {
            std::fprintf(stderr, "text-demo: cannot write %s\n", path);
            return 1;
        }
    }
    return 0;
}
