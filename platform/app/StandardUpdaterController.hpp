#pragma once

#include "platform/app/Appcast.hpp"
#include "platform/foundation/Clock.hpp"
#include "platform/views/Responder.hpp"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

typedef struct _SoupSession SoupSession;

namespace platform {

class UserDefaults;

// What the updater shows the user (dialogs in the GTK host).
class UpdaterUserDriver {
public:
    virtual ~UpdaterUserDriver() = default;
    // Asked once, on the second launch: may the program look for updates by itself?
    virtual void askPermissionForAutomaticChecks(std::function<void(bool)> answer) = 0;
    // "You're up to date": the running version is the newest.
    virtual void showUpToDate(const std::string& currentVersion) = 0;
    // A newer version, with its release notes and a button that opens the download page.
    virtual void showUpdateFound(const AppcastItem& item, const std::string& currentVersion) = 0;
    // The check failed (no network, server error, not a feed).
    virtual void showUpdateError(const std::string& message) = 0;
    // No feed was configured when the program was built.
    virtual void showUpdatesFromPackageManager() = 0;
};

// The updater: "checkForUpdates:" looks at the update feed at once and reports what it found;
// when the user allowed automatic checks, it also looks in the background at most once a day,
// and speaks up only when there is a newer version. It never downloads or replaces program
// files: a newer version is offered as a link to its download page.
//
// Made with std::make_shared; main thread only.
class StandardUpdaterController : public Responder {
public:
    struct Settings {
        std::string feedURL;        // empty: no feed (updates come from the package manager)
        std::string currentVersion; // of the running program
        std::shared_ptr<UpdaterUserDriver> userDriver;
        std::shared_ptr<UserDefaults> defaults; // null: the standard defaults
        // Seconds since the epoch; kept across launches for the once-a-day rule.
        std::function<double()> wallClock;
    };
    static constexpr double checkInterval = 24 * 60 * 60; // seconds between background checks
    // Seconds a whole check may take, from the request to the last byte of the feed, on the
    // program's clock; a server that trickles its answer is cut off here.
    static constexpr double checkTimeLimit = 30;
    // Bytes of feed read at most: an appcast is a few kilobytes, and a server that sends more
    // (or never ends) is answered with an error rather than filling memory.
    static constexpr std::size_t maximumFeedSize = 1024 * 1024;
    static constexpr const char* automaticChecksKey = "UpdaterAutomaticChecks";
    static constexpr const char* lastCheckKey = "UpdaterLastCheckTime";
    static constexpr const char* launchCountKey = "UpdaterLaunchCount";

    // The build's feed and version, the standard defaults and the system's wall clock.
    static Settings defaultSettings(std::shared_ptr<UpdaterUserDriver> userDriver);

    explicit StandardUpdaterController(Settings settings);
    ~StandardUpdaterController() override;

    // Counts the launch, asks for automatic checks on the second one, and schedules the next
    // background check.
    void startUpdater();
    // "checkForUpdates:".
    void checkForUpdates();
    bool validateMenuItem(ValidatedMenuItem& item) override;
    bool isChecking() const { return checking_; }

    const std::string& feedURL() const { return settings_.feedURL; }

private:
    enum class Trigger { user, background };
    struct Request; // one check under way: its message, answer stream and deadline
    void check(Trigger trigger);
    void finish(Trigger trigger, int status, std::string body, std::string error);
    void scheduleBackgroundCheck();
    UserDefaults& defaults() const;

    Settings settings_;
    SoupSession* session_ = nullptr; // owned; made on the first check
    bool checking_ = false;
    Request* request_ = nullptr; // the check under way; owned by its own callbacks; null: none
    Clock::TimerId timer_ = 0;   // the next background check; 0: none
    std::weak_ptr<Clock> timerClock_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true); // for answers after destruction
};

} // namespace platform
