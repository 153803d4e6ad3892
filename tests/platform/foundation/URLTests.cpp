/*
 * Checks that a URL gives back decoded parts, resolves references against a base, converts file
 * paths both ways and can be assembled from components. Parsing yields an optional, so the tests
 * assert that it holds a value before they read the parts. The accessors return decoded text while
 * string() returns the encoded form, and many expectations rest on that difference. The free
 * functions for percent-decoding and for the last path component are checked last, on plain
 * strings.
 */
#include "platform/foundation/URL.hpp"

#include <gtest/gtest.h>

using platform::URL;
using platform::URLComponents;

TEST(URL, ReadsTheParts) {
    struct Case {
        const char* text;
        // An absent part is nullopt, which differs from a part that is present but empty: "#" has
        // the fragment "", while "pics/cat.png" has none.
        std::optional<std::string> scheme, host;
        std::string path;
        std::optional<std::string> fragment;
    };
    // Only the first # splits off the fragment, so "a#b#c" has the path "a" and the fragment
    // "b#c". A percent sign without two hex digits after it, as in "100%.png", does not make
    // parsing fail and reads back as itself.
    const Case cases[] = {
        {"https://example.com/a/b.html?q=1#Top", "https", "example.com", "/a/b.html", "Top"},
        {"X-Quillmere-Anchor://heading#caf%C3%A9%20au%20lait", "X-Quillmere-Anchor", "heading", "",
         "café au lait"},
        {"x-quillmere-anchor:#intro", "x-quillmere-anchor", std::nullopt, "", "intro"},
        {"pics/cat.png", std::nullopt, std::nullopt, "pics/cat.png", std::nullopt},
        {"#", std::nullopt, std::nullopt, "", ""},
        {"mailto:someone@example.com", "mailto", std::nullopt, "someone@example.com", std::nullopt},
        {"my file.png", std::nullopt, std::nullopt, "my file.png", std::nullopt}, // encoded
        {"a#b#c", std::nullopt, std::nullopt, "a", "b#c"},
        {"100%.png", std::nullopt, std::nullopt, "100%.png", std::nullopt},
    };
    for (const Case& c : cases) {
        std::optional<URL> url = URL::make(c.text);
        ASSERT_TRUE(url) << c.text;
        EXPECT_EQ(url->scheme(), c.scheme) << c.text;
        EXPECT_EQ(url->host(), c.host) << c.text;
        EXPECT_EQ(url->path(), c.path) << c.text;
        EXPECT_EQ(url->fragment(), c.fragment) << c.text;
    }
    const auto spaced = URL::make("my file.png");
    ASSERT_TRUE(spaced);
    EXPECT_EQ(spaced->string(), "my%20file.png");
}

TEST(URL, RefusesWhatIsNoURL) {
    // The three refusals are an empty text, a port that is not a number and an IPv6 host whose
    // bracket is never closed.
    for (const char* text : {"", "http://host:port/", "http://[::1/"})
        EXPECT_FALSE(URL::make(text)) << text;
}

TEST(URL, ResolvesAgainstABase) {
    const URL base = URL::fileURL("/home/ann/docs/readme.md");
    EXPECT_EQ(base.string(), "file:///home/ann/docs/readme.md");
    struct Case {
        const char* reference;
        const char* resolved;
    };
    // A relative path replaces the last segment of the base, so "../up.md" starts from
    // /home/ann/docs/ and climbs to /home/ann/up.md. A bare fragment keeps the whole base path,
    // readme.md included.
    const Case cases[] = {
        {"pics/cat.png", "file:///home/ann/docs/pics/cat.png"},
        {"../up.md", "file:///home/ann/up.md"},
        {"/etc/hosts", "file:///etc/hosts"},
        {"#part", "file:///home/ann/docs/readme.md#part"},
        {"https://example.com/x", "https://example.com/x"},
        {"my pic.png", "file:///home/ann/docs/my%20pic.png"},
    };
    for (const Case& c : cases) {
        const auto resolved = URL::make(c.reference, base);
        ASSERT_TRUE(resolved) << c.reference;
        EXPECT_EQ(resolved->string(), c.resolved) << c.reference;
    }
}

TEST(URL, FileURLsAndPaths) {
    const URL base = URL::fileURL("/home/ann/docs/readme.md");
    const URL relative = URL::fileURL("Bilder/Über uns.png", base);
    EXPECT_EQ(relative.string(), "file:///home/ann/docs/Bilder/%C3%9Cber%20uns.png");
    EXPECT_TRUE(relative.isFileURL());
    EXPECT_EQ(relative.filePath(), "/home/ann/docs/Bilder/Über uns.png");
    EXPECT_EQ(relative.lastPathComponent(), "Über uns.png");
    // fileURL takes a path and not a reference, so the colon does not turn "a" into a scheme.
    EXPECT_EQ(URL::fileURL("a:b.png", base).string(), "file:///home/ann/docs/a:b.png");
    const auto web = URL::make("https://example.com/a");
    ASSERT_TRUE(web);
    EXPECT_FALSE(web->filePath());
    // The current directory differs between runs, so only the two ends of the absolute path are
    // checked.
    EXPECT_EQ(URL::fileURL("notes.md").path().back(), 'd'); // against the current directory
    EXPECT_EQ(URL::fileURL("notes.md").path().front(), '/');
}

TEST(URL, ComponentsRoundTripTheFragment) {
    // The fragment is set as plain text, so "%20" in an id has to come back as those three
    // characters and not as a space.
    for (std::string id : {"intro", "café au lait", "a#b%20c?d/e", ""}) {
        URLComponents parts;
        parts.scheme = "x-quillmere-anchor";
        parts.host = "heading";
        parts.fragment = id;
        std::optional<URL> url = parts.url();
        ASSERT_TRUE(url) << id;
        EXPECT_EQ(url->fragment(), id);
        EXPECT_EQ(url->host(), "heading");
        // rfind with position 0 can match only at the start, so this is a prefix test. It also
        // holds for the empty id, whose URL still ends in #.
        EXPECT_EQ(url->string().rfind("x-quillmere-anchor://heading#", 0), 0u) << url->string();
    }
    URLComponents bad;
    // A scheme has to begin with a letter.
    bad.scheme = "1x";
    EXPECT_FALSE(bad.url());
}

TEST(URL, PercentDecodingAndPathComponents) {
    EXPECT_EQ(platform::percentDecoded("a%20b%C3%A9"), "a bé");
    // Strict where URL::make is lenient: a percent sign without two hex digits gives nullopt here.
    EXPECT_FALSE(platform::percentDecoded("100%"));
    EXPECT_FALSE(platform::percentDecoded("%zz"));
    EXPECT_FALSE(platform::percentDecoded("%FF")); // not UTF-8
    struct Case {
        const char* path;
        const char* last;
    };
    // Trailing slashes are dropped before the last component is taken, so "scratch///" gives
    // "scratch", but a path that is only the root stays "/".
    const Case cases[] = {{"/tmp/scratch.tiff", "scratch.tiff"},
                          {"/tmp/", "tmp"},
                          {"scratch///", "scratch"},
                          {"/", "/"},
                          {"", ""},
                          {"pics/cat.png", "cat.png"}};
    for (const Case& c : cases)
        EXPECT_EQ(platform::lastPathComponent(c.path), c.last) << c.path;
}
