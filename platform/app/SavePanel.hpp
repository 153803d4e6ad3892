#pragma once

#include <string>
#include <vector>

namespace platform {

// A named group of file patterns offered in a file chooser ("Markdown": *.md, *.markdown).
struct FileFilter {
    std::string name;
    std::vector<std::string> patterns; // shell patterns: "*.md"
    static FileFilter markdown() {
        return {"Markdown", {"*.md", "*.markdown", "*.mdown", "*.txt"}};
    }
    static FileFilter allFiles() { return {"All Files", {"*"}}; }
};

// The settings of a save panel; the host shows it (GtkFileChooserNative in the GTK host).
struct SavePanel {
    std::string title = "Save";
    std::string nameFieldStringValue; // the suggested file name
    std::string directory;            // the folder to start in; empty: the host's choice
    std::vector<FileFilter> filters = {FileFilter::markdown(), FileFilter::allFiles()};
    // The extension that a name without one gets ("md"); empty: none added.
    std::string requiredExtension = "md";
    // Whether the name field hides the extension; the desktop's chooser always shows it.
    bool isExtensionHidden = true;
};

// The settings of an open panel.
struct OpenPanel {
    std::string title = "Open";
    bool allowsMultipleSelection = true;
    std::vector<FileFilter> filters = {FileFilter::markdown(), FileFilter::allFiles()};
};

} // namespace platform
