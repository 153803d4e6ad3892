// The Markdown source editor in a window on the GTK host: a demonstration of the editor on the
// desktop (styling while typing, Return that continues lists, Tab and Shift+Tab, undo) and the
// program the editor GUI test drives.
//
//     editor-demo <file.md>
//
// The file is read once and never written. Ctrl+B and Ctrl+I send the editor's "toggleStrong:"
// and "toggleEmphasis:" actions by name, as a menu would; Ctrl+Q ends the program. When the
// environment names a file in QM_TEXT_FILE, the program writes the text there as UTF-8 when it
// ends.

#include "core/document/TextFileCodec.hpp"
#include "core/editor/EditorTextView.hpp"
#include "core/render/Theme.hpp"
#include "core/views/ColumnScrollView.hpp"
#include "platform/foundation/Unicode.hpp"
#include "platform/gtk/HostApplication.hpp"
#include "platform/gtk/HostWindow.hpp"
#include "platform/text/TextStorage.hpp"
#include "platform/views/Window.hpp"

#include <glib.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

using namespace platform;
using quillmere::EditorTextView;

namespace {

bool readFile(const char* path, std::string& bytes) {
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return !file.bad();
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: editor-demo <file.md>\n");
        return 2;
    }
    std::string bytes;
    if (!readFile(argv[1], bytes)) {
        std::fprintf(stderr, "editor-demo: cannot read %s\n", argv[1]);
        return 1;
    }
    auto storage = std::make_shared<TextStorage>(quillmere::TextFileCodec::decode(bytes).text);

    HostApplication application("org.quillmere.EditorDemo", HostApplication::Uniqueness::nonUnique);
    auto window = std::make_shared<Window>(Rect(0, 0, 820, 640));
    std::shared_ptr<EditorTextView> editor;

    application.run(1, argv, [&](HostApplication& host) {
        window->setTitle("Editor demo");
        window->setContentMinSize(Size{240, 160});
        const auto stack = EditorTextView::make(storage, quillmere::Theme::standard());
        editor = stack.textView;
        stack.scrollView->setFrame(Rect(Point(), window->contentSize()));
        stack.scrollView->setAutoresizingMask(Autoresizing::widthSizable |
                                              Autoresizing::heightSizable);
        window->setContentView(stack.scrollView);
        host.show(window);
        host.addAction("quit", {"<Control>q"}, [&host] { host.quit(); });
        // The demo's stand-in for a Format menu: actions by name from the editor onwards.
        host.addAction("bold", {"<Control>b"}, [&editor] { editor->doCommand("toggleStrong:"); });
        host.addAction("italic", {"<Control>i"},
                       [&editor] { editor->doCommand("toggleEmphasis:"); });
        window->makeKeyAndOrderFront();
        window->makeFirstResponder(editor);
    });

    if (const char* path = g_getenv("QM_TEXT_FILE"); path && editor) {
        if (FILE* file = std::fopen(path, "wb")) {
            const std::string text = utf8FromUTF16(editor->string());
            std::fwrite(text.data(), 1, text.size(), file);
            std::fclose(file);
        } else {
            std::fprintf(stderr, "editor-demo: cannot write %s\n", path);
            return 1;
        }
    }
    return 0;
}
