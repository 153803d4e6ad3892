/*
 * Exercises settings kept in an ini file, both through the shared standard instance and through
 * instances opened on a given path. The fixture points XDG_CONFIG_HOME at a fresh temporary folder
 * and resets the shared instance around each test, so a test neither reads nor changes the user's
 * own settings. Persistence is checked by dropping an instance, or opening a second one on the
 * same path, and reading the values again. The remaining tests cover typed getters with fallbacks,
 * a file that cannot be parsed and a save that cannot succeed.
 */
#include "platform/foundation/UserDefaults.hpp"

#include <gtest/gtest.h>

#include <glib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

using platform::UserDefaults;

namespace {

// A temporary folder standing in for XDG_CONFIG_HOME, removed with everything in it.
class UserDefaultsTest : public testing::Test {
protected:
    void SetUp() override {
        // GLib fills in the XXXXXX to make the name unique and returns a string the caller owns,
        // so it is copied into folder and then freed.
        char* made = g_dir_make_tmp("quillmere-defaults-XXXXXX", nullptr);
        ASSERT_NE(made, nullptr);
        folder = made;
        g_free(made);
        // The old value is copied before g_setenv, because the pointer from g_getenv may not
        // outlive a change to the environment.
        if (const char* old = g_getenv("XDG_CONFIG_HOME"))
            savedConfigHome = old;
        g_setenv("XDG_CONFIG_HOME", folder.c_str(), TRUE);
        // Reset only after the variable is set, so that the next standard() opens its file inside
        // the temporary folder.
        UserDefaults::setStandard(nullptr);
    }
    void TearDown() override {
        // The shared instance goes first, while its folder still exists, so that none bound to the
        // temporary path is left for later code.
        UserDefaults::setStandard(nullptr);
        if (savedConfigHome)
            g_setenv("XDG_CONFIG_HOME", savedConfigHome->c_str(), TRUE);
        else
            g_unsetenv("XDG_CONFIG_HOME");
        std::filesystem::remove_all(folder);
    }

    std::filesystem::path folder;
    // Empty when the variable was not set at all, in which case TearDown unsets it and does not
    // leave an empty value behind.
    std::optional<std::string> savedConfigHome;
};

// Binary mode keeps the bytes exact for comparison. A file that cannot be opened reads as an empty
// string.
std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

TEST_F(UserDefaultsTest, StandardSettingsRoundTripThroughTheConfigFolder) {
    EXPECT_EQ(UserDefaults::defaultPath(), (folder / "quillmere" / "settings.ini").string());
    UserDefaults& defaults = UserDefaults::standard();
    defaults.setString("DocumentMode", "read");
    defaults.setBool("ShowsOutline", true);
    defaults.setInteger("WindowCount", -3);
    defaults.setDouble("Zoom", 1.1);
    // Brackets, the equals sign and line breaks have a meaning in an ini file, so key and value
    // only survive if they are escaped on writing and restored on reading.
    defaults.setString("Frame [main]= window\n2", "line 1\nline 2 = ü");
    defaults.setString("Gone", "soon");
    defaults.removeObjectForKey("Gone");
    // No synchronize() call comes before this, so the file has to be there without one.
    EXPECT_TRUE(std::filesystem::exists(folder / "quillmere" / "settings.ini"));

    UserDefaults::setStandard(nullptr); // read back from the file
    UserDefaults& reread = UserDefaults::standard();
    EXPECT_EQ(reread.stringForKey("DocumentMode"), "read");
    EXPECT_TRUE(reread.boolForKey("ShowsOutline"));
    EXPECT_EQ(reread.integerForKey("WindowCount"), -3);
    EXPECT_DOUBLE_EQ(reread.doubleForKey("Zoom"), 1.1);
    EXPECT_EQ(reread.stringForKey("Frame [main]= window\n2"), "line 1\nline 2 = ü");
    EXPECT_FALSE(reread.hasKey("Gone"));
    EXPECT_EQ(reread.stringForKey("Gone"), std::nullopt);
}

TEST_F(UserDefaultsTest, GettersFallBackToTheirDefaultsForAbsentOrMistypedValues) {
    UserDefaults defaults((folder / "settings.ini").string());
    defaults.setString("word", "edit");
    defaults.setString("number", "12");
    defaults.setString("zero", "0");
    defaults.setString("real", "2.5");
    defaults.setString("partial", "12abc");
    struct Case {
        const char* key;
        bool boolean;      // boolForKey with default true
        long long integer; // integerForKey with default 7
        double real;       // doubleForKey with default 0.5
    };
    // A number has to use up the whole string: "12abc" falls back everywhere, and "2.5" is a real
    // but not an integer. Since the bool default is true, only "zero" shows that a stored value
    // overrides it.
    const Case cases[] = {
        {"absent", true, 7, 0.5}, {"word", true, 7, 0.5}, {"number", true, 12, 12},
        {"zero", false, 0, 0},    {"real", true, 7, 2.5}, {"partial", true, 7, 0.5},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(defaults.boolForKey(c.key, true), c.boolean) << c.key;
        EXPECT_EQ(defaults.integerForKey(c.key, 7), c.integer) << c.key;
        EXPECT_DOUBLE_EQ(defaults.doubleForKey(c.key, 0.5), c.real) << c.key;
    }
    EXPECT_EQ(defaults.stringForKey("absent", "edit"), "edit");
    EXPECT_EQ(defaults.stringForKey("number", "edit"), "12");
}

TEST_F(UserDefaultsTest, AnUnreadableFileIsMovedAsideNotOverwritten) {
    const auto path = folder / "settings.ini";
    // The temporary stream closes at the end of the statement, so the bytes are on file before
    // they are read back.
    std::ofstream(path) << "this is [not a key file\n\x01\x02";
    const std::string original = readFile(path);
    UserDefaults defaults(path.string());
    EXPECT_FALSE(defaults.hasKey("this is [not a key file"));
    defaults.setString("DocumentMode", "edit");
    EXPECT_EQ(readFile(folder / "settings.ini.unreadable"), original);
    // A second instance on the same path shows that the new value reached the file and not just
    // memory.
    EXPECT_EQ(UserDefaults(path.string()).stringForKey("DocumentMode"), "edit");
}

TEST_F(UserDefaultsTest, AFailedSaveKeepsTheValueAndSaysSo) {
    // A regular file stands where the settings folder would have to be, so nothing can be created
    // below it, whatever the user's permissions.
    std::ofstream(folder / "file") << "x";
    UserDefaults defaults((folder / "file" / "settings.ini").string());
    defaults.setString("DocumentMode", "read");
    EXPECT_EQ(defaults.stringForKey("DocumentMode"), "read");
    EXPECT_FALSE(defaults.synchronize());
    EXPECT_FALSE(defaults.lastError().empty());
}
