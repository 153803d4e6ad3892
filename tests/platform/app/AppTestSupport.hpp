#pragma once

#include "platform/app/Document.hpp"
#include "platform/app/DocumentAlerts.hpp"
#include "platform/foundation/Clock.hpp"
#include "platform/foundation/UndoManager.hpp"
#include "support/DocumentTestSupport.hpp"

#include <gio/gio.h>

#include <deque>
#include <fstream>
#include <sstream>
#include <string>

namespace apptest {

// A folder of its own for one test, removed with everything in it.
class TempFolder {
public:
    TempFolder() {
        char pattern[] = "/tmp/quillmere-app-XXXXXX";
        path_ = mkdtemp(pattern);
    }
    ~TempFolder() {
        std::string command = "chmod -R u+w '" + path_ + "' && rm -rf '" + path_ + "'";
        [[maybe_unused]] int status = std::system(command.c_str());
    }
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// A plain text document: its text, edited through undoable steps.
class TextDocument : public platform::Document {
public:
    TextDocument() { undoManager()->setGroupsByEvent(false); }

    bool readFromData(std::string_view data, const std::string&) override {
        text = std::string(data);
        ++reads;
        return true;
    }
    std::string dataOfType(const std::string&) override { return text; }
    bool autosavesInPlace() const override { return autosaves; }

    // One undoable step that sets the text.
    void edit(const std::string& newText) {
        std::string old = text;
        text = newText;
        undoManager()->registerUndo([this, old] { edit(old); }, this);
    }

    std::string text;
    bool autosaves = true;
    int reads = 0;
};

// Installs a manual clock for the life of the fixture.
class ManualClockScope {
public:
    ManualClockScope() : clock(std::make_shared<platform::ManualClock>(100)) {
        platform::Clock::setCurrent(clock);
    }
    ~ManualClockScope() { platform::Clock::setCurrent(nullptr); }
    std::shared_ptr<platform::ManualClock> clock;
};

} // namespace apptest
