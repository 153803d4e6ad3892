/*
 * Holds settings as text in values_ and mirrors that map to a key file. The constructor loads the
 * file once; after that getters read only the map, and a setter that changes something marks
 * dirty_ and rewrites the whole file through save(). A failed save leaves the new value in memory
 * and dirty_ set, so the next setter call or synchronize() tries again. Keys pass through
 * encodeKey() on the way out and decodeKey() on the way in, and numbers are written and parsed
 * independently of the locale.
 */
#include "platform/foundation/UserDefaults.hpp"

#include "platform/foundation/MainThread.hpp"

#include <glib.h>
#include <glib/gstdio.h>

#include <cerrno>

namespace platform {

namespace {

// Every setting is in this one group of the key file.
constexpr const char* settingsGroup = "Settings";

// Key files reserve '=', '[', ']', line breaks and leading white space in key names; a key is
// written with everything but letters, digits, '_', '.' and '-' as %XX so that any key survives.
std::string encodeKey(std::string_view key) {
    static const char digits[] = "0123456789ABCDEF";
    std::string encoded;
    // Unsigned, so that bytes from 0x80 up shift to a valid index: a space (0x20) becomes %20 and
    // a byte 0xC3 becomes %C3. '%' itself becomes %25, which keeps decoding unambiguous.
    for (unsigned char c : key) {
        if (g_ascii_isalnum(c) || c == '_' || c == '.' || c == '-') {
            encoded.push_back(static_cast<char>(c));
        } else {
            encoded.push_back('%');
            encoded.push_back(digits[c >> 4]);
            encoded.push_back(digits[c & 15]);
        }
    }
    return encoded;
}

std::string decodeKey(std::string_view encoded) {
    std::string key;
    for (std::size_t i = 0; i < encoded.size(); ++i) {
        // A '%' without two hex digits after it, as a file edited by hand may have, is kept as it
        // is: "50%" stays "50%".
        if (encoded[i] == '%' && i + 2 < encoded.size() && g_ascii_isxdigit(encoded[i + 1]) &&
            g_ascii_isxdigit(encoded[i + 2])) {
            key.push_back(static_cast<char>(g_ascii_xdigit_value(encoded[i + 1]) * 16 +
                                            g_ascii_xdigit_value(encoded[i + 2])));
            i += 2;
        } else {
            key.push_back(encoded[i]);
        }
    }
    return key;
}

std::shared_ptr<UserDefaults>& installedDefaults() {
    static std::shared_ptr<UserDefaults> defaults;
    return defaults;
}

struct KeyFileDeleter {
    void operator()(GKeyFile* file) const { g_key_file_free(file); }
};
using KeyFile = std::unique_ptr<GKeyFile, KeyFileDeleter>;

} // namespace

UserDefaults::UserDefaults(std::string path) : path_(std::move(path)) { load(); }

// setStandard() releases the object held here, so a reference kept from an earlier call is valid
// only while something else owns that object.
UserDefaults& UserDefaults::standard() {
    checkMainThread();
    auto& defaults = installedDefaults();
    if (!defaults) {
        defaults = std::make_shared<UserDefaults>(defaultPath());
    }
    return *defaults;
}

void UserDefaults::setStandard(std::shared_ptr<UserDefaults> defaults) {
    requireMainThread();
    installedDefaults() = std::move(defaults);
}

std::string UserDefaults::defaultPath() {
    // GLib reads XDG_CONFIG_HOME once per process; reading it here follows a change made after
    // that (tests point it at a temporary folder), with GLib's answer when it is unset.
    const char* configHome = g_getenv("XDG_CONFIG_HOME");
    const char* base =
        configHome && g_path_is_absolute(configHome) ? configHome : g_get_user_config_dir();
    char* path = g_build_filename(base, "quillmere", "settings.ini", nullptr);
    std::string result(path);
    g_free(path);
    return result;
}

void UserDefaults::load() {
    // A missing file is no error: the map stays empty and nothing is written until a setter runs.
    if (!g_file_test(path_.c_str(), G_FILE_TEST_EXISTS)) {
        return;
    }
    KeyFile file(g_key_file_new());
    GError* error = nullptr;
    if (!g_key_file_load_from_file(file.get(), path_.c_str(), G_KEY_FILE_NONE, &error)) {
        g_warning("Settings file %s cannot be read: %s", path_.c_str(), error->message);
        g_error_free(error);
        unreadable_ = true;
        return;
    }
    gsize count = 0;
    gchar** keys = g_key_file_get_keys(file.get(), settingsGroup, &count, nullptr);
    // keys is null when the file has no such group; g_strfreev() accepts null as well.
    for (gsize i = 0; keys && i < count; ++i) {
        if (gchar* value = g_key_file_get_string(file.get(), settingsGroup, keys[i], nullptr)) {
            values_[decodeKey(keys[i])] = value;
            g_free(value);
        }
    }
    g_strfreev(keys);
}

std::optional<std::string> UserDefaults::stringForKey(std::string_view key) const {
    auto found = values_.find(key);
    if (found == values_.end()) {
        return std::nullopt;
    }
    return found->second;
}

std::string UserDefaults::stringForKey(std::string_view key, std::string_view defaultValue) const {
    auto found = values_.find(key);
    return found == values_.end() ? std::string(defaultValue) : found->second;
}

bool UserDefaults::boolForKey(std::string_view key, bool defaultValue) const {
    auto found = values_.find(key);
    if (found == values_.end()) {
        return defaultValue;
    }
    if (found->second == "true" || found->second == "1") {
        return true;
    }
    if (found->second == "false" || found->second == "0") {
        return false;
    }
    return defaultValue;
}

long long UserDefaults::integerForKey(std::string_view key, long long defaultValue) const {
    auto found = values_.find(key);
    gint64 value = 0;
    // The whole text has to be a decimal number in the 64-bit range, so "12px" and an empty text
    // give the default.
    if (found == values_.end() || !g_ascii_string_to_signed(found->second.c_str(), 10, G_MININT64,
                                                            G_MAXINT64, &value, nullptr)) {
        return defaultValue;
    }
    return value;
}

double UserDefaults::doubleForKey(std::string_view key, double defaultValue) const {
    auto found = values_.find(key);
    // An empty text has to be caught here: g_ascii_strtod() would stop at its start, which is also
    // its end, and the check below would accept 0.
    if (found == values_.end() || found->second.empty()) {
        return defaultValue;
    }
    const char* text = found->second.c_str();
    char* end = nullptr;
    // g_ascii_strtod() reports overflow through errno but does not clear it, so a stale ERANGE
    // would reject a good value.
    errno = 0;
    const double value = g_ascii_strtod(text, &end);
    // For "1.5x" end stops after three of the four characters; "1e999" is read to its end but
    // overflows.
    if (end != text + found->second.size() || errno == ERANGE) {
        return defaultValue;
    }
    return value;
}

bool UserDefaults::hasKey(std::string_view key) const { return values_.contains(key); }

void UserDefaults::setString(std::string_view key, std::string_view value) {
    set(key, std::string(value));
}

void UserDefaults::setBool(std::string_view key, bool value) { set(key, value ? "true" : "false"); }

void UserDefaults::setInteger(std::string_view key, long long value) {
    set(key, std::to_string(value));
}

void UserDefaults::setDouble(std::string_view key, double value) {
    // g_ascii_dtostr() writes a '.' whatever the locale, and enough digits to read the same value
    // back.
    char buffer[G_ASCII_DTOSTR_BUF_SIZE];
    set(key, g_ascii_dtostr(buffer, sizeof buffer, value));
}

void UserDefaults::removeObjectForKey(std::string_view key) {
    checkMainThread();
    auto found = values_.find(key);
    if (found == values_.end()) {
        return;
    }
    values_.erase(found);
    dirty_ = true;
    save();
}

void UserDefaults::set(std::string_view key, std::string text) {
    checkMainThread();
    auto found = values_.find(key);
    // An unchanged value costs no write, except after a failed save, when setting it again
    // retries.
    if (found != values_.end() && found->second == text && !dirty_) {
        return;
    }
    values_.insert_or_assign(std::string(key), std::move(text));
    dirty_ = true;
    save();
}

bool UserDefaults::synchronize() { return !dirty_ || save(); }

bool UserDefaults::save() {
    // Built from values_ alone, so comments and other groups in an existing file are not carried
    // over.
    KeyFile file(g_key_file_new());
    for (const auto& [key, value] : values_) {
        g_key_file_set_string(file.get(), settingsGroup, encodeKey(key).c_str(), value.c_str());
    }
    gsize length = 0;
    gchar* data = g_key_file_to_data(file.get(), &length, nullptr);

    GError* error = nullptr;
    bool saved = false;
    gchar* folder = g_path_get_dirname(path_.c_str());
    // The order matters: the folder must exist before the write, and an unreadable file must be
    // out of the way before g_file_set_contents() would replace it. If moving it fails, nothing is
    // written. ENOENT means the file has vanished since it was loaded, so there is nothing to
    // keep.
    if (g_mkdir_with_parents(folder, 0700) != 0) {
        lastError_ = std::string("cannot make ") + folder + ": " + g_strerror(errno);
    } else if (unreadable_ && g_rename(path_.c_str(), (path_ + ".unreadable").c_str()) != 0 &&
               errno != ENOENT) {
        lastError_ = "cannot move the unreadable " + path_ + " aside: " + g_strerror(errno);
    } else if (!g_file_set_contents(path_.c_str(), data, static_cast<gssize>(length), &error)) {
        // By now an unreadable file has been moved or is gone, so a later attempt need not rename
        // again even though this write failed.
        unreadable_ = false;
        lastError_ = error->message;
        g_error_free(error);
    } else {
        unreadable_ = false;
        saved = true;
        dirty_ = false;
        lastError_.clear();
    }
    g_free(folder);
    g_free(data);
    if (!saved) {
        g_warning("Settings not saved: %s", lastError_.c_str());
    }
    return saved;
}

} // namespace platform
