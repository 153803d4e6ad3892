/*
 * Checks the reading of update feeds and the updater that fetches them, from the request to what
 * the user is told. FeedServer answers real HTTP requests from within the process, RecordingDriver
 * writes down each message meant for the user, and UpdaterFixture joins them with a manual clock
 * and a settings file of its own. Two kinds of time are involved: network traffic moves only while
 * the main run loop runs, and deadlines and daily checks move only when a test advances the clock.
 * A test therefore starts a check, runs the loop until something is seen, and then moves the
 * clock.
 */
#include "AppTestSupport.hpp"

#include "platform/app/Appcast.hpp"
#include "platform/app/StandardUpdaterController.hpp"
#include "platform/foundation/RunLoop.hpp"
#include "platform/foundation/UserDefaults.hpp"

#include <gtest/gtest.h>
#include <libsoup/soup.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace platform;
using namespace apptest;

namespace {

// Wraps items in a complete feed. The sparkle prefix has to be declared here, since the items use
// it in element and attribute names.
std::string feedWith(const std::string& items) {
    return R"(<?xml version="1.0" encoding="utf-8"?>
<rss version="2.0" xmlns:sparkle="http://www.andymatuschak.org/xml-namespaces/sparkle">
<channel><title>Updates</title>)" +
           items + "</channel></rss>";
}

