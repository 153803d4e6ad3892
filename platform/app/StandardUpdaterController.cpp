#include "platform/app/StandardUpdaterController.hpp"

#include "platform/foundation/MainThread.hpp"
#include "platform/foundation/UserDefaults.hpp"

#include <libsoup/soup.h>

#include <algorithm>

#ifndef QM_UPDATE_FEED_URL
#define QM_UPDATE_FEED_URL ""
#endif
#ifndef QM_APP_VERSION
#define QM_APP_VERSION "0"
#endif

namespace platform {

namespace {
constexpr unsigned requestTimeout = 30; // seconds: a server that does not answer is an error
} // namespace

StandardUpdaterController::Settings
StandardUpdaterController::defaultSettings(std::shared_ptr<UpdaterUserDriver> userDriver) {
    return Settings{QM_UPDATE_FEED_URL, QM_APP_VERSION, std::move(userDriver), nullptr,
                    [] { return double(g_get_real_time()) / 1e6; }};
}

StandardUpdaterController::StandardUpdaterController(Settings settings)
    : settings_(std::move(settings)) {
    if (!settings_.wallClock)
        settings_.wallClock = [] { return double(g_get_real_time()) / 1e6; };
    addAction("checkForUpdates:", [this](ActionSender*) { checkForUpdates(); });
}

StandardUpdaterController::~StandardUpdaterController() {
    *alive_ = false;
    if (auto clock = timerClock_.lock(); clock && timer_)
        clock->cancel(timer_);
    if (session_) {
        soup_session_abort(session_);
        g_object_unref(session_);
    }
}

UserDefaults& StandardUpdaterController::defaults() const {
    return settings_.defaults ? *settings_.defaults : UserDefaults::standard();
}

void StandardUpdaterController::startUpdater() {
    requireMainThread("StandardUpdaterController::startUpdater");
    if (settings_.feedURL.empty())
        return;
    long long launches = defaults().integerForKey(launchCountKey) + 1;
    defaults().setInteger(launchCountKey, launches);
    if (!defaults().hasKey(automaticChecksKey) && launches >= 2 && settings_.userDriver) {
        std::weak_ptr<bool> alive = alive_;
        settings_.userDriver->askPermissionForAutomaticChecks([this, alive](bool allowed) {
            if (alive.expired())
                return;
            defaults().setBool(automaticChecksKey, allowed);
            scheduleBackgroundCheck();
        });
        return;
    }
    scheduleBackgroundCheck();
}

void StandardUpdaterController::scheduleBackgroundCheck() {
    if (!defaults().boolForKey(automaticChecksKey, false) || settings_.feedURL.empty())
        return;
    std::shared_ptr<Clock> clock = Clock::currentShared();
    if (auto old = timerClock_.lock(); old && timer_)
        old->cancel(timer_);
    double last = defaults().doubleForKey(lastCheckKey, 0);
    double now = settings_.wallClock();
    // A clock set back makes the last check lie in the future: check at once rather than wait.
    double delay = (last > now) ? 0 : std::max(0.0, last + checkInterval - now);
    std::weak_ptr<bool> alive = alive_;
    timerClock_ = clock;
    timer_ = clock->schedule(delay, [this, alive] {
        if (alive.expired())
            return;
        timer_ = 0;
        check(Trigger::background);
    });
}

void StandardUpdaterController::checkForUpdates() {
    requireMainThread("StandardUpdaterController::checkForUpdates");
    if (settings_.feedURL.empty()) {
        if (settings_.userDriver)
            settings_.userDriver->showUpdatesFromPackageManager();
        return;
    }
    check(Trigger::user);
}

bool StandardUpdaterController::validateMenuItem(ValidatedMenuItem&) { return !checking_; }

void StandardUpdaterController::check(Trigger trigger) {
    if (checking_)
        return;
    SoupMessage* message = soup_message_new("GET", settings_.feedURL.c_str());
    if (!message) {
        finish(trigger, 0, {}, "The update feed address “" + settings_.feedURL + "” is not valid.");
        return;
    }
    if (!session_) {
        session_ = soup_session_new();
        soup_session_set_timeout(session_, requestTimeout);
        soup_session_set_user_agent(session_,
                                    (std::string(g_get_prgname() ? g_get_prgname() : "updater") +
                                     "/" + settings_.currentVersion)
                                        .c_str());
    }
    checking_ = true;
    defaults().setDouble(lastCheckKey, settings_.wallClock());
    struct Request {
        StandardUpdaterController* self;
        std::weak_ptr<bool> alive;
        Trigger trigger;
        SoupMessage* message;
    };
    auto* request = new Request{this, alive_, trigger, message};
    soup_session_send_and_read_async(
        session_, message, G_PRIORITY_DEFAULT, nullptr,
        +[](GObject* source, GAsyncResult* result, gpointer data) {
            std::unique_ptr<Request> request(static_cast<Request*>(data));
            GError* error = nullptr;
            GBytes* bytes = soup_session_send_and_read_finish(SOUP_SESSION(source), result, &error);
            int status = int(soup_message_get_status(request->message));
            std::string body, failure;
            if (bytes) {
                gsize size = 0;
                const char* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
                body.assign(data ? data : "", size);
                g_bytes_unref(bytes);
            }
            if (error) {
                failure = error->message;
                g_error_free(error);
            }
            g_object_unref(request->message);
            if (!request->alive.expired())
                request->self->finish(request->trigger, status, std::move(body),
                                      std::move(failure));
        },
        request);
}

void StandardUpdaterController::finish(Trigger trigger, int status, std::string body,
                                       std::string error) {
    checking_ = false;
    if (trigger == Trigger::background)
        scheduleBackgroundCheck();
    UpdaterUserDriver* driver = settings_.userDriver.get();
    if (!driver)
        return;
    if (error.empty() && (status < 200 || status >= 300))
        error = "The update server answered " + std::to_string(status) + ".";
    std::optional<AppcastItem> newest;
    if (error.empty()) {
        newest = AppcastItem::newestIn(body);
        if (!newest)
            error = "The update information could not be read.";
    }
    // Background checks speak up only about a newer version.
    if (!error.empty()) {
        if (trigger == Trigger::user)
            driver->showUpdateError("Couldn't check for updates. " + error);
        return;
    }
    if (compareVersions(newest->version, settings_.currentVersion) > 0)
        driver->showUpdateFound(*newest, settings_.currentVersion);
    else if (trigger == Trigger::user)
        driver->showUpToDate(settings_.currentVersion);
}

} // namespace platform
