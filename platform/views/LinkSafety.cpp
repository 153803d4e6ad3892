#include "platform/views/LinkSafety.hpp"

#include "platform/foundation/GLibHandles.hpp"
#include "platform/foundation/URL.hpp"

#include <gio/gio.h>
#include <glib/gstdio.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string_view>

namespace platform {

namespace {

// Content types that run when the desktop "opens" them, or that a person would not expect a
// document link to start. Scripts (shell, Python, Perl, Ruby ...) are kinds of
// application/x-executable in the shared MIME database.
constexpr std::array programTypes = {
    "application/x-executable",
    "application/x-pie-executable",
    "application/x-sharedlib",
    "application/x-shellscript",
    "application/x-desktop",
    "application/x-ms-dos-executable",
    "application/x-msdownload",
    "application/x-msi",
    "application/x-java-archive",
    "application/java-archive",
    "application/x-java-jnlp-file",
    "application/vnd.appimage",
    "application/x-appimage",
    "application/x-flatpak-ref",
    "application/vnd.flatpak.ref",
    "application/x-perl",
    "text/x-python",
    "application/x-ruby",
};

// The same by name, for a system without a MIME database (or a file that is not there).
constexpr std::array programExtensions = {
    "sh",  "bash", "zsh", "csh",      "ksh", "fish", "command", "desktop",    "run", "bin",
    "elf", "so",   "out", "appimage", "py",  "pl",   "rb",      "php",        "jar", "jnlp",
    "exe", "com",  "bat", "cmd",      "msi", "ps1",  "vbs",     "flatpakref",
};

bool isProgramType(const char* type) {
    return type && std::any_of(programTypes.begin(), programTypes.end(),
                               [type](const char* t) { return g_content_type_is_a(type, t); });
}

bool hasProgramExtension(std::string_view path) {
    const std::string name = lastPathComponent(path);
    const auto dot = name.rfind('.');
    if (dot == std::string::npos || dot + 1 == name.size())
        return false;
    const GCharPtr extension(g_ascii_strdown(name.c_str() + dot + 1, -1));
    return std::any_of(programExtensions.begin(), programExtensions.end(),
                       [&](const char* e) { return std::string_view(e) == extension.get(); });
}

// Whether the path names a program or script by its name alone.
bool isProgramByName(const std::string& path) {
    if (hasProgramExtension(path))
        return true;
    gboolean uncertain = false;
    const GCharPtr type(g_content_type_guess(path.c_str(), nullptr, 0, &uncertain));
    return !uncertain && isProgramType(type.get());
}

// Whether the local file at path is a program or script: its execute bits, its name, and what
// its first bytes say (the content type GIO sniffs, "#!" and ELF included).
bool isProgramFile(const std::string& path) {
    GStatBuf status;
    if (g_stat(path.c_str(), &status) == 0) {
        if (S_ISDIR(status.st_mode))
            return false; // a folder opens in the file manager
        if (status.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH))
            return true;
    }
    if (isProgramByName(path))
        return true;
    GFile* file = g_file_new_for_path(path.c_str());
    GFileInfo* info = g_file_query_info(file, G_FILE_ATTRIBUTE_STANDARD_CONTENT_TYPE,
                                        G_FILE_QUERY_INFO_NONE, nullptr, nullptr);
    const bool program = info && isProgramType(g_file_info_get_content_type(info));
    if (info)
        g_object_unref(info);
    g_object_unref(file);
    return program;
}

std::string refusal(const std::string& what) {
    return "“" + what +
           "” is a program or script. Links never start programs; open it from the file manager "
           "if you trust it.";
}

} // namespace

LinkVerdict judgeLink(const std::string& url) {
    const std::optional<URL> parsed = URL::make(url);
    if (!parsed)
        return {LinkTreatment::ask, {}};
    if (!parsed->scheme()) {
        // A relative reference in a text without a base: no file can be checked, but its name
        // can.
        if (isProgramByName(parsed->path()))
            return {LinkTreatment::refuse, refusal(parsed->path())};
        return {LinkTreatment::ask, {}};
    }
    const GCharPtr scheme(g_ascii_strdown(parsed->scheme()->c_str(), -1));
    const std::string_view name = scheme.get();
    if (name == "http" || name == "https" || name == "mailto")
        return {LinkTreatment::open, {}};
    if (name != "file")
        return {LinkTreatment::ask, {}};
    const std::optional<std::string> host = parsed->host();
    if (host && !host->empty() && *host != "localhost")
        return {LinkTreatment::ask, {}}; // a file on another machine: nothing here to check
    const std::string path = parsed->path();
    if (isProgramFile(path))
        return {LinkTreatment::refuse, refusal(path)};
    return {LinkTreatment::open, {}};
}

} // namespace platform
