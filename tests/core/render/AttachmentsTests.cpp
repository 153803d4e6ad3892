/*
 * Tests how pictures, checkboxes and placeholder symbols are sized, placed and painted in a line
 * of text, and what the Markdown renderer puts in for a picture reference. The first tests build
 * attachment cells by hand and check their metrics, or paint them on small surfaces and read
 * single pixels back. The later ones render Markdown, some with a loader of their own that notes
 * its requests, and look up the cell at a character index: a picture cell where loading succeeded,
 * a symbol cell where it failed or the pixel budget was spent. Loader, scale and budget have to be
 * set before rendering, which is when pictures are requested.
 */
#include "RenderTestSupport.hpp"

#include "core/render/Attachments.hpp"
#include "platform/graphics/Image.hpp"
#include "platform/text/TextAttachment.hpp"
#include "platform/text/TextContainer.hpp"
#include "support/Fixtures.hpp"
#include "support/TemporaryDirectory.hpp"

#include <cairo.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace quillmere {
namespace {

using namespace quillmere::testing;
using platform::Point;
using platform::Rect;
using platform::Size;

// A picture of the given size in pixels (one pixel is one point), written to a file of its own
// and read back like any picture; nothing when it cannot be read.
std::optional<platform::Image> pictureOfSize(int width, int height) {
    const testsupport::TemporaryDirectory directory;
    const auto path = directory.file("picture.png");
    // Nothing is painted on the surface, so the picture is fully transparent; the tests that use
    // it look at sizes and identity, not at colours.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_surface_write_to_png(surface, path.c_str());
    cairo_surface_destroy(surface);
    return platform::Image::fromFile(path.string()); // read at once: the file may go
}

TEST(ImageAttachmentCell, FitsPicturesToTheLine) {
    struct Case {
        int width, height;
        double maxWidth;
        Size fitted;
    };
    // A picture is shrunk to the line but never enlarged, and the line counts as at least 40
    // points wide. So 100 × 100 on a line of 20 becomes 40 × 40, while 30 × 10 on a line of 5
    // keeps its size, being below 40 already. The height follows in proportion and is rounded: 101
    // × 200/333 = 60.7 gives 61.
    const Case cases[] = {
        {1200, 600, 700, {700, 350}}, {300, 200, 700, {300, 200}}, {100, 100, 20, {40, 40}},
        {333, 101, 200, {200, 61}},   {30, 10, 5, {30, 10}},       {80, 80, 0, {40, 40}},
    };
    for (const auto& c : cases) {
        const auto picture = pictureOfSize(c.width, c.height);
        ASSERT_TRUE(picture) << c.width << "x" << c.height;
        ImageAttachmentCell cell(*picture);
        EXPECT_EQ(cell.fittedSize(c.maxWidth), c.fitted) << c.width << "x" << c.height;
        // The cell's own size stays the natural one, whatever width it was just fitted to.
        EXPECT_EQ(cell.cellSize(), Size(static_cast<double>(c.width), c.height));
    }
}

TEST(ImageAttachmentCell, FrameUsesRoomLeftOnTheLine) {
    const auto picture = pictureOfSize(1200, 600);
    ASSERT_TRUE(picture);
    ImageAttachmentCell cell(*picture);
    // The container is wider than the line passed below, 800 against 720, so a frame measured from
    // the container would come out at 775 and not at the expected 695.
    platform::TextContainer container(Size{800, 1000});
    auto frame = cell.cellFrame(&container, Rect(0, 0, 720, 20), Point{20, 15}, 0);
    EXPECT_EQ(frame, Rect(0, 0, 695, 348)); // 720 − 20 − 5 of padding; 600 × 695/1200 = 347.5
    EXPECT_EQ(cell.cellBaselineOffset(), Point{});
}

// Reads the colour of one pixel (premultiplied ARGB) of a drawn surface.
std::uint32_t pixel(cairo_surface_t* surface, int x, int y) {
    // Cairo may hold drawing back; without the flush the bytes read below could be stale.
    cairo_surface_flush(surface);
    auto* data = cairo_image_surface_get_data(surface);
    int stride = cairo_image_surface_get_stride(surface);
    // Rows are a stride apart, which may be more than the width times 4, and each pixel takes 4
    // bytes. Coordinates are not checked, so they must lie on the surface, which must be an ARGB32
    // image.
    return *reinterpret_cast<std::uint32_t*>(data + y * stride + x * 4);
}

TEST(CheckboxAttachmentCell, MetricsAndDrawing) {
    auto red = platform::Color::rgb(1, 0, 0);
    auto blue = platform::Color::rgb(0, 0, 1);
    CheckboxAttachmentCell ticked(true, 14, red, blue);
    EXPECT_EQ(ticked.cellSize(), Size(14, 14));
    EXPECT_EQ(ticked.cellBaselineOffset(), Point(0, -2));
    // The offset is a whole number of points that grows with the box: 1 for a size of 10, 2 for 14
    // and 4 for 25.
    EXPECT_EQ(CheckboxAttachmentCell(false, 10, red, blue).cellBaselineOffset(), Point(0, -1));
    EXPECT_EQ(CheckboxAttachmentCell(false, 25, red, blue).cellBaselineOffset(), Point(0, -4));

    // Answers a surface that the caller must destroy. It starts out fully transparent and has one
    // pixel a point, so a pixel of 0 means that the cell painted nothing there.
    auto draw = [](const CheckboxAttachmentCell& cell) {
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 14, 14);
        cairo_t* cr = cairo_create(surface);
        cell.draw(cr, Rect(0, 0, 14, 14), platform::Appearance::light());
        cairo_destroy(cr);
        return surface;
    };
    cairo_surface_t* filled = draw(ticked);
    EXPECT_EQ(pixel(filled, 3, 11), 0xFFFF0000u);          // the accent fill
    // Colours are premultiplied, so all three channels can be at 255 only where the alpha is too:
    // masking the alpha off loses nothing.
    EXPECT_EQ(pixel(filled, 6, 9) & 0xFFFFFFu, 0xFFFFFFu); // the white tick passes here
    EXPECT_EQ(pixel(filled, 0, 0), 0u);                    // the rounded corner stays clear
    cairo_surface_destroy(filled);

