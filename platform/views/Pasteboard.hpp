#pragma once

// The clipboard as the text views see it: plain text only. The GTK host installs one on
// GdkClipboard; tests and headless programs use the in-memory one that is there by default.

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace platform {

class Pasteboard {
public:
    virtual ~Pasteboard() = default;

    // Puts text on the clipboard, as is.
    virtual void setString(std::u16string text) = 0;
    // Reads the clipboard's text and hands it to `done` (none: no text there). A desktop
    // clipboard answers later, on the main loop; the in-memory one answers before returning.
    virtual void readString(std::function<void(std::optional<std::u16string>)> done) = 0;

    // The clipboard every text view uses.
    static Pasteboard& general();
    // Installs a clipboard for the whole process (null: back to the in-memory one).
    static void setGeneral(std::shared_ptr<Pasteboard> pasteboard);
};

// A clipboard that lives in the process: what headless runs and tests copy and paste through.
class MemoryPasteboard final : public Pasteboard {
public:
    void setString(std::u16string text) override { text_ = std::move(text); }
    void readString(std::function<void(std::optional<std::u16string>)> done) override {
        done(text_);
    }

private:
    std::optional<std::u16string> text_; // none until something is copied
};

} // namespace platform
