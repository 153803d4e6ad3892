/*
 * Builds, splits and resolves URL references on top of GLib's URI functions. Text from outside is
 * first escaped where needed and then split into parts that stay encoded; the accessors for host,
 * path and fragment decode on each call. Relative references are resolved against the base's
 * string and the result is split again, so a URL's parts come from the same string it stores. File
 * URLs and component assembly encode their pieces first and then go through that same splitting.
 */
#include "platform/foundation/URL.hpp"

#include "platform/foundation/GLibHandles.hpp"

#include <glib.h>

#include <cctype>
#include <cstring>
#include <memory>

namespace platform {

namespace {

// Takes ownership of a string allocated by GLib and frees it on return, after the copy is made.
// Null gives an empty string, so callers that must tell absent from empty test the pointer
// beforehand.
std::string takeString(char* text) {
    GCharPtr owner(text);
    return text ? std::string(text) : std::string();
}

bool isHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// Writes the high half of the byte and then the low half: 0x2F gives "%2F".
void appendEscaped(std::string& out, unsigned char byte) {
    static const char digits[] = "0123456789ABCDEF";
    out += '%';
    out += digits[byte >> 4];
    out += digits[byte & 15];
}

// Encodes what a URL string can never hold as it is, leaving everything else alone.
std::string encodeInvalidCharacters(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    bool seenNumberSign = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        // Bytes from 0x7F up include every byte of a multi-byte UTF-8 character, so such a
        // character becomes one escape per byte.
        const bool never =
            byte <= 0x20 || byte >= 0x7F ||
            std::string_view("\"<>\\^`{|}").find(static_cast<char>(byte)) != std::string_view::npos;
        // A "%" that already starts a valid escape stays, so "a%20b" is not encoded twice, while
        // "50%" becomes "50%25".
        const bool strayPercent =
            byte == '%' && !(i + 2 < text.size() && isHex(text[i + 1]) && isHex(text[i + 2]));
        // The flag is read before it is updated below, so the first "#" still starts the fragment
        // and later ones become "%23".
        const bool secondNumberSign = byte == '#' && seenNumberSign;
        if (byte == '#')
            seenNumberSign = true;
        if (never || strayPercent || secondNumberSign)
            appendEscaped(out, byte);
        else
            out += static_cast<char>(byte);
    }
    return out;
}

// Percent-encodes every byte outside unreserved characters and the extra allowed ones.
std::string encode(std::string_view text, std::string_view allowed) {
    std::string out;
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) || std::string_view("-._~").find(c) != std::string_view::npos ||
            allowed.find(c) != std::string_view::npos)
            out += c;
        else
            appendEscaped(out, byte);
    }
    return out;
}

constexpr std::string_view subDelimiters = "!$&'()*+,;=";
// "?" and "#" are left out because either would end the path; a file named "a?b" is written
// "a%3Fb".
const std::string pathAllowed = std::string(subDelimiters) + ":@/";
const std::string fragmentAllowed = std::string(subDelimiters) + ":@/?";
const std::string hostAllowed = std::string(subDelimiters);

bool isScheme(std::string_view scheme) {
    if (scheme.empty() || !std::isalpha(static_cast<unsigned char>(scheme[0])))
        return false;
    for (char c : scheme)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.')
            return false;
    return true;
}

// Falls back to the encoded form as a whole: one escape that does not decode to UTF-8 leaves the
// other escapes of that part undecoded too.
std::string decodedOrRaw(const std::string& encoded) {
    std::optional<std::string> decoded = percentDecoded(encoded);
    return decoded ? *decoded : encoded;
}

} // namespace

std::optional<std::string> percentDecoded(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // The bounds test comes first, so the two digits are read only when they exist; they also
        // guarantee that the conversion below cannot throw.
        if (i + 2 >= text.size() || !isHex(text[i + 1]) || !isHex(text[i + 2]))
            return std::nullopt;
        out += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
        i += 2;
    }
    // Checked once at the end because one character may span several escapes: "%C3%A9" is valid
    // only when both bytes are together. GLib also rejects a zero byte when given a length, so
    // "%00" does not decode.
    if (!g_utf8_validate(out.data(), static_cast<gssize>(out.size()), nullptr))
        return std::nullopt;
    return out;
}

std::string lastPathComponent(std::string_view path) {
    if (path.empty())
        return {};
    const std::size_t end = path.find_last_not_of('/');
    // A path made only of slashes has no name to return, so it is reported as the root.
    if (end == std::string_view::npos)
        return "/";
    const std::string_view trimmed = path.substr(0, end + 1);
    const std::size_t slash = trimmed.rfind('/');
    return std::string(slash == std::string_view::npos ? trimmed : trimmed.substr(slash + 1));
}

