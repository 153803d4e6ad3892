#include "platform/app/StandardUpdaterController.hpp"

#include "platform/foundation/MainThread.hpp"
#include "platform/foundation/UserDefaults.hpp"

#include <libsoup/soup.h>

#include <algorithm>
#include <cstdint>
#include <memory>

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

// One check: the answer's head, then its body read piece by piece so that it can be cut off at
// maximumFeedSize, all of it under one deadline on the program's clock. Every asynchronous step
// ends in a callback (a cancelled one too), and the last one, complete(), frees the request.
struct StandardUpdaterController::Request {
    Request(StandardUpdaterController* owner, Trigger trigger, SoupMessage* message)
        : self(owner), alive(owner->alive_), trigger(trigger), message(message),
          cancellable(g_cancellable_new()), timedOut(std::make_shared<bool>(false)) {}

    StandardUpdaterController* self;
    std::weak_ptr<bool> alive; // expired: the controller is gone and hears nothing
    Trigger trigger;
    SoupMessage* message;           // owned
    GCancellable* cancellable;      // owned; cancelled by the deadline or the controller
    GInputStream* stream = nullptr; // owned; the body, once the head has arrived
    std::string body;               // bytes read so far; at most maximumFeedSize + one piece
    std::shared_ptr<bool> timedOut; // set by the deadline timer, which shares it
    Clock::TimerId deadline = 0;    // 0: none
    std::weak_ptr<Clock> clock;     // the clock the deadline runs on

    ~Request() {
        if (auto owner = clock.lock(); owner && deadline)
            owner->cancel(deadline);
        g_cancellable_cancel(cancellable);
        if (stream)
            g_object_unref(stream);
        g_object_unref(cancellable);
        g_object_unref(message);
    }

    static void headArrived(GObject* source, GAsyncResult* result, gpointer data);
    static void pieceArrived(GObject* source, GAsyncResult* result, gpointer data);
    void readNextPiece();
    // Ends the check: reports to the controller (when it is still there) and frees this.
    void complete(std::string error);
};

namespace {
constexpr gsize feedPieceSize = 64 * 1024; // bytes asked for per read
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
    // The request frees itself in its last callback, which the cancellation brings soon.
    if (request_)
        g_cancellable_cancel(request_->cancellable);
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
    requireMainThread();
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
    requireMainThread();
    if (settings_.feedURL.empty()) {
        if (settings_.userDriver)
            settings_.userDriver->showUpdatesFromPackageManager();
        return;
    }
    check(Trigger::user);
}

bool StandardUpdaterController::validateMenuItem(ValidatedMenuItem&) { return !checking_; }

void StandardUpdaterController::Request::headArrived(GObject* source, GAsyncResult* result,
                                                     gpointer data) {
    auto* request = static_cast<Request*>(data);
    GError* error = nullptr;
    request->stream = soup_session_send_finish(SOUP_SESSION(source), result, &error);
    if (!request->stream) {
        std::string failure = error ? error->message : "The update server did not answer.";
        g_clear_error(&error);
        request->complete(std::move(failure));
        return;
    }
    // The body is read whatever the status (finish() reports an error status): a connection
    // whose answer was read to its end serves the next check again.
    SoupMessageHeaders* headers = soup_message_get_response_headers(request->message);
    if (soup_message_headers_get_encoding(headers) == SOUP_ENCODING_CONTENT_LENGTH &&
        std::uint64_t(soup_message_headers_get_content_length(headers)) > maximumFeedSize) {
        request->complete("The update information is too large.");
        return;
    }
    request->readNextPiece();
}

void StandardUpdaterController::Request::readNextPiece() {
    g_input_stream_read_bytes_async(stream, feedPieceSize, G_PRIORITY_DEFAULT, cancellable,
                                    pieceArrived, this);
}

void StandardUpdaterController::Request::pieceArrived(GObject* source, GAsyncResult* result,
                                                      gpointer data) {
    auto* request = static_cast<Request*>(data);
    GError* error = nullptr;
    GBytes* piece = g_input_stream_read_bytes_finish(G_INPUT_STREAM(source), result, &error);
    if (!piece) {
        std::string failure = error ? error->message : "The update server stopped answering.";
        g_clear_error(&error);
        request->complete(std::move(failure));
        return;
    }
    gsize size = 0;
    const auto* bytes = static_cast<const char*>(g_bytes_get_data(piece, &size));
    if (size > 0)
        request->body.append(bytes, size);
    g_bytes_unref(piece);
    if (size == 0)
        request->complete({}); // the end of the body
    else if (request->body.size() > maximumFeedSize)
        request->complete("The update information is too large.");
    else
        request->readNextPiece();
}

void StandardUpdaterController::Request::complete(std::string error) {
    std::unique_ptr<Request> owned(this);
    // A cancelled read says only "Operation was cancelled": say why.
    if (*timedOut)
        error = "The update server took too long to answer.";
    if (alive.expired())
        return;
    self->request_ = nullptr;
    const int status = int(soup_message_get_status(message));
    std::string body = std::move(this->body);
    const Trigger trigger = this->trigger;
    StandardUpdaterController* controller = self;
    owned.reset(); // cancels the deadline and lets the connection go before the report
    controller->finish(trigger, status, std::move(body), std::move(error));
}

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
        // Seconds without a byte; the whole check is bounded by checkTimeLimit besides.
        soup_session_set_timeout(session_, requestTimeout);
        soup_session_set_user_agent(session_,
                                    (std::string(g_get_prgname() ? g_get_prgname() : "updater") +
                                     "/" + settings_.currentVersion)
                                        .c_str());
    }
    checking_ = true;
    defaults().setDouble(lastCheckKey, settings_.wallClock());
    auto* request = new Request(this, trigger, message);
    request_ = request;
    std::shared_ptr<Clock> clock = Clock::currentShared();
    request->clock = clock;
    // The timer holds its own reference to the cancellable: it may fire after a request that
    // is being freed has not yet cancelled it.
    std::shared_ptr<GCancellable> cancellable(G_CANCELLABLE(g_object_ref(request->cancellable)),
                                              g_object_unref);
    request->deadline =
        clock->schedule(checkTimeLimit, [cancellable, timedOut = request->timedOut] {
            *timedOut = true;
            g_cancellable_cancel(cancellable.get());
        });
    soup_session_send_async(session_, message, G_PRIORITY_DEFAULT, request->cancellable,
                            Request::headArrived, request);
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
