#pragma once

#include "platform/text/MutableAttributedString.hpp"
#include "platform/text/TextStorageObserver.hpp"

#include <concepts>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace platform {

class LayoutManager; // platform/text/LayoutManager.hpp; derives from TextStorageObserver
class TextStorage;

// Hears a text storage process its edits. Both calls come on the thread that edits the storage.
// In didProcessEditing the delegate may change attributes (not characters); those changes join
// the edits being processed and reach the layout managers with them.
class TextStorageDelegate {
public:
    virtual void textStorageWillProcessEditing(TextStorage& storage,
                                               TextStorageEditActions editedMask, Range editedRange,
                                               std::int64_t changeInLength);
    virtual void textStorageDidProcessEditing(TextStorage& storage,
                                              TextStorageEditActions editedMask, Range editedRange,
                                              std::int64_t changeInLength);

protected:
    ~TextStorageDelegate() = default;
};

// A mutable attributed string that tells others when it changes. Every change records what
// changed (editedMask), where (editedRange, in the text after all edits so far) and by how much
// the length changed (changeInLength, summed). When the outermost endEditing is reached, or
// after a single change made outside beginEditing/endEditing, the storage processes the edits:
//   1. the delegate's textStorageWillProcessEditing,
//   2. the delegate's textStorageDidProcessEditing,
//   3. the notification didProcessEditingNotification, posted with the storage as object
//      through NotificationCenter::defaultCenter(),
//   4. every layout manager's processEditing, in the order they were added.
// editedMask, editedRange and changeInLength are readable during processing and reset after it.
// Changes made during processing by the delegate or a notification observer join the edits
// being processed (the layout managers hear them with the rest) instead of being processed
// again; a change a layout manager itself makes while it is told is not announced.
class TextStorage : public MutableAttributedString {
public:
    static constexpr std::string_view didProcessEditingNotification =
        "TextStorageDidProcessEditing";

    TextStorage() = default;
    explicit TextStorage(std::u16string string, const AttributeDictionary& attributes = {});
    explicit TextStorage(const AttributedString& string);
    ~TextStorage() override;
    TextStorage(const TextStorage&) = delete;
    TextStorage& operator=(const TextStorage&) = delete;

    void beginEditing() override;
    void endEditing() override;

    TextStorageEditActions editedMask() const { return editedMask_; }
    Range editedRange() const { return editedRange_; }
    std::int64_t changeInLength() const { return changeInLength_; }
    // Nesting depth of beginEditing.
    int editingDepth() const { return editingDepth_; }

    // The delegate is held weakly, as a reference back up to the object that uses the storage.
    std::shared_ptr<TextStorageDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<TextStorageDelegate> delegate) {
        delegate_ = std::move(delegate);
    }

    // The layout managers the storage owns, in the order they were added.
    const std::vector<std::shared_ptr<LayoutManager>>& layoutManagers() const { return managers_; }

    // Takes ownership of a layout manager (a second add of the same one changes nothing) and
    // tells it its storage. A template only so that this header needs no LayoutManager
    // definition: the caller, who made the manager, has it.
    template <class Manager>
    requires std::derived_from<Manager, TextStorageObserver>
    void addLayoutManager(std::shared_ptr<Manager> manager) {
        if (!manager)
            return;
        std::shared_ptr<TextStorageObserver> observer = manager;
        std::shared_ptr<LayoutManager> asManager = std::move(manager);
        attach(std::move(observer), std::move(asManager));
    }
    // Lets go of a layout manager and clears its storage; an unknown one changes nothing.
    template <class Manager> void removeLayoutManager(const std::shared_ptr<Manager>& manager) {
        const TextStorageObserver* observer = manager.get();
        removeObserver(observer);
    }

    // An owned observer that is not a layout manager (a tool or a test): told of edits exactly
    // as the layout managers are, in the same order of adding, but not listed among them.
    void addObserver(std::shared_ptr<TextStorageObserver> observer) {
        attach(std::move(observer), nullptr);
    }
    // Lets go of an observer or layout manager; an unknown one changes nothing.
    void removeObserver(const TextStorageObserver* observer);

protected:
    void edited(TextStorageEditActions actions, Range range, std::int64_t changeInLength) override;
    // Runs the four steps above and resets the edit record.
    virtual void processEditing();

private:
    void attach(std::shared_ptr<TextStorageObserver> observer,
                std::shared_ptr<LayoutManager> manager);

    TextStorageEditActions editedMask_ = TextStorageEditActions::none;
    Range editedRange_;               // post-edit offsets; meaningful when editedMask_ is not none
    std::int64_t changeInLength_ = 0; // sum of the length changes since the last processing
    int editingDepth_ = 0;            // beginEditing calls not yet ended
    bool isProcessing_ = false;       // inside processEditing: edits are recorded only
    std::weak_ptr<TextStorageDelegate> delegate_;
    std::vector<std::shared_ptr<TextStorageObserver>> observers_; // owned; told in this order
    std::vector<std::shared_ptr<LayoutManager>> managers_; // those observers that are managers
};

} // namespace platform