    cairo_surface_t* open = draw(CheckboxAttachmentCell(false, 14, red, blue));
    EXPECT_EQ(pixel(open, 7, 7), 0u);                              // nothing inside
    // In premultiplied pure blue the blue byte equals the alpha, however thinly the edge covers
    // the pixel: half covered would be 0x80000080. A pixel left clear passes as well, with 0 on
    // both sides, hence the check for a nonzero value that follows.
    EXPECT_EQ(pixel(open, 7, 1) & 0xFFu, pixel(open, 7, 1) >> 24); // the outline is blue
    EXPECT_NE(pixel(open, 7, 1), 0u);
    cairo_surface_destroy(open);
}

TEST(SymbolAttachmentCell, PlaceholderSymbol) {
    SymbolAttachmentCell photo("photo", platform::Color::rgb(0, 1, 0), 13.5);
    ASSERT_TRUE(photo.symbol);
    EXPECT_GT(photo.cellSize().width, 0);
    EXPECT_EQ(photo.cellBaselineOffset(), Point(0, -2));
    SymbolAttachmentCell larger("photo", platform::Color::rgb(0, 1, 0), 27);
    // The width scales with the point size without rounding: 27 is twice 13.5, and so the symbol
    // is twice as wide.
    EXPECT_DOUBLE_EQ(larger.cellSize().width, 2 * photo.cellSize().width);

    // A name without a symbol leaves the cell empty: it takes no room, and drawing it has to be
    // harmless and leave the surface clear.
    SymbolAttachmentCell unknown("no.such.symbol", platform::Color::rgb(0, 1, 0), 13.5);
    EXPECT_FALSE(unknown.symbol);
    EXPECT_EQ(unknown.cellSize(), Size());
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 4, 4);
    cairo_t* cr = cairo_create(surface);
    unknown.draw(cr, Rect(0, 0, 4, 4), platform::Appearance::light());
    cairo_destroy(cr);
    EXPECT_EQ(pixel(surface, 1, 1), 0u);
    cairo_surface_destroy(surface);
}

