#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The user's settings: keys with string, Boolean, integer and floating-point values, kept in a
// key file (GKeyFile) that every change rewrites atomically, so a crash never leaves half a file.
// The standard settings of the program live in $XDG_CONFIG_HOME/quillmere/settings.ini.
//
// A value is stored as text and read as the type asked for; a getter returns its default when
// the key is absent or its text is not of that type. A settings file that cannot be parsed is
// not overwritten: it is moved aside to "<name>.unreadable" before the first change is saved.
// Main thread only.
class UserDefaults {
public:
    // Settings kept in the key file at path (created with its folder on the first change).
    explicit UserDefaults(std::string path);

    // The program's settings, at defaultPath() when first used, unless a test installed others.
    static UserDefaults& standard();
    // Installs the settings standard() returns (nullptr: the program's own again, read anew).
    static void setStandard(std::shared_ptr<UserDefaults> defaults);
    // $XDG_CONFIG_HOME/quillmere/settings.ini, read from the environment now.
    static std::string defaultPath();

    const std::string& path() const { return path_; }

    std::optional<std::string> stringForKey(std::string_view key) const;
    std::string stringForKey(std::string_view key, std::string_view defaultValue) const;
    // "true" and "1" read as true, "false" and "0" as false.
    bool boolForKey(std::string_view key, bool defaultValue = false) const;
    long long integerForKey(std::string_view key, long long defaultValue = 0) const;
    double doubleForKey(std::string_view key, double defaultValue = 0) const;
    bool hasKey(std::string_view key) const;

    // Each change is saved at once. The setters have distinct names so that a string literal
    // never turns into a Boolean by overload resolution.
    void setString(std::string_view key, std::string_view value);
    void setBool(std::string_view key, bool value);
    void setInteger(std::string_view key, long long value);
    void setDouble(std::string_view key, double value);
    void removeObjectForKey(std::string_view key);

    // Saves again if the last save failed. Returns whether the file holds every change; a
    // failure's message is in lastError().
    [[nodiscard]] bool synchronize();
    const std::string& lastError() const { return lastError_; }

private:
    void load();
    void set(std::string_view key, std::string text);
    bool save();

    std::string path_;
    std::map<std::string, std::string, std::less<>> values_; // key → value text
    bool unreadable_ = false; // the file exists but is not a key file; moved aside on save
    bool dirty_ = false;      // values_ holds changes the file does not
    std::string lastError_;   // message of the last failed save; empty after a good one
};

} // namespace platform
