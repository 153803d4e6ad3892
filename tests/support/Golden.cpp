#include "support/Golden.hpp"

#include "support/Fixtures.hpp"

#include <cstdlib>
#include <fstream>

namespace testsupport {

bool updatingGoldens() {
    const char* value = std::getenv("QM_UPDATE_GOLDEN");
    return value && *value && std::string_view(value) != "0";
}

std::string golden(std::string_view name, std::string_view about, std::string_view dump) {
    if (updatingGoldens()) {
        std::ofstream file(fixturePath(name), std::ios::binary | std::ios::trunc);
        file << about << '\n' << dump;
    }
    const std::string text = readFixture(name);
    const std::size_t end = text.find('\n');
    const std::string_view first =
        std::string_view(text).substr(0, end == std::string::npos ? text.size() : end);
    if (first != about)
        return "the first line of " + std::string(name) + " reads \"" + std::string(first) +
               "\" instead of \"" + std::string(about) + "\"\n";
    return end == std::string::npos ? std::string() : text.substr(end + 1);
}

} // namespace testsupport