// The attachment's cell at a character, or null where the character has no attachment or a null
// one. Callers can therefore walk over every character of a text and cast the result, since a cast
// of null is null again.
std::shared_ptr<platform::TextAttachmentCell> cellAt(const RenderedMarkdown& rendered,
                                                     std::int64_t index) {
    auto value = rendered.attributedString->attribute(platform::AttributeName::attachment, index);
    auto attachment = value.get<std::shared_ptr<platform::TextAttachment>>();
    return attachment && *attachment ? (*attachment)->attachmentCell() : nullptr;
}

TEST(RenderPassImages, PlaceholdersAndLabels) {
    struct Case {
        const char* markdown;
        const char* text;
        std::optional<std::string> labelLink;
    };
    // The label is the alternative text or, when that is blank, the last part of the picture's
    // path; with neither, the symbol stands alone without even a space. The label links to the
    // picture's address, resolved against the document's, unless a link encloses the picture: that
    // one wins, as in the last case.
    const Case cases[] = {
        {"![Diagram](missing.png)", "\xEF\xBF\xBC Diagram", "file:///docs/missing.png"},
        {"![](pics/cat.png)", "\xEF\xBF\xBC cat.png", "file:///docs/pics/cat.png"},
        {"![]()", "\xEF\xBF\xBC", std::nullopt},
        {"![  ](dir/)", "\xEF\xBF\xBC dir", "file:///docs/dir/"},
        {"![web](https://example.com/a.png)", "\xEF\xBF\xBC web", "https://example.com/a.png"},
        {"![anchor](#top)", "\xEF\xBF\xBC anchor", "x-quillmere-anchor://heading#top"},
        {"[![alt](missing.png)](https://example.com)", "\xEF\xBF\xBC alt", "https://example.com"},
    };
    auto base = platform::URL::fileURL("/docs/doc.md");
    for (const auto& c : cases) {
        auto rendered = renderMarkdown(c.markdown, base);
        EXPECT_EQ(u8(rendered.attributedString->string()), c.text) << c.markdown;
        EXPECT_TRUE(std::dynamic_pointer_cast<SymbolAttachmentCell>(cellAt(rendered, 0)))
            << c.markdown;
        EXPECT_FALSE(linkAt(rendered, 0)) << c.markdown; // the symbol never links
        EXPECT_FALSE(fontAt(rendered, 0)) << c.markdown;
        // The symbol is character 0 and a space is character 1, so a label starts at 2. The
        // reference with neither text nor address has only the symbol and skips these checks.
        if (rendered.attributedString->length() > 2) {
            auto link = linkAt(rendered, 2);
            EXPECT_EQ(link ? std::optional<std::string>(link->string()) : std::nullopt, c.labelLink)
                << c.markdown;
            EXPECT_EQ(colorAt(rendered, 2), Theme::standard().secondaryText);
            const auto font = fontAt(rendered, 2);
            ASSERT_TRUE(font) << c.markdown;
            EXPECT_NE(font->symbolicTraits() & platform::FontTrait::italic, 0u);
        }
    }
}

TEST(RenderPassImages, LoadedPictureCarriesEnclosingLink) {
    std::vector<std::string> asked;
    MarkdownRenderer renderer(Theme::standard(), platform::URL::fileURL("/docs/doc.md"));
    const auto picture = pictureOfSize(30, 20);
    ASSERT_TRUE(picture);
    renderer.imageLoader =
        [&](const platform::URL& url,
            const platform::Image::DecodeLimit&) -> std::optional<platform::Image> {
        // Requests are noted in the order they come, with addresses already resolved against the
        // document.
        asked.push_back(url.string());
        return picture;
    };
    auto rendered = renderer.render(u16("[![alt](p.png)](https://example.com) ![b](q.png)"));
    // A loaded picture gets no label: the text is two attachment characters with the space of the
    // source between them, at indexes 0 and 2.
    EXPECT_EQ(u8(rendered.attributedString->string()), "\xEF\xBF\xBC \xEF\xBF\xBC");
    EXPECT_EQ(asked, (std::vector<std::string>{"file:///docs/p.png", "file:///docs/q.png"}));
    auto cell = std::dynamic_pointer_cast<ImageAttachmentCell>(cellAt(rendered, 0));
    ASSERT_TRUE(cell);
    EXPECT_TRUE(cell->picture.isIdenticalTo(*picture));
    const auto link = linkAt(rendered, 0);
    ASSERT_TRUE(link);
    EXPECT_EQ(link->string(), "https://example.com");
    // Without an enclosing link a loaded picture links nowhere, unlike a placeholder's label,
    // which leads to the picture's own address.
    EXPECT_FALSE(linkAt(rendered, 2));
    EXPECT_FALSE(fontAt(rendered, 2)); // a picture carries only its attachment
}

