#include "platform/text/TextStorage.hpp"

#include "platform/foundation/NotificationCenter.hpp"

#include <algorithm>

namespace platform {

void TextStorageDelegate::textStorageWillProcessEditing(TextStorage&, TextStorageEditActions, Range,
                                                        std::int64_t) {}
void TextStorageDelegate::textStorageDidProcessEditing(TextStorage&, TextStorageEditActions, Range,
                                                       std::int64_t) {}

TextStorage::TextStorage(std::u16string string, const AttributeDictionary& attributes)
    : MutableAttributedString(std::move(string), attributes) {}

TextStorage::TextStorage(const AttributedString& string) : MutableAttributedString(string) {}

TextStorage::~TextStorage() {
    for (const auto& observer : observers_)
        observer->setTextStorage(nullptr);
}

void TextStorage::beginEditing() { ++editingDepth_; }

void TextStorage::endEditing() {
    if (editingDepth_ == 0)
        return; // an unmatched endEditing changes nothing
    --editingDepth_;
    if (editingDepth_ == 0 && !isProcessing_ && editedMask_ != TextStorageEditActions::none)
        processEditing();
}

namespace {

// Where a position of the text before an edit of old (replaced by newLength units) lies after
// it; positions inside the replaced units go to the end of the new ones when atEnd, else to
// their start.
std::int64_t positionAfterEdit(std::int64_t position, Range old, std::int64_t newLength,
                               bool atEnd) {
    if (position <= old.location)
        return position;
    if (position >= old.max())
        return position + newLength - old.length;
    return atEnd ? old.location + newLength : old.location;
}

} // namespace

void TextStorage::edited(TextStorageEditActions actions, Range range, std::int64_t changeInLength) {
    const std::int64_t newLength = range.length + changeInLength;
    const Range changed(range.location, newLength);
    if (editedMask_ == TextStorageEditActions::none) {
        editedRange_ = changed;
    } else {
        // Carry the range edited so far through this edit, then cover both.
        const std::int64_t start =
            positionAfterEdit(editedRange_.location, range, newLength, false);
        const std::int64_t end = positionAfterEdit(editedRange_.max(), range, newLength, true);
        editedRange_ = unionRange(Range(start, end - start), changed);
    }
    editedMask_ |= actions;
    changeInLength_ += changeInLength;
    if (editingDepth_ == 0 && !isProcessing_)
        processEditing();
}

void TextStorage::processEditing() {
    isProcessing_ = true;
    if (auto delegate = delegate_.lock()) {
        delegate->textStorageWillProcessEditing(*this, editedMask_, editedRange_, changeInLength_);
        delegate->textStorageDidProcessEditing(*this, editedMask_, editedRange_, changeInLength_);
    }
    NotificationCenter::defaultCenter().post(didProcessEditingNotification, this);

    // The record as it stands now, with whatever the delegate and observers added to it.
    const TextStorageEditActions mask = editedMask_;
    const Range range = editedRange_;
    const std::int64_t delta = changeInLength_;
    const Range invalidated = paragraphRangeFor(range);
    // An observer may be removed while the others are told: walk a copy that keeps each alive
    // and skip the ones gone meanwhile.
    const std::vector<std::shared_ptr<TextStorageObserver>> observers = observers_;
    for (const auto& observer : observers)
        if (std::find(observers_.begin(), observers_.end(), observer) != observers_.end())
            observer->processEditing(*this, mask, range, delta, invalidated);

    editedMask_ = TextStorageEditActions::none;
    editedRange_ = Range();
    changeInLength_ = 0;
    isProcessing_ = false;
}

void TextStorage::attach(std::shared_ptr<TextStorageObserver> observer,
                         std::shared_ptr<LayoutManager> manager) {
    if (std::find(observers_.begin(), observers_.end(), observer) != observers_.end())
        return;
    TextStorageObserver* raw = observer.get();
    observers_.push_back(std::move(observer));
    if (manager)
        managers_.push_back(std::move(manager));
    raw->setTextStorage(this);
}

void TextStorage::removeObserver(const TextStorageObserver* observer) {
    auto it = std::find_if(observers_.begin(), observers_.end(),
                           [&](const auto& o) { return o.get() == observer; });
    if (it == observers_.end())
        return;
    // Keep it alive until it has heard that it has no storage any more.
    const std::shared_ptr<TextStorageObserver> keep = *it;
    observers_.erase(it);
    // The manager pointer is the same object seen as a LayoutManager: match by owner.
    std::erase_if(managers_, [&](const std::shared_ptr<LayoutManager>& m) {
        return !m.owner_before(keep) && !keep.owner_before(m);
    });
    keep->setTextStorage(nullptr);
}

} // namespace platform
