#include "support/Fixtures.hpp"

#include "platform/foundation/Unicode.hpp"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace testsupport {

std::string fixturePath(std::string_view name) {
    return std::string(QM_TEST_DATA_DIR) + "/" + std::string(name);
}

std::string readFixture(std::string_view name) {
    const std::string path = fixturePath(name);
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        // Abort rather than fail one expectation: callers build test tables from the text.
        std::fprintf(stderr, "missing test fixture: %s\n", path.c_str());
        std::abort();
    }
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

std::u16string readFixtureText(std::string_view name) {
    return platform::utf16FromUTF8(readFixture(name));
}

} // namespace testsupport