// The image loader is asked once per URL, however many references and however written; every
// reference shows the same decoded picture.
TEST(RenderPassImages, EachPictureIsLoadedOncePerRendering) {
    std::vector<std::string> asked;
    std::vector<platform::Image::DecodeLimit> limits;
    MarkdownRenderer renderer(Theme::standard(), platform::URL::fileURL("/docs/doc.md"));
    renderer.pictureScale = 2;
    const auto picture = pictureOfSize(30, 20);
    ASSERT_TRUE(picture);
    renderer.imageLoader =
        [&](const platform::URL& url,
            const platform::Image::DecodeLimit& limit) -> std::optional<platform::Image> {
        asked.push_back(url.string());
        limits.push_back(limit);
        // Only one name succeeds, so the same rendering covers repeated references to a picture
        // that loads and to one that does not.
        return url.string().ends_with("/p.png") ? picture : std::nullopt;
    };
    auto rendered = renderer.render(u16("![a](p.png) ![b](p.png) ![c](./p.png)\n\n"
                                        "- ![d](/docs/p.png)\n\n> [![e](p.png)](#top)\n\n"
                                        "![m](missing.png) ![n](missing.png)"));
    // The three spellings of the first picture resolve to one URL. A failure is remembered too:
    // the missing picture is referred to twice but asked for once.
    EXPECT_EQ(asked, (std::vector<std::string>{"file:///docs/p.png", "file:///docs/missing.png"}));
    ASSERT_FALSE(limits.empty());
    EXPECT_EQ(limits[0].maxWidth, Theme::standard().contentWidth); // no line is wider
    EXPECT_EQ(limits[0].scale, 2);
    EXPECT_EQ(limits[0].maxPixels, MarkdownRenderer::defaultPictureBudget);
    // What a loaded picture holds is taken off before the next request: the first one had 30 × 20
    // = 600 pixels, so the second request is offered 600 fewer.
    EXPECT_EQ(limits[1].maxPixels, MarkdownRenderer::defaultPictureBudget - 30 * 20);

    int pictures = 0, placeholders = 0;
    const auto& text = rendered.attributedString->string();
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto cell = cellAt(rendered, std::int64_t(i));
        if (auto image = std::dynamic_pointer_cast<ImageAttachmentCell>(cell)) {
            EXPECT_TRUE(image->picture.isIdenticalTo(*picture)) << i;
            ++pictures;
        }
        // Characters without an attachment give a null cell and count as neither kind.
        placeholders += std::dynamic_pointer_cast<SymbolAttachmentCell>(cell) != nullptr;
    }
    EXPECT_EQ(pictures, 5);
    EXPECT_EQ(placeholders, 2);
}

