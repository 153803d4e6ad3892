#pragma once
// A reading view's text view on its own: the wide-table fixture displayed by a real reading view,
// whose text view then moves into a host view that records the scroll events the text view
// hands on (the document's scrolling), in a window of its own.

#include "core/layout/ColumnTextContainer.hpp"
#include "core/layout/FlexibleTextTable.hpp"
#include "core/preview/MarkdownPreviewView.hpp"
#include "core/preview/PreviewTextView.hpp"
#include "core/preview/TableScroller.hpp"
#include "core/views/ColumnScrollView.hpp"
#include "platform/foundation/Clock.hpp"
#include "platform/text/LayoutManager.hpp"
#include "platform/text/TextStorage.hpp"
#include "platform/views/Window.hpp"
#include "support/Fixtures.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace quillmere::previewtest {

using namespace platform;

class RecordingHost : public View {
public:
    using View::View;
    std::vector<Event> wheels; // what reached the document, in order
    void scrollWheel(const Event& event) override { wheels.push_back(event); }
};

struct Reading {
    RenderedMarkdown rendered;
    std::shared_ptr<MarkdownPreviewView> preview; // keeps the text system
    std::shared_ptr<Window> window;
    std::shared_ptr<RecordingHost> host;
    std::shared_ptr<PreviewTextView> view;

    LayoutManager* layoutManager() const { return view->layoutManager(); }
    ColumnTextContainer* column() const {
        return dynamic_cast<ColumnTextContainer*>(view->textContainer());
    }
    const RenderedTable& table(std::size_t i) const { return rendered.tables.at(i); }
    // A point of the view inside the first row of a table, x points from the view's left.
    Point overTable(std::size_t i, double x = 100) {
        const auto band = view->tableBand(table(i).range);
        EXPECT_TRUE(band.has_value());
        return band ? Point(x, band->minY() + 20) : Point();
    }
    void layOut() const { layoutManager()->ensureLayout(); }
};

inline RenderedMarkdown renderFixture(std::string_view name) {
    return MarkdownRenderer(Theme::standard(), std::nullopt)
        .render(testsupport::readFixtureText(name));
}

// The text view of a reading view `width` points wide showing the markdown, laid out to the
// end unless told otherwise.
inline Reading makeReading(RenderedMarkdown rendered, double width, bool layOut = true) {
    Reading r;
    r.rendered = std::move(rendered);
    r.preview = std::make_shared<MarkdownPreviewView>(Theme::standard());
    r.preview->setFrameSize(Size(width, 700));
    r.preview->display(r.rendered);
    r.view = std::dynamic_pointer_cast<PreviewTextView>(r.preview->textView());
    // Tall enough for every table of the fixtures, so that clicks anywhere on them land.
    r.window = std::make_shared<Window>(Rect(0, 0, width, 3000));
    r.host = std::make_shared<RecordingHost>(Rect(0, 0, width, 3000));
    r.window->setContentView(r.host);
    r.window->makeKeyAndOrderFront();
    r.host->addSubview(r.view); // out of the scroll view, at the host's origin
    r.view->setFrameOrigin(Point(0, 0));
    if (layOut)
        r.layOut();
    return r;
}

// A document whose one table fits any reasonable width.
inline Reading makeFittingTableReading(double width = 1000) {
    return makeReading(MarkdownRenderer(Theme::standard(), std::nullopt)
                           .render(u"A paragraph before the table.\n\n"
                                   u"| Planet | Moons | Atmosphere |\n|---|--:|---|\n"
                                   u"| Mercury | 0 | almost none |\n| Earth | 1 | nitrogen |\n\n"
                                   u"A paragraph after it.\n"),
                       width);
}

inline Reading makeWideTableReading(double width = 600, bool layOut = true) {
    return makeReading(renderFixture("render/wide-table.md"), width, layOut);
}

// Installs a manual clock and a scroller style for a test, and puts both back afterwards.
class PreviewTest : public testing::Test {
protected:
    void SetUp() override {
        previousStyle = Scroller::preferredScrollerStyle();
        Scroller::setPreferredScrollerStyle(ScrollerStyle::overlay);
        clock = std::make_shared<ManualClock>(10);
        Clock::setCurrent(clock);
        Event::setPressedMouseButtons(0);
    }
    void TearDown() override {
        Event::setPressedMouseButtons(0);
        Clock::setCurrent(nullptr);
        Scroller::setPreferredScrollerStyle(previousStyle);
    }

    ScrollerStyle previousStyle = ScrollerStyle::overlay;
    std::shared_ptr<ManualClock> clock;
};

} // namespace quillmere::previewtest
