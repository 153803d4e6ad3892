#include "platform/graphics/Drawing.hpp"
#include "platform/views/ScrollView.hpp"

#include "ViewTestSupport.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

using namespace viewtest;

namespace {

// A tall document of 20-point stripes that draws only the stripes in the dirty rectangle.
class Stripes : public View {
public:
    using View::View;
    int stripesDrawn = 0;
    void draw(const Rect& dirty, cairo_t* cr) override {
        const Appearance appearance = effectiveAppearance();
        const bool dark = appearance.isDark();
        const Color even = dark ? Color::rgb(0.12, 0.12, 0.14) : Color::rgb(1, 1, 1);
        const Color odd = dark ? Color::rgb(0.2, 0.22, 0.3) : Color::rgb(0.85, 0.9, 1);
        const long first = long(std::floor(dirty.minY() / 20));
        const long last = long(std::ceil(dirty.maxY() / 20));
        for (long i = first; i < last; ++i) {
            fillRect(cr, Rect(dirty.x(), double(i) * 20, dirty.width(), 20), i % 2 ? odd : even,
                     appearance);
            ++stripesDrawn;
        }
    }
};

class TempDir {
public:
    TempDir() {
        char path[] = "/tmp/quillmere-views-XXXXXX";
        if (mkdtemp(path))
            path_ = path;
    }
    ~TempDir() {
        // QM_KEEP_PICTURES keeps the pictures for a look by eye.
        if (!path_.empty() && !std::getenv("QM_KEEP_PICTURES"))
            std::filesystem::remove_all(path_);
        else if (!path_.empty())
            std::printf("pictures kept in %s\n", path_.c_str());
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

class ViewDrawingTest : public ManualClockTest {
protected:
    // A window with a scroll view over a striped document, scrolled a little, with both
    // scrollers; overlay scrollers are flashed (the pointer over the vertical one) so they show.
    std::shared_ptr<Window> build(ScrollerStyle style, const Appearance& appearance) {
        auto window = makeWindow(300, 200);
        window->setAppearance(appearance);
        auto scrollView = std::make_shared<ScrollView>(Rect(10, 10, 280, 180));
        scrollView->setScrollerStyle(style);
        scrollView->setBorderType(BorderType::lineBorder);
        scrollView->setHasVerticalScroller(true);
        scrollView->setHasHorizontalScroller(true);
        document = std::make_shared<Stripes>(Rect(0, 0, 600, 4000));
        scrollView->setDocumentView(document);
        window->contentView()->addSubview(scrollView);
        scrollView->contentView()->scrollTo({100, 700});
        if (style == ScrollerStyle::overlay)
            window->sendEvent(Event::mouse(EventType::mouseMoved, {283, 60}, 0));
        this->scrollView = scrollView;
        return window;
    }
    std::shared_ptr<ScrollView> scrollView;
    std::shared_ptr<Stripes> document;
};

} // namespace

TEST_F(ViewDrawingTest, ScrollViewWithScrollersInLightAndDark) {
    TempDir directory;
    ASSERT_FALSE(directory.path().empty());
    struct Case {
        ScrollerStyle style;
        const Appearance* appearance;
        const char* file;
    };
    const std::vector<Case> cases = {
        {ScrollerStyle::legacy, &Appearance::light(), "legacy-light.png"},
        {ScrollerStyle::legacy, &Appearance::dark(), "legacy-dark.png"},
        {ScrollerStyle::overlay, &Appearance::light(), "overlay-light.png"},
        {ScrollerStyle::overlay, &Appearance::dark(), "overlay-dark.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        auto window = build(c.style, *c.appearance);
        Canvas canvas(300, 200);
        const Rect drawn = window->displayIfNeeded(canvas.cr.get());
        EXPECT_EQ(drawn, Rect(0, 0, 300, 200));
        const std::string file = directory.path() + "/" + c.file;
        ASSERT_EQ(cairo_surface_write_to_png(canvas.surface.get(), file.c_str()),
                  CAIRO_STATUS_SUCCESS);

        const bool dark = c.appearance->isDark();
        // Document y 700 is at window y 11 (inside the border): stripe 35 is odd, 36 even.
        EXPECT_NEAR(canvas.blue(50, 20), dark ? 77 : 255, 1);
        EXPECT_NEAR(canvas.red(50, 35), dark ? 31 : 255, 1);
        // Only the visible stripes were drawn (about 180 / 20 of them, not 4000 / 20).
        EXPECT_LE(document->stripesDrawn, 12);

        // The vertical knob sits at 700 / (4000 - visible height) of the track; it is
        // darker than the background in light and lighter in dark.
        const auto scroller = scrollView->verticalScroller();
        const Rect knob =
            scroller->convertRectToView(scroller->rectForPart(ScrollerPart::knob), nullptr);
        ASSERT_FALSE(knob.isEmpty());
        const int kx = int(knob.midX());
        const int ky = int(knob.midY());
        const int background = canvas.red(kx, int(knob.maxY()) + 20);
        if (dark)
            EXPECT_GT(canvas.red(kx, ky), background + 20);
        else
            EXPECT_LT(canvas.red(kx, ky), background - 20);
    }
}

TEST_F(ViewDrawingTest, AScrollStepRedrawsOnlyTheClipView) {
    auto window = build(ScrollerStyle::legacy, Appearance::light());
    Canvas canvas(300, 200);
    window->displayIfNeeded(canvas.cr.get());
    document->stripesDrawn = 0;
    window->sendEvent(Event::scrollWheel({100, 100}, 0, -3, false));
    const std::vector<Rect> damage = window->takeDamage();
    Rect all = Rect::null();
    for (const Rect& r : damage)
        all = all.unionWith(r);
    // The clip view and the scroller's knob, nothing outside the scroll view.
    EXPECT_TRUE(Rect(10, 10, 280, 180).contains(all));
    for (const Rect& r : damage)
        window->display(canvas.cr.get(), r);
    EXPECT_LE(document->stripesDrawn, 12);
}