// Local pictures are loaded once per file, not once per spelling of its URL: a query, a link to
// the file or another path to it are the same picture. Another file is another picture, and a
// missing one is asked for by its URL.
TEST(RenderPassImages, EachPictureFileIsLoadedOnce) {
    const testsupport::TemporaryDirectory directory;
    const auto picture = pictureOfSize(30, 20);
    ASSERT_TRUE(picture);
    // The files must really exist: different spellings can be known as one picture only by the
    // file they lead to.
    for (const char* name : {"p.png", "q.png"}) {
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 30, 20);
        cairo_surface_write_to_png(surface, directory.file(name).c_str());
        cairo_surface_destroy(surface);
    }
    // The relative target is resolved from the link's own directory, so it leads to the first
    // picture written above.
    ASSERT_EQ(symlink("p.png", directory.file("link.png").c_str()), 0);
    std::vector<std::string> asked;
    MarkdownRenderer renderer(Theme::standard(),
                              platform::URL::fileURL(directory.file("doc.md").string()));
    renderer.imageLoader =
        [&](const platform::URL& url,
            const platform::Image::DecodeLimit&) -> std::optional<platform::Image> {
        asked.push_back(platform::lastPathComponent(*url.filePath()));
        // Even the missing file gets a picture here. Its two requests therefore do not come from a
        // failed load, but from two URLs that differ in their query with no file to tie them
        // together.
        return picture;
    };
    std::string markdown;
    for (int i = 1; i <= 100; ++i) {
        markdown += "![](p.png?" + std::to_string(i) + ") ";
    }
    markdown += "![](link.png) ![](" + directory.file("p.png").string() +
                ") ![](q.png) ![](gone.png?1) ![](gone.png?2)";
    renderer.render(u16(markdown));
    // The first entry answers 102 references: the hundred queries, the symbolic link and the
    // absolute path.
    EXPECT_EQ(asked, (std::vector<std::string>{"p.png", "q.png", "gone.png", "gone.png"}));
}

// The peak resident memory of the process so far, in bytes.
double peakMemory() {
    // Linux reports this peak in units of 1024 bytes. It never falls, so the difference of two
    // readings tells how far the work between them pushed it up.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) * 1024;
}

// Five references to a file of 17 KB that declares a picture of 12000 × 12000 pixels (576 MB
// decoded whole): the default loader decodes it once, no wider than the reading column.
TEST(RenderPassImages, HugePictureIsDecodedOnceAtTheColumnWidth) {
    MarkdownRenderer renderer(Theme::standard(),
                              platform::URL::fileURL(std::string(QM_TEST_DATA_DIR) + "/doc.md"));
    const double before = peakMemory();
    auto rendered = renderer.render(u16("![a](images/huge.png) ![b](images/huge.png)\n\n"
                                        "![c](images/huge.png) ![d](images/huge.png) "
                                        "![e](images/huge.png)"));
    // The bound is 72 MB: ample for a picture of 720 × 720 × 4 bytes and the rendering around it,
    // yet far below a single whole decoding.
    EXPECT_LT(peakMemory() - before, 576e6 / 8); // one picture of 2 MB, not five of 576 MB
    std::optional<platform::Image> first;
    int pictures = 0;
    for (std::int64_t i = 0; i < rendered.attributedString->length(); ++i) {
        auto cell = std::dynamic_pointer_cast<ImageAttachmentCell>(cellAt(rendered, i));
        if (!cell) {
            continue;
        }
        ++pictures;
        // The size used for layout stays that of the declared picture, while the pixels held are
        // only those of the reduced decoding.
        EXPECT_EQ(cell->picture.size(), Size(12000, 12000)); // laid out as always
        EXPECT_EQ(cell->picture.pixelSize(), Size(720, 720));
        if (!first) {
            first = cell->picture;
        }
        EXPECT_TRUE(cell->picture.isIdenticalTo(*first));
    }
    EXPECT_EQ(pictures, 5);
}

