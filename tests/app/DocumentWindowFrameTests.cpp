// The size of document windows: a first window opens at the default size and cannot be made
// smaller than the smallest, and the size a person gives one window is the size the next one
// opens at, because every document window shares one saved frame.

#include "AppTestSupport.hpp"

#include "app/DocumentViewController.hpp"
#include "app/DocumentWindowController.hpp"
#include "platform/views/Window.hpp"

#include <gtest/gtest.h>

using namespace platform;
using namespace apptest;
using quillmere::DocumentWindowController;
using quillmere::MarkdownDocument;

namespace {

std::shared_ptr<DocumentWindowController> windowController(const std::shared_ptr<Document>& d) {
    EXPECT_EQ(d->windowControllers().size(), 1u);
    return std::static_pointer_cast<DocumentWindowController>(d->windowControllers().at(0));
}

TEST(DocumentWindowFrame, OpensAtItsSizeAndTheNextWindowAtTheSizeLastGiven) {
    AppWorld world;
    auto first = windowController(world.open("First.\n", "first.md"));
    const auto window = first->window();
    EXPECT_EQ(window->contentSize(), Size(860, 900));
    EXPECT_EQ(window->contentViewController(), first->content());

    // No smaller than the smallest size.
    window->setContentSize(Size(100, 100));
    EXPECT_EQ(window->contentSize(), Size(380, 260));

    // A size given to one window, kept once the pointer lets go, opens the next.
    window->setContentSize(Size(700, 520));
    world.clock->advance(1);
    auto second = windowController(world.open("Second.\n", "second.md"));
    EXPECT_EQ(second->window()->contentSize(), Size(700, 520));
    // The desktop places each new window; the controller asks for it to be cascaded.
    EXPECT_TRUE(second->shouldCascadeWindows());

    // The windows that are open keep their own sizes.
    second->window()->setContentSize(Size(900, 700));
    world.clock->advance(1);
    EXPECT_EQ(window->contentSize(), Size(700, 520));
    auto third = windowController(world.open("Third.\n", "third.md"));
    EXPECT_EQ(third->window()->contentSize(), Size(900, 700));
}

} // namespace
