#pragma once
// What a click on a link may hand to the desktop. Web and mail addresses and local documents
// open as they are; a link of any other kind (javascript:, data:, a custom scheme, a reference
// that names no place) opens only when the person says so; a local program or script is never
// launched from a link, whatever the answer would be.

#include <functional>
#include <string>

namespace platform {

enum class LinkTreatment {
    open,   // to the desktop at once
    ask,    // to the desktop after a yes
    refuse, // never; the person is told why
};

struct LinkVerdict {
    LinkTreatment treatment;
    std::string reason; // for refuse: why the link stays shut; empty otherwise
};

// Judges a link's address (as a text view holds it: absolute, or relative when the text has
// no base). A file link is judged by the file it names: a file with an execute bit, or whose
// content or name says program or script (ELF, "#!", .sh, .desktop ...), is refused. Reads the
// file system; main thread.
LinkVerdict judgeLink(const std::string& url);

// The questions and messages about links, answered by the host (dialogs in the GTK host,
// scripted answers in tests).
class LinkAlerts {
public:
    virtual ~LinkAlerts() = default;
    // "Open this link?" with the address shown; answer(true) opens it, once.
    virtual void askToOpenLink(const std::string& url, std::function<void(bool)> answer) = 0;
    // The link was not opened; the message says why.
    virtual void showLinkRefused(const std::string& url, const std::string& message) = 0;
};

} // namespace platform
