/*
 * Reads an RSS update feed through GMarkup callbacks and picks the release with the highest
 * version. The callbacks share one ParseState on newestIn's stack: a start tag may open an item,
 * character data gathers until the next tag, and an end tag files it in the open item's fields. An
 * item becomes a candidate only at its own end tag, after its version is settled and a non-empty
 * link has passed isWebAddress. compareVersions then ranks the candidates.
 */
#include "platform/app/Appcast.hpp"

#include <glib.h>

#include <cstring>
#include <vector>

namespace platform {

namespace {

struct ParseState {
    std::vector<std::string> elements; // open elements, outermost first
    bool sawRss = false;
    // Set only between an item's start and end tags; while it is empty, endElement ignores titles
    // and links, such as the channel's own.
    std::optional<AppcastItem> item; // the item being read
    std::vector<AppcastItem> items;
    std::string text; // character data of the innermost element
};

bool isVersionElement(const std::string& name) {
    return name == "sparkle:version" || name == "version" || name == "sparkle:shortVersionString";
}

void startElement(GMarkupParseContext*, const char* name, const char** attributeNames,
                  const char** attributeValues, gpointer data, GError**) {
    auto* state = static_cast<ParseState*>(data);
    state->elements.push_back(name);
    // Drops the characters before this tag, so a leaf element's end tag sees its own text alone.
    state->text.clear();
    if (std::strcmp(name, "rss") == 0)
        state->sawRss = true;
    if (std::strcmp(name, "item") == 0)
        state->item = AppcastItem();
    // The attribute fills only an empty version; a version or sparkle:version element that ends
    // later in the item still replaces it.
    if (std::strcmp(name, "enclosure") == 0 && state->item && state->item->version.empty())
        for (int i = 0; attributeNames[i]; ++i)
            if (std::strcmp(attributeNames[i], "sparkle:version") == 0)
                state->item->version = attributeValues[i];
}

void endElement(GMarkupParseContext*, const char* name, gpointer data, GError**) {
    auto* state = static_cast<ParseState*>(data);
    std::string element = name;
    std::string text = state->text;
    state->text.clear();
    if (!state->elements.empty())
        state->elements.pop_back();
    if (!state->item)
        return;
    g_strstrip(text.data());
    // g_strstrip shortens the characters in place but not the string's size, so assigning from the
    // C string cuts the leftover tail.
    text = text.c_str();
    if (element == "item") {
        // The title can stand in only now, because a version element may follow it within the
        // item.
        if (state->item->version.empty())
            state->item->version = state->item->title;
        const std::string& page = state->item->downloadPage;
        if (!state->item->version.empty() && (page.empty() || isWebAddress(page)))
            state->items.push_back(*state->item);
        state->item.reset();
    } else if (element == "title") {
        state->item->title = text;
    } else if (element == "description") {
        state->item->releaseNotes = text;
    } else if (element == "link") {
        state->item->downloadPage = text;
    } else if (isVersionElement(element) &&
               (element != "sparkle:shortVersionString" || state->item->version.empty())) {
        state->item->version = text;
    }
}

// Appends because one element's text can arrive in several calls, for example around a CDATA
// section; text is not null-terminated, so length bounds it.
void characters(GMarkupParseContext*, const char* text, gsize length, gpointer data, GError**) {
    static_cast<ParseState*>(data)->text.append(text, length);
}

} // namespace

std::optional<AppcastItem> AppcastItem::newestIn(std::string_view feed) {
    ParseState state;
    GMarkupParser parser{startElement, endElement, characters, nullptr, nullptr};
    GMarkupParseContext* context = g_markup_parse_context_new(
        &parser, GMarkupParseFlags(G_MARKUP_TREAT_CDATA_AS_TEXT), &state, nullptr);
    // An XML declaration or doctype is passed over by GMarkup; anything malformed fails.
    bool ok = g_markup_parse_context_parse(context, feed.data(), gssize(feed.size()), nullptr) &&
              g_markup_parse_context_end_parse(context, nullptr);
    // Freed on success and failure alike; the items live in state, not in the context.
    g_markup_parse_context_free(context);
    if (!ok || !state.sawRss || state.items.empty())
        return std::nullopt;
    const AppcastItem* newest = &state.items[0];
    // Only a strictly higher version replaces the choice, so among equal versions the first in the
    // feed wins.
    for (const AppcastItem& item : state.items)
        if (compareVersions(item.version, newest->version) > 0)
            newest = &item;
    return *newest;
}

bool isWebAddress(std::string_view link) {
    const std::string text(link);
    GUri* uri = g_uri_parse(text.c_str(), G_URI_FLAGS_NONE, nullptr);
    if (!uri)
        return false;
    const char* scheme = g_uri_get_scheme(uri);
    const char* host = g_uri_get_host(uri);
    const bool web =
        scheme &&
        (g_ascii_strcasecmp(scheme, "http") == 0 || g_ascii_strcasecmp(scheme, "https") == 0) &&
        host && *host;
    // scheme and host belong to uri, so they must be compared before this releases it.
    g_uri_unref(uri);
    return web;
}

int compareVersions(std::string_view a, std::string_view b) {
    auto parts = [](std::string_view v) {
        if (!v.empty() && (v[0] == 'v' || v[0] == 'V'))
            v.remove_prefix(1);
        std::vector<std::string> result;
        std::string current;
        for (char c : v) {
            if (c == '.' || c == '-') {
                result.push_back(current);
                current.clear();
            } else {
                current += c;
            }
        }
        result.push_back(current);
        // Dropping trailing zero parts turns "1.2.0" into 1 and 2; one part always remains.
        while (result.size() > 1 && (result.back() == "0" || result.back().empty()))
            result.pop_back();
        return result;
    };
    std::vector<std::string> x = parts(a), y = parts(b);
    for (std::size_t i = 0; i < std::max(x.size(), y.size()); ++i) {
        std::string p = i < x.size() ? x[i] : "0";
        std::string q = i < y.size() ? y[i] : "0";
        bool pNumber = !p.empty() && p.find_first_not_of("0123456789") == std::string::npos;
        bool qNumber = !q.empty() && q.find_first_not_of("0123456789") == std::string::npos;
        if (pNumber && qNumber) {
            // Without leading zeros, the longer number is the larger, so numbers of any length
            // compare without overflow: "10" beats "9" by size. The size() - 1 bound keeps one
            // digit, so "000" becomes "0".
            p.erase(0, std::min(p.find_first_not_of('0'), p.size() - 1));
            q.erase(0, std::min(q.find_first_not_of('0'), q.size() - 1));
            if (p.size() != q.size())
                return p.size() < q.size() ? -1 : 1;
        }
        if (int c = p.compare(q); c != 0)
            return c < 0 ? -1 : 1;
    }
    return 0;
}

} // namespace platform
