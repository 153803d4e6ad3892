#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace platform {

// Why reading or writing a file failed: the errno value and the path it concerns, with a
// sentence a person can act on.
struct FileError {
    int code = 0;     // errno
    std::string path; // the file or folder the failure concerns
    // "You don't have permission to write to “notes”." and the like.
    std::string description() const;
};

// What a file looked like on disk when the program last read or wrote it. A later stamp that
// differs means another program changed, replaced or deleted the file.
struct FileStamp {
    bool exists = false;
    std::int64_t size = 0;              // bytes
    std::int64_t modificationNanos = 0; // st_mtim in nanoseconds since the epoch
    std::uint64_t inode = 0;            // a rename over the file (an atomic save) changes it
    std::uint64_t device = 0;

    static FileStamp of(const std::string& path);
    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

// The whole contents of a file, or why it could not be read (no permission, a folder, gone).
struct FileContents {
    std::string bytes;
    std::optional<FileError> error;
};
FileContents readWholeFile(const std::string& path);

// The system calls an atomic save makes, behind a seam so that tests can make any one of them
// fail (a write that stops half way, a full disk, a read-only folder) without a real fault.
class FileSystemCalls {
public:
    virtual ~FileSystemCalls() = default;
    // mkstemp: replaces the trailing XXXXXX of pathTemplate; -1 with errno set on failure.
    virtual int makeTemporary(std::string& pathTemplate);
    virtual ssize_t write(int fd, const char* bytes, std::size_t count);
    virtual int fsync(int fd);
    virtual int close(int fd);
    virtual int rename(const std::string& from, const std::string& to);

    static FileSystemCalls& standard();
};

// Replaces the file at path with bytes so that at every moment the path holds either the old
// contents whole or the new contents whole: the bytes go to a temporary file in the same folder,
// which is flushed to the disk and then renamed over the old one. A symbolic link is followed
// and its target replaced (the link stays a link); the new file keeps the old one's permission
// bits. On failure the temporary file is removed and the old file is untouched.
std::optional<FileError> writeFileAtomically(const std::string& path, std::string_view bytes,
                                             FileSystemCalls& calls = FileSystemCalls::standard());

} // namespace platform
