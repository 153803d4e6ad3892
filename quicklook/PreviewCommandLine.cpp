/*
 * Turns the preview program's arguments into a PreviewCommandLine, or into an Error with one
 * sentence for the user. parse walks the arguments once from left to right, gathers the options
 * and the single file name, and stops at the first mistake; after the walk it checks what depends
 * on several arguments and has fileFromArgument make a file URL of the name. Help is asked about
 * separately through asksForHelp, because parse itself would reject --help as an unknown option.
 */
#include "quicklook/PreviewCommandLine.hpp"

#include <glib.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>

namespace quillmere {

namespace {

using Error = PreviewCommandLine::Error;

// Whether text begins like a URI ("scheme://"), which a file browser may hand over in place of
// a path. A relative path such as "notes:draft.md" has no "//" after its colon and stays a path.
bool looksLikeURI(std::string_view text) {
    const std::size_t colon = text.find("://");
    if (colon == std::string_view::npos || colon == 0 || !g_ascii_isalpha(text[0]))
        return false;
    for (char c : text.substr(0, colon))
        if (!g_ascii_isalnum(c) && c != '+' && c != '-' && c != '.')
            return false;
    return true;
}

std::variant<platform::URL, Error> fileFromArgument(const std::string& argument) {
    if (argument.empty())
        return Error{"the file name is empty"};
    // A file URI may also come without "//", as in "file:/home/a.md", which looksLikeURI does not
    // catch. A path that really starts with "file:" can be given as "./file:x".
    if (!looksLikeURI(argument) && argument.rfind("file:", 0) != 0)
        return platform::URL::fileURL(argument);
    const std::optional<platform::URL> url = platform::URL::make(argument);
    if (!url || !url->isFileURL())
        return Error{"only local files can be previewed: " + argument};
    const std::optional<std::string> host = url->host();
    if (host && !host->empty() && g_ascii_strcasecmp(host->c_str(), "localhost") != 0)
        return Error{"only local files can be previewed: " + argument};
    if (url->path().empty() || url->path().front() != '/')
        return Error{"not the URI of a file: " + argument};
    // The same file named by its path: one spelling for everything that follows.
    return platform::URL::fileURL(url->path());
}

// strtol stops at the first character it cannot use, so "12px" leaves end at the "p" and is
// refused. The range is checked on the long, before the cast, so the int always holds the number.
std::variant<int, Error> edge(std::string_view option, const std::string& value) {
    errno = 0;
    char* end = nullptr;
    const long number = std::strtol(value.c_str(), &end, 10);
    if (value.empty() || *end != '\0' || errno == ERANGE || number < 1 || number > 16384)
        return Error{std::string(option) + " takes a whole number from 1 to 16384, not \"" + value +
                     "\""};
    return int(number);
}

} // namespace

const char* PreviewCommandLine::usage() {
    return "Usage: quillmere-preview [--width W] [--height H] FILE\n"
           "       quillmere-preview --png OUT [--width W] [--height H] [--dark] FILE\n"
           "Shows the Markdown file FILE (a path or a file: URI) as Quillmere's reading view,\n"
           "in a window, or drawn into the PNG file OUT of W x H pixels (256 x 256 unless\n"
           "given).\n";
}

bool PreviewCommandLine::asksForHelp(std::span<const std::string> args) {
    for (const std::string& argument : args) {
        // What follows "--" is a file name to parse, so "-- --help" asks for a file called --help.
        if (argument == "--")
            return false;
        if (argument == "--help" || argument == "-h")
            return true;
    }
    return false;
}

std::variant<PreviewCommandLine, Error>
PreviewCommandLine::parse(std::span<const std::string> args) {
    std::optional<std::string> file;
    std::optional<std::string> png;
    std::optional<int> width;
    std::optional<int> height;
    bool isDark = false;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string argument = args[i];
        // A lone "-" and an empty argument count as file names too; fileFromArgument refuses the
        // empty one.
        if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
            if (file)
                return Error{"one file at a time: \"" + argument + "\" is one too many"};
            file = argument;
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        // "--name=value" and "--name value" alike.
        std::optional<std::string> inlineValue;
        // Only the first "=" splits, so "--png=a=b.png" gives the name "a=b.png".
        if (const std::size_t equals = argument.find('='); equals != std::string::npos) {
            inlineValue = argument.substr(equals + 1);
            argument.resize(equals);
        }
        // Taking the next argument moves the loop index past it, so in "--width 300 a.md" the 300
        // is not read as a file. Call this once per option. The next argument is taken whatever it
        // looks like, even with a leading dash.
        const auto value = [&]() -> std::optional<std::string> {
            if (inlineValue)
                return inlineValue;
            if (i + 1 < args.size())
                return args[++i];
            return std::nullopt;
        };
        // "--dark=1" does not match here and ends as an unknown option.
        if (argument == "--dark" && !inlineValue) {
            isDark = true;
        } else if (argument == "--png" || argument == "--width" || argument == "--height") {
            const std::optional<std::string> given = value();
            if (!given)
                return Error{argument + " needs a value"};
            if (argument == "--png") {
                if (given->empty())
                    return Error{"--png needs a file name"};
                png = *given;
                continue;
            }
            // A repeated option replaces the earlier value: "--width 10 --width 20" gives 20.
            std::variant<int, Error> number = edge(argument, *given);
            if (auto* error = std::get_if<Error>(&number))
                return *error;
            (argument == "--width" ? width : height) = std::get<int>(number);
        } else {
            // Quotes args[i] because argument has lost its "=value" part by now; the index still
            // points at the option, as no value was taken.
            return Error{"unknown option \"" + args[i] + "\""};
        }
    }
    if (!file)
        return Error{"no file to preview"};
    // Checked after the loop, since --png may come after --dark.
    if (isDark && !png)
        return Error{"--dark applies to pictures only (with --png)"};
    std::variant<platform::URL, Error> url = fileFromArgument(*file);
    if (auto* error = std::get_if<Error>(&url))
        return *error;
    PreviewCommandLine line{std::get<platform::URL>(url), png, width, height, isDark};
    return line;
}

} // namespace quillmere