// Expects text whose invalid characters are already escaped. The parts are split without decoding,
// so an escaped delimiter such as "%2F" stays distinct from a real one.
std::optional<URL> URL::parseEncoded(std::string encoded) {
    if (encoded.empty())
        return std::nullopt;
    char *scheme = nullptr, *host = nullptr, *path = nullptr, *query = nullptr, *fragment = nullptr;
    if (!g_uri_split(encoded.c_str(), G_URI_FLAGS_ENCODED, &scheme, nullptr, &host, nullptr, &path,
                     &query, &fragment, nullptr))
        return std::nullopt;
    URL url;
    if (scheme) // GLib lowers the scheme's case; keep it as written
        url.scheme_ = encoded.substr(0, std::strlen(scheme));
    g_free(scheme);
    // An absent part must stay nothing and not become an empty string, hence the tests for host,
    // query and fragment; the path has no absent state.
    if (host)
        url.host_ = takeString(host);
    url.path_ = takeString(path);
    if (query)
        url.query_ = takeString(query);
    if (fragment)
        url.fragment_ = takeString(fragment);
    // Moved last, because the scheme above is cut from this string.
    url.string_ = std::move(encoded);
    return url;
}

std::optional<URL> URL::make(std::string_view string) {
    return parseEncoded(encodeInvalidCharacters(string));
}

std::optional<URL> URL::make(std::string_view string, const URL& base) {
    std::optional<URL> reference = make(string);
    // A reference with its own scheme is already absolute and needs no base.
    if (!reference || !base.scheme_ || reference->scheme_)
        return reference;
    char* resolved = g_uri_resolve_relative(base.string_.c_str(), reference->string_.c_str(),
                                            G_URI_FLAGS_ENCODED, nullptr);
    if (!resolved)
        return std::nullopt;
    return parseEncoded(takeString(resolved));
}

URL URL::fileURL(std::string_view path) {
    if (!path.empty() && path.front() == '/')
        return *parseEncoded("file://" + encode(path, pathAllowed));
    const std::string directory = takeString(g_get_current_dir());
    // Resolution replaces whatever follows the base's last "/", so the directory needs a trailing
    // slash: "b.txt" against "/home/a/" gives "/home/a/b.txt", but against "/home/a" it would give
    // "/home/b.txt".
    URL base = fileURL(directory.empty() || directory.back() != '/' ? directory + "/" : directory);
    return fileURL(path, base);
}

URL URL::fileURL(std::string_view path, const URL& base) {
    if (!path.empty() && path.front() == '/')
        return fileURL(path);
    // "./" keeps a first segment holding ":" from being read as a scheme.
    const std::string reference = "./" + encode(path, pathAllowed);
    if (std::optional<URL> url = make(reference, base))
        return *url;
    // Reached when the reference could not be resolved against the base; the relative reference
    // itself is returned, without a file scheme.
    return *parseEncoded(reference);
}

std::optional<std::string> URL::host() const {
    if (!host_)
        return std::nullopt;
    return decodedOrRaw(*host_);
}

std::string URL::path() const { return decodedOrRaw(path_); }

std::optional<std::string> URL::fragment() const {
    if (!fragment_)
        return std::nullopt;
    return decodedOrRaw(*fragment_);
}

bool URL::isFileURL() const { return scheme_ && g_ascii_strcasecmp(scheme_->c_str(), "file") == 0; }

std::optional<std::string> URL::filePath() const {
    if (!isFileURL())
        return std::nullopt;
    return path();
}

std::string URL::lastPathComponent() const { return platform::lastPathComponent(path()); }

std::optional<URL> URLComponents::url() const {
    std::string text;
    if (scheme) {
        if (!isScheme(*scheme))
            return std::nullopt;
        text += *scheme + ":";
    }
    if (host) {
        // Without the slash the path would run into the host: "example.com" and "a" would read as
        // the host "example.coma".
        if (!path.empty() && path.front() != '/')
            return std::nullopt;
        text += "//" + encode(*host, hostAllowed);
    }
    // The separators are added outside encode, so a "?" or "#" within the path is escaped and
    // cannot start another part.
    text += encode(path, pathAllowed);
    if (query)
        text += "?" + encode(*query, fragmentAllowed);
    if (fragment)
        text += "#" + encode(*fragment, fragmentAllowed);
    return URL::make(text);
}

} // namespace platform
