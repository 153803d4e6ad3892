#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

class URL;

// The parts of a URL, unencoded; a part that is absent is nothing (an empty string is a part
// that is present and empty).
struct URLComponents {
    std::optional<std::string> scheme;
    std::optional<std::string> host;
    std::string path;
    std::optional<std::string> query;
    std::optional<std::string> fragment;

    // The URL of these parts, each percent-encoded where URL syntax requires it; nothing when
    // they make no URL (a scheme that is not a scheme, a host with a path not starting with
    // "/").
    std::optional<URL> url() const;
};

// A URL reference (RFC 3986) on GLib's GUri: absolute ("https://example.com/a#b", "file:///x")
// or relative ("pics/cat.png", "#top"). UTF-8 text throughout. The string is kept as given
// (after the encoding step of make) and the accessors read its parts: the scheme as written,
// host, path and fragment percent-decoded.
class URL {
public:
    // Parses a URL string. Characters that a URL never holds as they are (spaces and other
    // controls, non-ASCII, the characters " < > \ ^ ` { | }, a "%" not followed by two hex
    // digits, a second "#") are percent-encoded first; nothing when the result is still not a
    // URL (a port that is not a number, a broken IPv6 host, an empty string).
    static std::optional<URL> make(std::string_view string);
    // Parses string as a reference relative to base and resolves it (RFC 3986, section 5),
    // giving an absolute URL; nothing when string is not a URL. A base without a scheme cannot
    // resolve anything: the reference is returned as it is.
    static std::optional<URL> make(std::string_view string, const URL& base);

    // The file URL of a file-system path: an absolute path as it is, a relative one against
    // the current directory, or against base when given (the reference resolves like any
    // relative reference: next to base's last path component).
    static URL fileURL(std::string_view path);
    static URL fileURL(std::string_view path, const URL& base);

    // The URL as text, percent-encoded.
    const std::string& string() const { return string_; }

    // The scheme as written (case kept); nothing for a relative reference.
    const std::optional<std::string>& scheme() const { return scheme_; }
    // The host, percent-decoded; nothing when the URL has no authority part.
    std::optional<std::string> host() const;
    // The path, percent-decoded (as written when it does not decode to UTF-8).
    std::string path() const;
    // The query as written (still encoded); nothing without a "?".
    const std::optional<std::string>& query() const { return query_; }
    // The fragment, percent-decoded (as written when it does not decode to UTF-8); nothing
    // without a "#", empty after a "#" with nothing behind it.
    std::optional<std::string> fragment() const;

    bool isFileURL() const;
    // The file-system path of a file URL; nothing for other URLs.
    std::optional<std::string> filePath() const;
    // The last component of the path (see platform::lastPathComponent).
    std::string lastPathComponent() const;

    friend bool operator==(const URL& a, const URL& b) { return a.string_ == b.string_; }

private:
    URL() = default;
    static std::optional<URL> parseEncoded(std::string encoded);

    std::string string_;
    std::optional<std::string> scheme_;   // as written
    std::optional<std::string> host_;     // encoded
    std::string path_;                    // encoded
    std::optional<std::string> query_;    // encoded
    std::optional<std::string> fragment_; // encoded
};

// The text with its percent escapes decoded; nothing when it holds a "%" not followed by two
// hex digits or decodes to bytes that are not UTF-8.
std::optional<std::string> percentDecoded(std::string_view text);

// The last component of a path: what follows the last "/", trailing slashes ignored:
// "/tmp/a.png" → "a.png", "/tmp/" → "tmp", "a///" → "a", "/" → "/", "" → "".
std::string lastPathComponent(std::string_view path);

} // namespace platform
