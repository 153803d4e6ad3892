#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The newest release an update feed announces. The feed is RSS 2.0: one <item> per release
// with its version (a <sparkle:version> or <version> element, or a sparkle:version attribute
// of its <enclosure>; the <title> as a last resort), its release notes (<description>) and
// the page to download it from (<link>). The download page is only ever a web page: an item
// whose link is anything but an http or https address is not a release the program offers.
struct AppcastItem {
    std::string version;
    std::string title;
    std::string releaseNotes;
    std::string downloadPage; // empty, or an http or https address (isWebAddress)

    // The item with the highest version; nothing when the text is not such a feed or names
    // no release.
    static std::optional<AppcastItem> newestIn(std::string_view feed);
};

// Whether link is an absolute http or https address with a host: the only links the updater
// hands to the desktop (a file: or script link in a feed is never opened).
bool isWebAddress(std::string_view link);

// Compares dotted versions part by part as numbers ("1.10" > "1.9"; "1.2" == "1.2.0"); a
// part that is not a number compares as text. Negative, zero or positive.
int compareVersions(std::string_view a, std::string_view b);

} // namespace platform
