#pragma once

// What the files of PreviewTextView share about moving laid-out table text sideways.

#include "platform/foundation/Range.hpp"
#include "platform/graphics/Geometry.hpp"

#include <cstdint>
#include <memory>
#include <vector>

namespace platform {
class LayoutManager;
class TextBlock;
class TextStorage;
} // namespace platform

namespace quillmere::previewtext {

// The innermost text block of the paragraph style at a character, or null.
std::shared_ptr<platform::TextBlock> innermostBlock(const platform::TextStorage& storage,
                                                    std::int64_t index);

// A text block's laid-out rectangles over the glyphs of one of its paragraphs, as they were
// before a move.
struct PlacedBlock {
    std::shared_ptr<platform::TextBlock> block;
    platform::Range glyphs;
    platform::Rect layout;
    platform::Rect bounds;
};
PlacedBlock placedBlock(platform::LayoutManager& layoutManager,
                        std::shared_ptr<platform::TextBlock> block, platform::Range paragraph);

// Moves the line fragments of the characters and the given blocks dx points sideways; returns
// the blocks' bounds before the move, united (null when there are none).
platform::Rect moveSideways(platform::LayoutManager& layoutManager, platform::Range characters,
                            const std::vector<PlacedBlock>& blocks, double dx);

} // namespace quillmere::previewtext
