#include "platform/foundation/MainThread.hpp"

#include <glib.h>
#include <gtest/gtest.h>

namespace {

// Pins every font to DejaVu (see fonts.conf) before anything asks fontconfig or Pango for a font:
// fontconfig reads its configuration once, on first use. That first use can come before main(),
// since some test tables measure text while they are built, so this runs as a constructor of the
// highest priority, before every ordinary static initialiser of the program.
__attribute__((constructor(101))) void pinFonts() {
    g_setenv("FONTCONFIG_FILE", QM_TEST_FONTS_CONF, TRUE);
}

} // namespace

int main(int argc, char** argv) {
    // A call from the wrong thread is a fault in every test: stop at once so it is seen.
    platform::setMainThreadViolationMode(platform::MainThreadViolationMode::stop);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
