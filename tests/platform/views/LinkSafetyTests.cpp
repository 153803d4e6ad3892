// What a link may hand to the desktop: web, mail and document links open, other kinds are asked
// about, local programs and scripts never open.

#include "platform/foundation/URL.hpp"
#include "platform/views/LinkSafety.hpp"

#include "support/TemporaryDirectory.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <string>

using platform::judgeLink;
using platform::LinkTreatment;

namespace {

// The temporary stream is destroyed at the end of its statement, so the file is written and closed
// before its mode changes. Setting the mode afterwards makes it exact whatever the umask is.
void write(const std::filesystem::path& path, const std::string& bytes, mode_t mode) {
    std::ofstream(path, std::ios::binary) << bytes;
    chmod(path.c_str(), mode);
}

// Gives the treatments words, so a failed comparison prints "ask" and "open" instead of numbers.
const char* name(LinkTreatment treatment) {
    switch (treatment) {
    case LinkTreatment::open:
        return "open";
    case LinkTreatment::ask:
        return "ask";
    case LinkTreatment::refuse:
        return "refuse";
    }
    return "?";
}

// The first bytes of a 64-bit little-endian ELF executable.
std::string elfHeader() {
    // The literal is split because a hex escape takes in as many hex digits as follow, and the E
    // of "ELF" would be read as part of \x7f.
    std::string header = "\x7f"
                         "ELF\x02\x01\x01";
    header.resize(64, '\0');
    header[16] = 2; // e_type: executable
    header[18] = 0x3e;
    return header;
}

} // namespace

// Every file carries one trait to be judged by: its extension, its mode or its first bytes. Some
// names deliberately disagree with the content or the mode.
TEST(LinkSafety, WebMailAndDocumentsOpenOtherKindsAskProgramsNever) {
    testsupport::TemporaryDirectory folder;
    write(folder.file("notes.md"), "# Notes\n", 0644);
    write(folder.file("picture.png"), "\x89PNG\r\n\x1a\n", 0644);
    write(folder.file("paper.pdf"), "%PDF-1.4\n", 0644);
    write(folder.file("setup.sh"), "echo hi\n", 0644);
    // Harmless words under a plain name, so the execute bits alone must lead to refusal; the next
    // file has one for its owner only, behind a document's extension.
    write(folder.file("tool"), "plain words\n", 0755);
    write(folder.file("notes-but-x.md"), "# Notes\n", 0700);
    // No execute bit and no extension, which leaves the "#!" at the start as the sign of a script.
    write(folder.file("script"), "#!/bin/sh\necho hi\n", 0644);
    write(folder.file("Launcher.DESKTOP"), "[Desktop Entry]\nExec=sh\n", 0644);
    write(folder.file("program"), elfHeader(), 0644);
    std::filesystem::create_directory(folder.file("folder"));
    // The link is named like a document but leads to the executable, so the target has to be
    // judged, not the name of the link.
    std::filesystem::create_symlink(folder.file("tool"), folder.file("link-to-tool.md"));
    const auto file = [&](const std::string& name) {
        return platform::URL::fileURL(folder.file(name).string()).string();
    };

    struct Case {
        std::string url;
        LinkTreatment expected;
    };
    // Missing files are judged by name alone: missing.md opens and missing.sh is refused. A file
    // URL that names another host is asked about, and a relative path is too, unless its extension
    // already marks a script.
    const Case cases[] = {
        {"https://example.org/page", LinkTreatment::open},
        {"HTTP://EXAMPLE.ORG/", LinkTreatment::open},
        {"mailto:someone@example.org", LinkTreatment::open},
        {file("notes.md"), LinkTreatment::open},
        {file("picture.png"), LinkTreatment::open},
        {file("paper.pdf"), LinkTreatment::open},
        {file("folder"), LinkTreatment::open},
        {file("missing.md"), LinkTreatment::open}, // the desktop says it is not there
        {file("setup.sh"), LinkTreatment::refuse},
        {file("tool"), LinkTreatment::refuse},
        {file("notes-but-x.md"), LinkTreatment::refuse},
        {file("script"), LinkTreatment::refuse},
        {file("Launcher.DESKTOP"), LinkTreatment::refuse},
        {file("program"), LinkTreatment::refuse},
        {file("link-to-tool.md"), LinkTreatment::refuse},
        {file("missing.sh"), LinkTreatment::refuse},
        {"javascript:alert(1)", LinkTreatment::ask},
        {"data:text/html,<b>hi</b>", LinkTreatment::ask},
        {"x-custom-app:do?thing=1", LinkTreatment::ask},
        {"ftp://example.org/file", LinkTreatment::ask},
        {"file://elsewhere/share/notes.md", LinkTreatment::ask},
        {"other.md", LinkTreatment::ask}, // relative, in a text without a base
        {"bin/install.sh", LinkTreatment::refuse},
    };
    for (const Case& c : cases) {
        const platform::LinkVerdict verdict = judgeLink(c.url);
        EXPECT_STREQ(name(verdict.treatment), name(c.expected)) << c.url;
        // Only a refusal carries a reason; the other two treatments must leave it empty.
        EXPECT_EQ(verdict.reason.empty(), c.expected != LinkTreatment::refuse) << c.url;
    }
    // The reason must mention the file concerned.
    EXPECT_NE(judgeLink(file("setup.sh")).reason.find("setup.sh"), std::string::npos);
}
