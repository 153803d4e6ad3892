#pragma once

#include "platform/app/Document.hpp"
#include "platform/app/DocumentAlerts.hpp"
#include "platform/foundation/Clock.hpp"
#include "platform/foundation/UndoManager.hpp"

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

inline std::string contentsOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

inline void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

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

// Answers the document's questions from a script and records what it was told.
class ScriptedAlerts : public platform::DocumentAlerts {
public:
    void askToSaveChanges(const std::string& name,
                          std::function<void(SaveChoice)> answer) override {
        asked.push_back("save? " + name);
        answer(saveChoice);
    }
    void askAboutChangeOnDisk(const std::string& name, DiskChange,
                              std::function<void(ChangedOnDiskChoice)> answer) override {
        asked.push_back("changed on disk: " + name);
        if (deferDiskAnswers) {
            pendingDiskAnswer = std::move(answer);
            return;
        }
        answer(diskChoice);
    }
    // Gives the answer to the question about a change on disk that is waiting; false when none
    // is.
    bool answerDisk(ChangedOnDiskChoice choice) {
        if (!pendingDiskAnswer)
            return false;
        auto answer = std::move(pendingDiskAnswer);
        pendingDiskAnswer = nullptr;
        answer(choice);
        return true;
    }
    void showError(const std::string& title, const std::string& message) override {
        errors.push_back(title + " " + message);
    }
    void chooseSaveLocation(const platform::SavePanel& panel,
                            std::function<void(std::optional<std::string>)> answer) override {
        asked.push_back("save as: " + panel.nameFieldStringValue);
        answer(saveLocation);
    }

    SaveChoice saveChoice = SaveChoice::save;
    ChangedOnDiskChoice diskChoice = ChangedOnDiskChoice::keepMine;
    // Questions about changes on disk wait for answerDisk, as a dialog waits for the user.
    bool deferDiskAnswers = false;
    std::function<void(ChangedOnDiskChoice)> pendingDiskAnswer;
    std::optional<std::string> saveLocation;
    std::vector<std::string> asked;
    std::vector<std::string> errors;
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
