#pragma once

#include <string>

namespace quillmere::bench {

// What the stock cmark-gfm baseline does after parsing.
enum class CmarkOutput {
    tree, // parse only
    html, // parse, then render HTML
};

// cmark-gfm's own work on the same bytes our parse gets: source positions on, the table,
// strikethrough and tasklist extensions attached; everything is freed before returning.
void runCmarkBaseline(const std::string& bytes, CmarkOutput output);

} // namespace quillmere::bench
