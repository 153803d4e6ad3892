/*
 * Moves a document's text between file bytes, the shared text storage and the printed page.
 * Reading takes one of two routes, readFromData() in one step or decoderForType() followed by
 * installDecodedData(), and both end in installText(). Saving encodes the storage in fileFormat_
 * and keeps the format that was really written; formatChangeForSaving() runs the same encoding
 * beforehand without keeping anything. Only the two-step route leaves a text copy for the window
 * to take.
 */
#include "app/MarkdownDocument.hpp"

#include "app/DocumentWindowController.hpp"
#include "core/document/TextFileCodec.hpp"
#include "core/preview/MarkdownPreviewView.hpp"
#include "core/render/MarkdownRenderer.hpp"
#include "platform/app/PrintOperation.hpp"
#include "platform/app/SavePanel.hpp"
#include "platform/foundation/MainThread.hpp"
#include "platform/foundation/UndoManager.hpp"

#include <unicode/ucnv.h>

namespace quillmere {

using platform::PrintInfo;

// A new document starts with empty text and will be saved as UTF-8 unless a file read later brings
// another format.
MarkdownDocument::MarkdownDocument()
    : textStorage_(std::make_shared<platform::TextStorage>()), fileFormat_(TextFileFormat::utf8()) {
}

void MarkdownDocument::makeWindowControllers() {
    platform::checkMainThread();
    addWindowController(DocumentWindowController::make(*this));
}

bool MarkdownDocument::readFromData(std::string_view data, const std::string&) {
    TextFileCodec::Decoded decoded = TextFileCodec::decode(data);
    installText(std::move(decoded.text), decoded.format);
    return true;
}

namespace {

// What the worker that reads a file hands over: the decoded text, and the editor's copy of it,
// which would otherwise be made on the main thread when the window opens.
struct DecodedText {
    TextFileCodec::Decoded decoded;
    // Built from decoded.text, so the two must describe the same text when they are installed.
    ChunkedTextCopy copy;
};

} // namespace

platform::Document::Decoder MarkdownDocument::decoderForType(const std::string&) const {
    // The lambda captures nothing, not even the document, so it can run on a worker without
    // touching main-thread state.
    return [](std::string bytes) {
        DecodedText text{TextFileCodec::decode(bytes), ChunkedTextCopy()};
        // The copy must be made before text is moved into the result on the next line.
        text.copy.assign(std::u16string_view(text.decoded.text));
        return DecodedData(std::move(text));
    };
}

bool MarkdownDocument::installDecodedData(DecodedData decoded, const std::string&) {
    // The pointer form of any_cast gives null for a foreign or empty value instead of throwing, so
    // a mismatch returns false with the document unchanged.
    auto* text = std::any_cast<DecodedText>(&decoded);
    if (!text)
        return false;
    installText(std::move(text->decoded.text), std::move(text->decoded.format));
    // Must come after installText(), which clears textCopy_; set earlier, the worker's copy would
    // be lost.
    textCopy_ = std::move(text->copy);
    return true;
}

void MarkdownDocument::installText(std::u16string text, TextFileFormat format) {
    platform::requireMainThread();
    // A copy left from an earlier read no longer matches the text about to be installed, so it is
    // dropped first.
    textCopy_.reset();
    fileFormat_ = std::move(format);
    // The disable and enable calls must stay paired around the edit: without the first, loading a
    // file would be an undoable change, and without the second, later typing would not be
    // recorded.
    undoManager()->disableUndoRegistration();
    textStorage_->beginEditing();
    textStorage_->setString(std::move(text));
    textStorage_->endEditing();
    undoManager()->enableUndoRegistration();
}

std::string MarkdownDocument::dataOfType(const std::string&) {
    platform::checkMainThread();
    TextFileCodec::Encoded encoded = TextFileCodec::encode(textStorage_->string(), fileFormat_);
    // The codec may have had to choose another format. If a Latin-1 file has gained a euro sign,
    // which Latin-1 lacks, the bytes are UTF-8 and the document stays UTF-8 even if the sign is
    // deleted later.
    fileFormat_ = encoded.format;
    // A member of a local object is not moved automatically on return, so without the explicit
    // move the whole file's bytes would be copied.
    return std::move(encoded.data);
}

namespace {

// An encoding as a person knows it: "Unicode (UTF-8)", "Western (ISO Latin-1)", "windows-1252".
std::string encodingDisplayName(const platform::StringEncoding& encoding) {
    using platform::StringEncoding;
    if (encoding == StringEncoding::utf8())
        return "Unicode (UTF-8)";
    if (encoding == StringEncoding::utf16LittleEndian())
        return "Unicode (UTF-16 little-endian)";
    if (encoding == StringEncoding::utf16BigEndian())
        return "Unicode (UTF-16 big-endian)";
    if (encoding == StringEncoding::isoLatin1())
        return "Western (ISO Latin-1)";
    UErrorCode status = U_ZERO_ERROR;
    // The standards are tried in order and the first that has a name for the encoding decides.
    for (const char* standard : {"MIME", "IANA", "WINDOWS"})
        if (const char* name = ucnv_getStandardName(encoding.name().c_str(), standard, &status);
            name && U_SUCCESS(status))
            return name;
    // With no standard name to be had, the encoding's own name is shown, so the user still sees
    // something.
    return encoding.name();
}

} // namespace

std::optional<platform::Document::FormatChange> MarkdownDocument::formatChangeForSaving() {
    platform::checkMainThread();
    // UTF-8 holds every text (an unpaired surrogate is written as U+FFFD, still UTF-8): no need
    // to encode the whole text to know.
    if (fileFormat_.encoding == platform::StringEncoding::utf8())
        return std::nullopt;
    // A trial run: the bytes are thrown away and fileFormat_ stays as it is, so asking does not
    // commit the document to the change. The cost is one full encoding of the text.
    TextFileFormat written = TextFileCodec::encode(textStorage_->string(), fileFormat_).format;
    if (written == fileFormat_)
        return std::nullopt;
    return FormatChange{encodingDisplayName(fileFormat_.encoding),
                        encodingDisplayName(written.encoding)};
}

bool MarkdownDocument::prepareSavePanel(platform::SavePanel& panel) {
    platform::checkMainThread();
    // Set before the base class prepares the panel; its result is passed on unchanged.
    panel.isExtensionHidden = false;
    return Document::prepareSavePanel(panel);
}

std::shared_ptr<platform::PrintOperation>
MarkdownDocument::printOperationWithSettings(const PrintInfo::Dictionary& settings) {
    platform::checkMainThread();
    PrintInfo info(printInfo().dictionary());
    // Settings of this print job win over the document's own values for the same key.
    for (const auto& [key, value] : settings)
        info.dictionary()[key] = value;
    // The text is fitted to the page width and cut into pages downwards, placed at the top left
    // of the printable area, whatever the settings asked for.
    info.setHorizontalPagination(PrintInfo::PaginationMode::fit);
    info.setVerticalPagination(PrintInfo::PaginationMode::automatic);
    info.setHorizontallyCentered(false);
    info.setVerticallyCentered(false);

    Theme theme = Theme::standard();
    // Changes only this local theme, so the size on screen is not affected.
    theme.bodySize = printBodySize;
    MarkdownRenderer renderer(theme, fileURL());
    // Measured after the settings are merged, since they may change paper or margins, and before
    // info is moved into the operation. Paper 612 points wide with side margins of 72 leaves 468.
    double width = info.paperSize().width - info.leftMargin() - info.rightMargin();
    // Renders what is in the storage now, including edits that have not been saved.
    RenderedMarkdown rendered = renderer.render(textStorage_->string());
    std::shared_ptr<platform::View> view = MarkdownPreviewView::makePrintView(rendered, width);

    auto operation = platform::PrintOperation::printOperationWithView(view, std::move(info));
    operation->setJobTitle(displayName());
    return operation;
}

} // namespace quillmere
