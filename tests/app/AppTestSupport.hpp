#pragma once

// What the application's tests share: a folder of their own, the program's settings kept in it,
// the manual clock, and (from support/) scripted answers to the document layer's questions.

#include "app/MarkdownDocument.hpp"
#include "platform/app/DocumentAlerts.hpp"
#include "platform/app/DocumentController.hpp"
#include "platform/foundation/Clock.hpp"
#include "platform/foundation/RunLoop.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "support/DocumentTestSupport.hpp"
#include "support/TemporaryDirectory.hpp"

#include <unistd.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace apptest {

// The world of one application test: the manual clock, settings in a folder of the test's own
// (so "DocumentMode" starts unset), and a document controller making Markdown documents.
class AppWorld {
public:
    AppWorld() : clock(std::make_shared<platform::ManualClock>(100)) {
        platform::Clock::setCurrent(clock);
        defaults = std::make_shared<platform::UserDefaults>(folder.file("settings.ini").string());
        platform::UserDefaults::setStandard(defaults);
        alerts = std::make_shared<ScriptedAlerts>();
        alerts->saveChoice = ScriptedAlerts::SaveChoice::cancel; // closing asks; nothing is saved
        controller = std::make_shared<platform::DocumentController>(
            [] { return std::make_shared<quillmere::MarkdownDocument>(); }, alerts);
    }
    // A document opened from a file of the test's folder holding `text`, as the program opens
    // one; nothing when it could not be opened.
    std::shared_ptr<quillmere::MarkdownDocument> open(std::string_view text,
                                                      const std::string& name = "doc.md") {
        const std::filesystem::path path = folder.file(name);
        writeFile(path, text);
        return std::static_pointer_cast<quillmere::MarkdownDocument>(
            controller->openDocument(path.string()));
    }
    ~AppWorld() {
        controller.reset();
        // Work the documents posted (the statistics runs) finishes before the clock goes.
        platform::RunLoop::main().runPending();
        platform::UserDefaults::setStandard(nullptr);
        platform::Clock::setCurrent(nullptr);
    }

    static quillmere::MarkdownDocument& markdown(const std::shared_ptr<platform::Document>& d) {
        return static_cast<quillmere::MarkdownDocument&>(*d);
    }

    testsupport::TemporaryDirectory folder;
    std::shared_ptr<platform::ManualClock> clock;
    std::shared_ptr<platform::UserDefaults> defaults;
    std::shared_ptr<ScriptedAlerts> alerts;
    std::shared_ptr<platform::DocumentController> controller;
};

} // namespace apptest