// The newer release comes second, and 1.10 sorts before 1.2 as text, so only a numeric comparison
// picks it. The descriptions use both ways of writing markup, CDATA and escaped entities.
const std::string newerFeed = feedWith(R"(
<item><title>Version 1.2</title><sparkle:version>1.2</sparkle:version>
<description><![CDATA[<p>Fixes</p>]]></description><link>https://example.org/1.2</link></item>
<item><title>Version 1.10</title><sparkle:version>1.10</sparkle:version>
<description>Tables &amp; more</description><link>https://example.org/1.10</link></item>)");

// An HTTP server on 127.0.0.1 in this process, serving a fixed answer per path.
class FeedServer {
public:
    // The handler receives this as its data, and requests are served from the main loop the tests
    // run, so the server must stay in place while that loop handles its requests.
    FeedServer() {
        server_ = soup_server_new(nullptr, nullptr);
        soup_server_add_handler(server_, nullptr, handle, this, nullptr);
        GError* error = nullptr;
        // Port 0 lets the system choose a free port, which is why the address is read back from
        // the server below.
        soup_server_listen_local(server_, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, &error);
        g_assert_no_error(error);
        GSList* uris = soup_server_get_uris(server_);
        char* text = g_uri_to_string(static_cast<GUri*>(uris->data));
        base_ = text;
        g_free(text);
        g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
    }
    ~FeedServer() {
        soup_server_disconnect(server_);
        g_object_unref(server_);
    }
    // The path must begin with a slash. If the base address already ends in one, the path's own is
    // dropped, so "/newer" does not produce a double slash.
    std::string url(const std::string& path) const {
        return base_ + (base_.back() == '/' ? path.substr(1) : path);
    }
    // Counts each request handled, streamed and failing ones included; the tests of daily checks
    // rely on it.
    int requests = 0;
    std::size_t streamed = 0; // body bytes written by the streaming answers
    bool stalled = false;     // "/stalled" has sent its first piece and holds the connection

    // A body the server never ends (it gives up at endlessGiveUp bytes, so that a client
    // without a limit fails the test instead of the machine).
    static constexpr std::size_t endlessGiveUp = 64 * 1024 * 1024;

private:
    // Starts a chunked answer whose first piece is `first`; each written piece calls `next`.
    static void stream(SoupServerMessage* message, FeedServer* self, const std::string& first,
                       GCallback next) {
        soup_server_message_set_status(message, 200, nullptr);
        SoupMessageHeaders* headers = soup_server_message_get_response_headers(message);
        // Chunked encoding is needed because the length of the body is not known when the headers
        // go out.
        soup_message_headers_set_encoding(headers, SOUP_ENCODING_CHUNKED);
        soup_message_headers_set_content_type(headers, "application/rss+xml", nullptr);
        // Without this the message would keep each chunk it has written, and the endless answer
        // would pile up in memory.
        soup_message_body_set_accumulate(soup_server_message_get_response_body(message), FALSE);
        // This signal drives the answer: once a chunk has been written, next decides whether to
        // append another, end the body or hold the connection.
        g_signal_connect(message, "wrote-chunk", next, self);
        // Copied, because callers pass a temporary string that is gone before the loop writes it.
        soup_message_body_append(soup_server_message_get_response_body(message), SOUP_MEMORY_COPY,
                                 first.data(), first.size());
        // Counts bytes when they are queued for sending, not when the client has read them.
        self->streamed += first.size();
    }
    // Runs after each written chunk and appends the next one, so the body grows only as fast as
    // the connection takes it. The total belongs to the server, not to one connection, and would
    // carry over to a second request.
    static void endlessPiece(SoupServerMessage* message, gpointer data) {
        auto* self = static_cast<FeedServer*>(data);
        SoupMessageBody* body = soup_server_message_get_response_body(message);
        if (self->streamed >= endlessGiveUp) {
            soup_message_body_complete(body);
            return;
        }
        // Static storage lets the same block be appended again and again without copying. The
        // spaces fall inside the comment opened by the first piece, so the document is never
        // finished.
        static const std::string piece(64 * 1024, ' ');
        soup_message_body_append(body, SOUP_MEMORY_STATIC, piece.data(), piece.size());
        self->streamed += piece.size();
    }
    // Runs once the first piece is out. It raises the flag the tests wait for and pauses the
    // message, which leaves the connection open with nothing more to read. If the flag is already
    // set it returns without pausing again.
    static void stallAfterFirstPiece(SoupServerMessage* message, gpointer data) {
        auto* self = static_cast<FeedServer*>(data);
        if (self->stalled)
            return;
        self->stalled = true;
        soup_server_message_pause(message);
    }

    // Picks an answer by path. A path without a case gets status 500 and an empty body, which is
    // how "/fail" works.
    static void handle(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*,
                       gpointer data) {
        auto* self = static_cast<FeedServer*>(data);
        ++self->requests;
        std::string p = path;
        std::string body;
        int status = 200;
        // The two streaming paths return early, because stream sets their status and headers
        // itself and the body is sent piece by piece.
        if (p == "/endless") {
            stream(message, self, feedWith("") + "<!--", G_CALLBACK(endlessPiece));
            return;
        }
        if (p == "/stalled") {
            stream(message, self, R"(<?xml version="1.0"?><rss version="2.0"><channel>)",
                   G_CALLBACK(stallAfterFirstPiece));
            return;
        }
        if (p == "/newer")
            body = newerFeed;
        else if (p == "/same")
            body = feedWith("<item><title>1.10</title><version>1.10.0</version></item>");
        else if (p == "/malformed")
            body = "<rss><channel><item><title>1.2</title>";
        else if (p == "/oversized") // a whole feed, padded past the limit
            body = feedWith("<item><title>2.0</title><link>https://example.org/2.0</link></item>") +
                   std::string(StandardUpdaterController::maximumFeedSize, ' ');
        else if (p == "/file-link")
            body = feedWith("<item><title>2.0</title><link>file:///etc/passwd</link></item>");
        else if (p == "/html")
            body = "<html><body>Not a feed</body></html>";
        else
            status = 500;
        soup_server_message_set_status(message, status, nullptr);
        // Copied, because body is local and the answer is written only after this function
        // returns.
        soup_server_message_set_response(message, "application/rss+xml", SOUP_MEMORY_COPY,
                                         body.data(), body.size());
    }
    SoupServer* server_;
    std::string base_;
};

// A port on which nobody listens: bound, read and closed again.
int closedPort() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The zeroed address asks for port 0, so the system assigns one, and getsockname then tells
    // which. The socket never listens, so connecting to that port is refused.
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}

// Each call adds exactly one line to log, so the log's size tells how many messages the user would
// have seen, and waitForAnswer can count on it.
class RecordingDriver : public UpdaterUserDriver {
public:
    void askPermissionForAutomaticChecks(std::function<void(bool)> answer) override {
        log.push_back("permission?");
        // Answers within the call, so the updater has its reply before startUpdater returns.
        answer(allow);
    }
    void showUpToDate(const std::string& version) override {
        log.push_back("up to date " + version);
    }
    void showUpdateFound(const AppcastItem& item, const std::string&) override {
        // Joins version, notes and page with spaces; the expected texts in the tests have the same
        // form.
        log.push_back("found " + item.version + " " + item.releaseNotes + " " + item.downloadPage);
    }
    void showUpdateError(const std::string& message) override { log.push_back("error " + message); }
    void showUpdatesFromPackageManager() override { log.push_back("package manager"); }
    bool allow = true;
    std::vector<std::string> log;
};

