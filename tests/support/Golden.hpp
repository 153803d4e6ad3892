#pragma once

// Golden files: dumps of a structure (line fragments, style runs) kept under tests/fixtures and
// compared as text, so that a failure shows what moved. Each file begins with one line saying
// what it shows; the dump follows. Setting QM_UPDATE_GOLDEN=1 makes every golden test write its
// file anew from what the code gives now (then read the difference before committing it).

#include <string>
#include <string_view>

namespace testsupport {

// Whether QM_UPDATE_GOLDEN is set.
bool updatingGoldens();

// The dump the golden file `name` (below tests/fixtures) holds after its first line, which
// must read `about`; when it reads otherwise the answer says so, and so differs from any dump.
// While updating, writes `about` and `dump` to the file first.
std::string golden(std::string_view name, std::string_view about, std::string_view dump);

} // namespace testsupport
