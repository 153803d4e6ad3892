#pragma once

// What the application's tests share: a folder of their own, the program's settings kept in it,
// the manual clock, and scripted answers to the document layer's questions.

#include "app/MarkdownDocument.hpp"
#include "platform/app/DocumentAlerts.hpp"
#include "platform/app/DocumentController.hpp"
#include "platform/foundation/Clock.hpp"
#include "platform/foundation/RunLoop.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "support/TemporaryDirectory.hpp"

#include <unistd.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace apptest {

inline std::string contentsOf(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

inline void writeFile(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

// Answers the document layer's questions from a script and records what it was asked.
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
        answer(ChangedOnDiskChoice::keepMine);
    }
    void showError(const std::string& title, const std::string& message) override {
        errors.push_back(title + " " + message);
    }
    void chooseSaveLocation(const platform::SavePanel& panel,
                            std::function<void(std::optional<std::string>)> answer) override {
        asked.push_back("save as: " + panel.nameFieldStringValue);
        answer(saveLocation);
    }

    SaveChoice saveChoice = SaveChoice::cancel;
    std::optional<std::string> saveLocation;
    std::vector<std::string> asked;
    std::vector<std::string> errors;
};

// The world of one application test: the manual clock, settings in a folder of the test's own
// (so "DocumentMode" starts unset), and a document controller making Markdown documents.
class AppWorld {
public:
    AppWorld() : clock(std::make_shared<platform::ManualClock>(100)) {
        platform::Clock::setCurrent(clock);
        defaults = std::make_shared<platform::UserDefaults>(folder.file("settings.ini").string());
        platform::UserDefaults::setStandard(defaults);
        alerts = std::make_shared<ScriptedAlerts>();
        controller = std::make_shared<platform::DocumentController>(
            [] { return std::make_shared<quillmere::MarkdownDocument>(); }, alerts);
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

// Runs as an ordinary user while it exists, so that permission bits apply even to a test run by
// root (who may read and write anything). A test run by a user changes nothing.
class AsOrdinaryUser {
public:
    static constexpr uid_t nobody = 65534;
    AsOrdinaryUser() : wasRoot_(geteuid() == 0) {
        if (wasRoot_ && seteuid(nobody) != 0)
            wasRoot_ = false;
    }
    ~AsOrdinaryUser() {
        if (wasRoot_) [[maybe_unused]]
            int ignored = seteuid(0);
    }

private:
    bool wasRoot_;
};

} // namespace apptest
