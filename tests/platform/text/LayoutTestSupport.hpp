#pragma once
// A text storage with one layout manager and one container, for layout tests.

#include "platform/graphics/Font.hpp"
#include "platform/text/LayoutManager.hpp"
#include "platform/text/ParagraphStyle.hpp"
#include "platform/text/TextContainer.hpp"
#include "platform/text/TextStorage.hpp"

#include <memory>
#include <string>

namespace platform::testing {

// DejaVu Sans at a size: fixed so that golden dumps do not depend on the machine's fonts.
inline Font dejaVu(double size = 12) {
    return *Font::make(FontDescriptor("DejaVu Sans", FontWeight::regular, FontSlant::upright),
                       size);
}

template <class Manager = LayoutManager, class Container = TextContainer> struct TextSystem {
    std::shared_ptr<TextStorage> storage = std::make_shared<TextStorage>();
    std::shared_ptr<Manager> layoutManager = std::make_shared<Manager>();
    std::shared_ptr<Container> container;

    explicit TextSystem(double width) : container(std::make_shared<Container>(Size{width, 1e7})) {
        layoutManager->setBackgroundLayoutEnabled(false);
        storage->addLayoutManager(layoutManager);
        layoutManager->addTextContainer(container);
    }

    // Appends text in DejaVu Sans 12 (or `attributes` merged over that) with a paragraph style.
    void append(std::u16string_view text, std::shared_ptr<const ParagraphStyle> style = nullptr,
                AttributeDictionary attributes = {}) {
        AttributeDictionary all{{AttributeName::font, dejaVu()}};
        if (style)
            all.set(AttributeName::paragraphStyle, std::move(style));
        all.merge(attributes);
        storage->append(text, all);
    }
};

} // namespace platform::testing
