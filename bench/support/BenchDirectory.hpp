#pragma once
// A temporary directory of a benchmark's own for the files it reads and writes, removed with
// the files it named when it goes.

#include <glib.h>

#include <cstdio>
#include <string>
#include <vector>

namespace quillmere::bench {

class BenchDirectory {
public:
    // Made under the system's temporary directory, named `prefix` and six random characters;
    // `path` stays empty where it cannot be made.
    explicit BenchDirectory(const std::string& prefix) {
        std::string pattern = std::string(g_get_tmp_dir()) + "/" + prefix + "XXXXXX";
        if (g_mkdtemp(pattern.data()))
            path = pattern;
    }
    ~BenchDirectory() {
        for (const std::string& file : files)
            std::remove(file.c_str());
        std::remove(path.c_str());
    }
    BenchDirectory(const BenchDirectory&) = delete;
    BenchDirectory& operator=(const BenchDirectory&) = delete;

    // The path of a file `name` in the directory, removed with it.
    std::string file(const std::string& name) {
        files.push_back(path + "/" + name);
        return files.back();
    }
    // The same, with `bytes` written into the file.
    std::string write(const std::string& name, const std::string& bytes) {
        const std::string written = file(name);
        std::FILE* stream = std::fopen(written.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), stream);
        std::fclose(stream);
        return written;
    }

    std::string path;

private:
    std::vector<std::string> files;
};

} // namespace quillmere::bench
