#pragma once

// What the tests of documents share, in the platform's and the application's test programs:
// reading and writing whole files, and scripted answers to the document layer's questions.

#include "platform/app/DocumentAlerts.hpp"
#include "platform/app/SavePanel.hpp"

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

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
    // The user the test runs as inside the scope: the owner to give the files it works on.
    static uid_t user() { return geteuid() == 0 ? nobody : geteuid(); }
    // Gives path (and, with a folder, what is in it) to that user, in the group the process
    // runs in (as a user's own files are in one of their groups).
    static void own(const std::filesystem::path& path) {
        if (geteuid() != 0)
            return;
        [[maybe_unused]] int status = ::chown(path.c_str(), nobody, getegid());
        if (std::filesystem::is_directory(path))
            for (const auto& entry : std::filesystem::recursive_directory_iterator(path))
                status = ::lchown(entry.path().c_str(), nobody, getegid());
    }

private:
    bool wasRoot_;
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
    void askToOverwriteLockedFile(const std::string& name,
                                  std::function<void(bool)> answer) override {
        asked.push_back("overwrite locked? " + name);
        answer(overwriteLocked);
    }
    void askToChangeFormat(const std::string& name, const std::string& from, const std::string& to,
                           std::function<void(bool)> answer) override {
        asked.push_back("change format? " + name + ": " + from + " -> " + to);
        answer(changeFormat);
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
    bool overwriteLocked = false;
    bool changeFormat = false;
    ChangedOnDiskChoice diskChoice = ChangedOnDiskChoice::keepMine;
    // Questions about changes on disk wait for answerDisk, as a dialog waits for the user.
    bool deferDiskAnswers = false;
    std::function<void(ChangedOnDiskChoice)> pendingDiskAnswer;
    std::optional<std::string> saveLocation;
    std::vector<std::string> asked;
    std::vector<std::string> errors;
};

} // namespace apptest
