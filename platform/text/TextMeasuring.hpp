#pragma once

#include "platform/graphics/Geometry.hpp"
#include "platform/text/AttributeDictionary.hpp"
#include "platform/text/AttributedString.hpp"

#include <pango/pango.h>

#include <string_view>

namespace platform {

// The size in points of text drawn on one line without wrapping (line breaks in the text still
// start new lines): each run in its `font` attribute (the default Font() where it has none), an
// attachment character as wide and tall as its cell. An empty text measures (0, 0).
Size measureText(const AttributedString& text);
// The same for a text that carries one set of attributes throughout.
Size measureText(std::u16string_view text, const AttributeDictionary& attributes);

class TextAttachment;

// Reserves an attachment's cell on a Pango line between two UTF-8 offsets: a shape as wide as
// the cell, standing cellBaselineOffset().y points above the baseline (negative: reaching below).
void insertAttachmentShape(PangoAttrList* list, const TextAttachment& attachment,
                           unsigned startByte, unsigned endByte);

} // namespace platform
