/*
 * Checks how the preview program's arguments are read. PreviewCommandLine::parse returns either
 * the parsed line or an Error with a message, and tables of arguments cover both outcomes;
 * asksForHelp is a separate question about the same arguments. The arguments come without the
 * program's name, and no test creates the files it names.
 */
#include "quicklook/PreviewCommandLine.hpp"

#include <glib.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillmere {
namespace {

// GLib hands over a newly allocated string that the caller must release with g_free, so it is
// copied first.
std::string currentDirectory() {
    gchar* directory = g_get_current_dir();
    std::string result = directory;
    g_free(directory);
    return result;
}

// One argument list and what it must parse to. An empty optional means that the option was not
// given.
struct Accepted {
    std::vector<std::string> args;
    std::string filePath; // "~/" stands for the current directory
    std::optional<std::string> png;
    std::optional<int> width;
    std::optional<int> height;
    bool isDark;
};

// Options take their value as the next argument or after "=". The file becomes an absolute file
// URL, while the picture's path stays as typed: "out.png" is not joined to the current directory.
TEST(PreviewCommandLine, AcceptsPathsURIsAndOptions) {
    const std::vector<Accepted> cases = {
        {{"/tmp/notes.md"}, "/tmp/notes.md", {}, {}, {}, false},
        {{"notes.md"}, "~/notes.md", {}, {}, {}, false},
        // A relative path with a colon is a path, not a URI.
        {{"draft:v2.md"}, "~/draft:v2.md", {}, {}, {}, false},
        // File browsers may hand over URIs: percent escapes decoded, localhost allowed.
        {{"file:///tmp/My%20Notes/caf%C3%A9.md"}, "/tmp/My Notes/café.md", {}, {}, {}, false},
        {{"file://localhost/tmp/a.md"}, "/tmp/a.md", {}, {}, {}, false},
        {{"FILE:///tmp/a.md"}, "/tmp/a.md", {}, {}, {}, false},
        {{"--png", "/tmp/out.png", "--width", "128", "--height", "96", "/tmp/a.md"},
         "/tmp/a.md",
         "/tmp/out.png",
         128,
         96,
         false},
        {{"--png=out.png", "--width=300", "--dark", "a.md"}, "~/a.md", "out.png", 300, {}, true},
        // Options may follow the file; "--" ends them, so a file may begin with "-".
        {{"a.md", "--png", "o.png"}, "~/a.md", "o.png", {}, {}, false},
        {{"--", "-notes.md"}, "~/-notes.md", {}, {}, {}, false},
        {{"--width", "1", "--height", "16384", "a.md"}, "~/a.md", {}, 1, 16384, false},
    };
    const std::string here = currentDirectory();
    for (const Accepted& c : cases) {
        // front and back need at least one argument, which each case in this table has.
        SCOPED_TRACE(c.args.front() + " … " + c.args.back());
        const auto parsed = PreviewCommandLine::parse(c.args);
        // The message is evaluated only when the assertion fails, and then the result holds an
        // Error; otherwise std::get would throw.
        ASSERT_TRUE(std::holds_alternative<PreviewCommandLine>(parsed))
            << std::get<PreviewCommandLine::Error>(parsed).message;
        const PreviewCommandLine& line = std::get<PreviewCommandLine>(parsed);
        std::string expected = c.filePath;
        // Replaces only the "~", keeping the slash: in /work, "~/notes.md" becomes
        // "/work/notes.md".
        if (expected.rfind("~/", 0) == 0)
            expected = here + expected.substr(1);
        EXPECT_TRUE(line.file.isFileURL());
        EXPECT_EQ(line.file.filePath(), expected);
        EXPECT_EQ(line.pngPath, c.png);
        EXPECT_EQ(line.width, c.width);
        EXPECT_EQ(line.height, c.height);
        EXPECT_EQ(line.isDark, c.isDark);
    }
}

// Each case pairs arguments with a fragment of the expected message, so the full wording may
// change around it. The sizes 0 and 16385 lie just outside the accepted range of 1 to 16384, and
// the twenty-digit width does not fit in 64 bits, so it must be refused and not wrap round to a
// small number.
TEST(PreviewCommandLine, RejectsWhatMakesNoSense) {
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{}, "no file"},
        {{"a.md", "b.md"}, "one file at a time"},
        {{"--frobnicate", "a.md"}, "unknown option"},
        {{"-x", "a.md"}, "unknown option"},
        {{"--dark=yes", "--png", "o.png", "a.md"}, "unknown option"},
        {{"--png"}, "--png needs a value"},
        {{"a.md", "--width"}, "--width needs a value"},
        {{"--png=", "a.md"}, "--png needs a file name"},
        {{"--width", "0", "a.md"}, "--width takes a whole number"},
        {{"--height", "16385", "a.md"}, "--height takes a whole number"},
        {{"--width", "12px", "a.md"}, "--width takes a whole number"},
        {{"--width", "", "a.md"}, "--width takes a whole number"},
        {{"--width", "99999999999999999999", "a.md"}, "--width takes a whole number"},
        {{"--dark", "a.md"}, "--dark applies to pictures only"},
        {{""}, "the file name is empty"},
        {{"https://example.org/a.md"}, "only local files"},
        {{"smb://server/share/a.md"}, "only local files"},
        {{"file://otherhost/tmp/a.md"}, "only local files"},
    };
    for (const auto& [args, message] : cases) {
        // The first case has no arguments at all, and front on an empty vector is undefined.
        SCOPED_TRACE(args.empty() ? std::string("(none)") : args.front());
        const auto parsed = PreviewCommandLine::parse(args);
        // Stops the test here if parsing succeeded, because the std::get below would throw.
        ASSERT_TRUE(std::holds_alternative<PreviewCommandLine::Error>(parsed));
        EXPECT_NE(std::get<PreviewCommandLine::Error>(parsed).message.find(message),
                  std::string::npos)
            << std::get<PreviewCommandLine::Error>(parsed).message;
    }
}

// Both spellings count anywhere before "--", even after a file name. Behind it "--help" is an
// ordinary file name.
TEST(PreviewCommandLine, HelpIsAskedBeforeTheEndOfOptionsOnly) {
    using Args = std::vector<std::string>;
    EXPECT_TRUE(PreviewCommandLine::asksForHelp(Args{"--help"}));
    EXPECT_TRUE(PreviewCommandLine::asksForHelp(Args{"a.md", "-h"}));
    EXPECT_FALSE(PreviewCommandLine::asksForHelp(Args{"--", "--help"}));
    EXPECT_FALSE(PreviewCommandLine::asksForHelp(Args{"a.md"}));
}

} // namespace
} // namespace quillmere