// The order of members matters: folder must exist before defaults takes a file in it, and
// clockScope, being first, is set up before the others and destroyed after them.
struct UpdaterFixture {
    ManualClockScope clockScope;
    TempFolder folder;
    // Shared by all updaters made from one fixture. Settings therefore outlive a single updater,
    // which is how tests imitate several launches of the program.
    std::shared_ptr<UserDefaults> defaults =
        std::make_shared<UserDefaults>(folder.file("settings.ini"));
    std::shared_ptr<RecordingDriver> driver = std::make_shared<RecordingDriver>();

    // Makes an updater whose time of day follows the manual clock: after advancing by 60 it reads
    // 1,000,060. The default version 1.9 is older than the feed's 1.10, though as text it would
    // sort after it.
    std::shared_ptr<StandardUpdaterController> make(const std::string& feed,
                                                    const std::string& version = "1.9") {
        auto clock = clockScope.clock;
        return std::make_shared<StandardUpdaterController>(StandardUpdaterController::Settings{
            feed, version, driver, defaults, [clock] { return 1'000'000 + clock->now(); }});
    }
    // Runs the loop until the log has at least count lines or the limit of 20 runs out. The
    // outcome is not returned, so callers must check the log themselves.
    void waitForAnswer(std::size_t count) {
        RunLoop::main().runUntil([&] { return driver->log.size() >= count; }, 20);
    }
};

} // namespace

TEST(Appcast, FindsTheNewestReleaseAndComparesVersions) {
    std::optional<AppcastItem> item = AppcastItem::newestIn(newerFeed);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->version, "1.10");
    EXPECT_EQ(item->releaseNotes, "Tables & more");
    EXPECT_EQ(item->downloadPage, "https://example.org/1.10");
    // The title holds no version here, so it has to come from the enclosure's attribute.
    EXPECT_EQ(AppcastItem::newestIn(feedWith(R"(<item><title>x</title>
        <enclosure url="u" sparkle:version="3.1"/></item>)"))
                  ->version,
              "3.1");
    // Only web pages are offered for download: an item linking anywhere else is passed over.
    for (const char* link : {"file:///etc/passwd", "javascript:alert(1)", "ftp://example.org/x",
                             "x-custom:open", "relative/setup.sh", "https://", "data:,hi"}) {
        // The item with the unusable link has the higher version, so getting 1.5 proves it was
        // passed over and not just outranked. The upper-case scheme of the second link must be
        // accepted.
        const std::string feed = feedWith("<item><title>2.0</title><link>" + std::string(link) +
                                          "</link></item><item><title>1.5</title>"
                                          "<link>HTTPS://example.org/1.5</link></item>");
        std::optional<AppcastItem> offered = AppcastItem::newestIn(feed);
        ASSERT_TRUE(offered) << link;
        EXPECT_EQ(offered->version, "1.5") << link;
        EXPECT_FALSE(isWebAddress(link)) << link;
    }
    // When the only item is passed over, the result is empty rather than an item without a page.
    EXPECT_FALSE(AppcastItem::newestIn(
        feedWith("<item><title>2.0</title><link>file:///bin/sh</link></item>")));
    EXPECT_TRUE(isWebAddress("http://example.org"));

    // Empty text, another kind of document, a feed without items, a truncated one and invalid
    // bytes all give an empty result.
    for (const char* bad :
         {"", "<html/>", "<rss><channel></channel></rss>", "<rss><item>", "\xff\xfe<rss/>"})
        EXPECT_FALSE(AppcastItem::newestIn(bad)) << bad;

    // order is the expected sign: 1 if a is newer, 0 if equal, -1 if older.
    struct Case {
        const char* a;
        const char* b;
        int order;
    };
    // Parts are compared as numbers, so 10 beats 9 and "010" counts as 10. Missing parts count as
    // 0, which makes 1.2 equal to 1.2.0, and a leading v is skipped.
    for (const Case& c :
         {Case{"1.10", "1.9", 1}, Case{"1.2", "1.2.0", 0}, Case{"v2", "1.99", 1},
          Case{"1.0", "1.0.1", -1}, Case{"010", "9", 1}, Case{"1.2-beta", "1.2", 1}})
        EXPECT_EQ(compareVersions(c.a, c.b), c.order) << c.a << " vs " << c.b;
}

