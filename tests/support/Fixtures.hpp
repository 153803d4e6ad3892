#pragma once

// The files the tests read all live under tests/fixtures in the tree; these helpers find and read
// them. A missing fixture is a broken checkout, not a result: reading one stops the program with
// its path, so a test never goes on with an empty text and passes by accident.

#include <string>
#include <string_view>

namespace testsupport {

// The absolute path of a file below tests/fixtures ("images/picture.png").
std::string fixturePath(std::string_view name);

// The bytes of a fixture; aborts with the path when it cannot be read.
std::string readFixture(std::string_view name);

// A UTF-8 fixture as UTF-16 text; aborts with the path when it cannot be read.
std::u16string readFixtureText(std::string_view name);

} // namespace testsupport
