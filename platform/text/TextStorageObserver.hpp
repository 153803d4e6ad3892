#pragma once

#include "platform/foundation/Range.hpp"
#include "platform/text/MutableAttributedString.hpp"

#include <cstdint>

namespace platform {

class TextStorage;

// What a text storage tells each of its layout managers. LayoutManager (platform/text/
// LayoutManager.hpp) implements it; the storage owns its layout managers and calls them through
// this interface only.
class TextStorageObserver {
public:
    // The storage this observer now belongs to (non-owning; the storage outlives what it owns,
    // and sets nullptr when it lets go of the observer or is destroyed).
    virtual void setTextStorage(TextStorage* storage) = 0;

    // Called once per processed group of edits, after the storage's delegate and the
    // "TextStorageDidProcessEditing" notification. editedRange is in the text after the edits;
    // changeInLength is the new length minus the old; invalidatedRange is editedRange grown to
    // whole paragraphs, the characters whose layout may have changed.
    virtual void processEditing(TextStorage& storage, TextStorageEditActions editedMask,
                                Range editedRange, std::int64_t changeInLength,
                                Range invalidatedRange) = 0;

protected:
    ~TextStorageObserver() = default;
};

} // namespace platform