TEST(StandardUpdaterController, CheckingForUpdatesReportsEachOutcome) {
    FeedServer server;
    struct Case {
        std::string feed;
        std::string expectedStart;
    };
    const Case cases[] = {
        {server.url("/newer"), "found 1.10 Tables & more https://example.org/1.10"},
        {server.url("/same"), "up to date 1.9.9"},
        {server.url("/malformed"), "error Couldn't check for updates. The update information"},
        {server.url("/html"), "error Couldn't check for updates. The update information"},
        {server.url("/fail"), "error Couldn't check for updates. The update server answered 500"},
        {server.url("/file-link"), "error Couldn't check for updates. The update information"},
        {server.url("/oversized"),
         "error Couldn't check for updates. The update information is too large."},
        {server.url("/endless"),
         "error Couldn't check for updates. The update information is too large."},
        {"http://127.0.0.1:" + std::to_string(closedPort()) + "/feed", "error Couldn't check"},
    };
    for (const Case& c : cases) {
        // A new fixture for each case gives an empty log and unused settings; only the server is
        // shared, so its counters add up over the cases.
        UpdaterFixture f;
        // The "/same" feed offers 1.10.0, so its updater runs as 1.10, which compares as equal.
        // The other cases run as 1.9.
        bool same = c.feed.find("/same") != std::string::npos;
        auto updater = f.make(c.feed, same ? "1.10" : "1.9");
        if (same)
            f.driver->log.clear();
        updater->checkForUpdates();
        // The request has only been started: no answer can arrive until waitForAnswer runs the
        // loop.
        EXPECT_TRUE(updater->isChecking());
        f.waitForAnswer(1);
        ASSERT_EQ(f.driver->log.size(), 1u) << c.feed;
        std::string expected = same ? "up to date 1.10" : c.expectedStart;
        // Only the beginning is compared, so a message may go on with details that the test does
        // not fix.
        EXPECT_EQ(f.driver->log[0].substr(0, expected.size()), expected) << f.driver->log[0];
        EXPECT_FALSE(updater->isChecking());
    }
    // The endless answer was cut off near the limit (what the sockets buffer besides is a few
    // megabytes), not read to its end.
    EXPECT_LT(server.streamed, 16 * StandardUpdaterController::maximumFeedSize);
}

TEST(StandardUpdaterController, AServerThatHoldsItsAnswerIsCutOffAfterTheTimeLimit) {
    FeedServer server;
    UpdaterFixture f;
    auto updater = f.make(server.url("/stalled"));
    updater->checkForUpdates();
    // The clock must not move before the request has reached the server; otherwise the test would
    // time a connection still being made rather than an answer held back.
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return server.stalled; }, 20));
    RunLoop::main().runPending();

    // Stops one second short of the limit, where the check must still be running and nothing may
    // have been reported.
    f.clockScope.clock->advance(StandardUpdaterController::checkTimeLimit - 1);
    RunLoop::main().runPending();
    EXPECT_TRUE(updater->isChecking());
    EXPECT_TRUE(f.driver->log.empty());

    // Brings the total to exactly checkTimeLimit, which is when the deadline fires.
    f.clockScope.clock->advance(1);
    f.waitForAnswer(1);
    EXPECT_EQ(f.driver->log, std::vector<std::string>{
                                 "error Couldn't check for updates. The update server took too "
                                 "long to answer."});
    EXPECT_FALSE(updater->isChecking());
    EXPECT_EQ(f.clockScope.clock->pendingCount(), 0u) << "the deadline is gone with the check";
}

TEST(StandardUpdaterController, AnUpdaterGoneDuringACheckHearsNothing) {
    FeedServer server;
    UpdaterFixture f;
    auto updater = f.make(server.url("/stalled"));
    updater->checkForUpdates();
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return server.stalled; }, 20));
    // Drops the test's reference in the middle of a check. If the request or the deadline kept the
    // updater alive, advancing the clock by the whole limit would put a timeout error in the log.
    updater.reset();
    RunLoop::main().runPending();
    f.clockScope.clock->advance(StandardUpdaterController::checkTimeLimit);
    RunLoop::main().runPending();
    EXPECT_TRUE(f.driver->log.empty());
    EXPECT_EQ(f.clockScope.clock->pendingCount(), 0u);
}

