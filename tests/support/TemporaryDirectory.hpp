#pragma once

// A fresh, empty directory of its own for one test, removed with everything in it when the
// object goes away (kept when QM_KEEP_PICTURES is set). Tests run in parallel processes, so no
// two may share a file name.

#include <filesystem>
#include <string>

namespace testsupport {

class TemporaryDirectory {
public:
    // Aborts when no directory can be made: no test can run without one.
    TemporaryDirectory();
    ~TemporaryDirectory();
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // The path of a file inside the directory.
    std::filesystem::path file(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_; // absolute; exists from construction until destruction
};

} // namespace testsupport
