#include "support/TemporaryDirectory.hpp"

#include <glib.h>

#include <cstdio>
#include <cstdlib>
#include <system_error>

namespace testsupport {

TemporaryDirectory::TemporaryDirectory() {
    GError* error = nullptr;
    // g_dir_make_tmp picks a unique name under $TMPDIR (or /tmp) with mode 0700.
    gchar* made = g_dir_make_tmp("quillmere-test-XXXXXX", &error);
    if (!made) {
        std::fprintf(stderr, "cannot make a temporary directory: %s\n", error->message);
        g_error_free(error);
        std::abort();
    }
    path_ = made;
    g_free(made);
}

TemporaryDirectory::~TemporaryDirectory() {
    // QM_KEEP_PICTURES keeps what a test drew for a look by eye.
    if (std::getenv("QM_KEEP_PICTURES")) {
        std::printf("files kept in %s\n", path_.c_str());
        return;
    }
    std::error_code ignored; // a leftover in /tmp must not fail a test that passed
    std::filesystem::remove_all(path_, ignored);
}

} // namespace testsupport
