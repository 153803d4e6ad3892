#pragma once

#include "core/document/TextFileFormat.hpp"
#include "core/editor/ChunkedTextCopy.hpp"
#include "platform/app/Document.hpp"
#include "platform/text/TextStorage.hpp"

#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace quillmere {

// One open Markdown file (or an untitled document). The whole text lives in one text storage
// that the editor edits in place; the format the file was read in is kept so that saving writes
// it back the same way. Reading and writing go through TextFileCodec, so neither ever fails;
// printing renders the text anew at a smaller body size.
//
// Unsaved-change state comes from the undo manager alone (the editor's typing registers undo
// steps with the document's manager): the document never counts changes itself, and reading a
// file turns undo registration off so that an opened or reverted document starts clean.
//
// Made with std::make_shared by the document controller. Main thread only, except that the
// decoder (decoderForType) runs on a worker when the file is read in the background.
class MarkdownDocument : public platform::Document {
public:
    // Body size of printed text, in points: smaller than on screen, as printed text usually is.
    static constexpr double printBodySize = 12;

    MarkdownDocument();

    // The document's text; the object is never replaced, only its contents.
    const std::shared_ptr<platform::TextStorage>& textStorage() const { return textStorage_; }
    // The form of the file as read, or as last written.
    const TextFileFormat& fileFormat() const { return fileFormat_; }

    bool autosavesInPlace() const override { return true; }
    // Exactly one window per document.
    void makeWindowControllers() override;
    // Decodes the bytes (whatever the type name) and installs them; always succeeds.
    bool readFromData(std::string_view data, const std::string& typeName) override;
    // The same in two halves: the codec's decoding, which any thread may run, then installing.
    Decoder decoderForType(const std::string& typeName) const override;
    bool installDecodedData(DecodedData decoded, const std::string& typeName) override;
    // The text in the stored format; a text the format cannot hold is written as UTF-8 without
    // a mark, which becomes the document's format from then on.
    std::string dataOfType(const std::string& typeName) override;
    // The encoding change a save would make: the text holds a character that the file's
    // encoding cannot store (the codec would write UTF-8 instead).
    std::optional<FormatChange> formatChangeForSaving() override;
    // Shows the file-name extension.
    bool prepareSavePanel(platform::SavePanel& panel) override;
    // The rendered document at body size 12, as wide as the paper less its side margins.
    std::shared_ptr<platform::PrintOperation>
    printOperationWithSettings(const platform::PrintInfo::Dictionary& settings) override;

    // Replaces the whole text in one edit, with undo registration off, and the format.
    void installText(std::u16string text, TextFileFormat format);
    // The editor's copy of the text as the worker that decoded the file made it, once: the
    // window made right after the reading takes it. Empty after any other install.
    std::optional<ChunkedTextCopy> takeTextCopy() { return std::exchange(textCopy_, std::nullopt); }

private:
    std::shared_ptr<platform::TextStorage> textStorage_;
    TextFileFormat fileFormat_;
    std::optional<ChunkedTextCopy> textCopy_;
};

} // namespace quillmere