TEST(StandardUpdaterController, WithoutAFeedUpdatesComeFromThePackageManager) {
    UpdaterFixture f;
    auto updater = f.make("");
    updater->startUpdater();
    updater->checkForUpdates();
    // Starting and checking together leave a single line, and no timer is pending, so no automatic
    // check has been scheduled.
    EXPECT_EQ(f.driver->log, std::vector<std::string>{"package manager"});
    EXPECT_EQ(f.clockScope.clock->pendingCount(), 0u);
}

TEST(StandardUpdaterController, AsksOnTheSecondLaunchAndChecksAtMostOnceADay) {
    FeedServer server;
    UpdaterFixture f;
    auto first = f.make(server.url("/newer"));
    first->startUpdater();
    EXPECT_TRUE(f.driver->log.empty()) << "not asked on the first launch";
    // Ends the first launch. The settings stay in the fixture, so the next updater knows that it
    // is not the first.
    first.reset();

    auto updater = f.make(server.url("/newer"));
    updater->startUpdater();
    ASSERT_EQ(f.driver->log, std::vector<std::string>{"permission?"});
    // Advancing by 0 fires what is already due: the first automatic check is scheduled on the
    // clock rather than run inside startUpdater.
    f.clockScope.clock->advance(0);
    // Two lines are expected, the permission question and the update found.
    f.waitForAnswer(2);
    EXPECT_EQ(server.requests, 1);
    EXPECT_EQ(f.driver->log.back().substr(0, 10), "found 1.10");

    // Stops a minute before the interval is over; the 60 seconds added afterwards complete it and
    // bring the second request.
    f.clockScope.clock->advance(StandardUpdaterController::checkInterval - 60);
    RunLoop::main().runPending();
    EXPECT_EQ(server.requests, 1) << "not again within a day";
    f.clockScope.clock->advance(60);
    f.waitForAnswer(3);
    EXPECT_EQ(server.requests, 2);

    // A third launch an hour later waits for the rest of the day, and never asks again.
    updater.reset();
    // An hour passes with no updater alive. The third one then waits for interval - 7200 more,
    // which ends 3600 seconds before the next check is due, so the count stays at 2.
    f.clockScope.clock->advance(3600);
    auto third = f.make(server.url("/newer"));
    third->startUpdater();
    f.clockScope.clock->advance(StandardUpdaterController::checkInterval - 7200);
    RunLoop::main().runPending();
    EXPECT_EQ(server.requests, 2);
    // The answer is kept in the settings, so later launches do not repeat the question.
    EXPECT_EQ(std::count(f.driver->log.begin(), f.driver->log.end(), "permission?"), 1);
}

TEST(StandardUpdaterController, BackgroundChecksAreQuietUnlessThereIsANewerVersion) {
    FeedServer server;
    UpdaterFixture f;
    // Setting the key beforehand stands for an answer already given, so the updater starts
    // checking without asking.
    f.defaults->setBool(StandardUpdaterController::automaticChecksKey, true);
    auto updater = f.make(server.url("/fail"));
    updater->startUpdater();
    f.clockScope.clock->advance(0);
    // A failed background check leaves the log empty, so the wait has to watch isChecking instead
    // of counting messages.
    RunLoop::main().runUntil([&] { return !updater->isChecking(); }, 20);
    EXPECT_EQ(server.requests, 1);
    EXPECT_TRUE(f.driver->log.empty());

    f.defaults->setBool(StandardUpdaterController::automaticChecksKey, false);
    // Uses the same settings, now switched off, while the first updater is still alive with its
    // daily check scheduled.
    auto refused = f.make(server.url("/newer"));
    refused->startUpdater();
    // A day on (not further in one step: a check started on the way would find its own time
    // limit passed before it could send anything).
    f.clockScope.clock->advance(StandardUpdaterController::checkInterval);
    RunLoop::main().runUntil([&] { return !updater->isChecking(); }, 20);
    // One request came from the first check and one from the same updater a day later. A check by
    // the second updater would have made it three.
    EXPECT_EQ(server.requests, 2) << "only the first updater's daily check";
}