// Past the rendering's budget of pixels, pictures show as placeholders with their labels;
// a picture already shown stays a picture wherever it is referred to again.
TEST(RenderPassImages, PicturesBeyondTheBudgetBecomePlaceholders) {
    struct Case {
        double budget;
        const char* text;
    };
    // Each picture holds 30 × 20 = 600 pixels.
    const Case cases[] = {
        {1800, "\xEF\xBF\xBC \xEF\xBF\xBC \xEF\xBF\xBC \xEF\xBF\xBC"},
        {1799, "\xEF\xBF\xBC \xEF\xBF\xBC \xEF\xBF\xBC z \xEF\xBF\xBC"},
        {600, "\xEF\xBF\xBC \xEF\xBF\xBC y \xEF\xBF\xBC z \xEF\xBF\xBC"},
        {0, "\xEF\xBF\xBC x \xEF\xBF\xBC y \xEF\xBF\xBC z \xEF\xBF\xBC x"},
    };
    // With 1799, two pictures leave 599 pixels, one too few for the third. The repeated first
    // picture costs nothing more, so it shows again even with the budget used up, as at 600. With
    // 0 it was never shown, and its second reference is a placeholder as well.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.budget);
        MarkdownRenderer renderer(Theme::standard(), platform::URL::fileURL("/docs/doc.md"));
        renderer.pictureBudget = c.budget;
        const auto picture = pictureOfSize(30, 20);
        ASSERT_TRUE(picture);
        renderer.imageLoader = [&](const platform::URL&, const platform::Image::DecodeLimit&) {
            // Not held to the limit: the rendering counts what it is given.
            return picture;
        };
        auto rendered = renderer.render(u16("![x](x.png) ![y](y.png) ![z](z.png) ![x](x.png)"));
        EXPECT_EQ(u8(rendered.attributedString->string()), c.text);
    }

    // The default loader is told what is left and decodes nothing beyond it.
    MarkdownRenderer renderer(Theme::standard(),
                              platform::URL::fileURL(std::string(QM_TEST_DATA_DIR) + "/doc.md"));
    // The small picture takes 24 × 16 = 384 pixels and leaves 518399, one fewer than the 720 × 720
    // = 518400 that the huge one needs even when reduced.
    renderer.pictureBudget = 24 * 16 + 720 * 720 - 1;
    auto rendered = renderer.render(
        u16("![a](images/picture.png) ![b](images/huge.png) ![c](images/picture.png)"));
    EXPECT_EQ(u8(rendered.attributedString->string()), "\xEF\xBF\xBC \xEF\xBF\xBC b \xEF\xBF\xBC");
    EXPECT_TRUE(std::dynamic_pointer_cast<SymbolAttachmentCell>(cellAt(rendered, 2)));
    // Index 6 is the repeated small picture: the placeholder is at 2, its label at 4, with spaces
    // between.
    EXPECT_TRUE(std::dynamic_pointer_cast<ImageAttachmentCell>(cellAt(rendered, 6)));
}

TEST(RenderPassImages, PlaceholderSymbolFollowsTheFontSize) {
    auto body = renderMarkdown("![a](x.png)");
    auto heading = renderMarkdown("# ![a](x.png)");
    auto bodyCell = std::dynamic_pointer_cast<SymbolAttachmentCell>(cellAt(body, 0));
    auto headingCell = std::dynamic_pointer_cast<SymbolAttachmentCell>(cellAt(heading, 0));
    ASSERT_TRUE(bodyCell && headingCell);
    // The ratio is that of the two font sizes, 26.1 for the heading and 13.5 for the body.
    EXPECT_NEAR(headingCell->cellSize().width / bodyCell->cellSize().width, 26.1 / 13.5, 1e-9);
}

TEST(MarkdownRendererImageLoader, ReadsLocalFilesOnly) {
    std::string picture = testsupport::fixturePath("images/picture.png");
    EXPECT_TRUE(MarkdownRenderer::loadFileImage(platform::URL::fileURL(picture)));
    // Refused are remote addresses, inline data, the reader's own anchor scheme, a relative
    // address with nothing to resolve it against, and a local file that does not exist.
    for (const char* url : {"https://example.com/picture.png", "http://127.0.0.1:1/x.png",
                            "data:image/png;base64,iVBORw0KGgo=", "x-quillmere-anchor://heading#a",
                            "picture.png", "file:///no/such/file.png"}) {
        auto parsed = platform::URL::make(url);
        // Each address has to parse, so that the refusal below is the loader's and not the
        // parser's.
        ASSERT_TRUE(parsed) << url;
        EXPECT_FALSE(MarkdownRenderer::loadFileImage(*parsed)) << url;
    }
    // A local file that exists but holds no picture gives nothing, just like a missing one.
    std::string text = testsupport::fixturePath("images/not-an-image.txt");
    EXPECT_FALSE(MarkdownRenderer::loadFileImage(platform::URL::fileURL(text)));
}

} // namespace
} // namespace quillmere
