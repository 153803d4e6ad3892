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
    int code = 0;           // errno
    std::string path;       // the file or folder the failure concerns
    std::int64_t size = -1; // bytes of a file refused as too large to read (EFBIG); -1: not known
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

// The largest file the program reads: 64 MiB, far beyond any real Markdown document or picture
// (a long book is a few megabytes), yet small enough that its text, layout and rendering stay
// near a gigabyte of memory (the preview of 64 MiB of prose peaks at about 0.9 GB). A larger
// file is refused before anything is read.
constexpr std::int64_t maxReadableFileSize = std::int64_t(64) << 20;

// A file opened for reading, checked before any byte is read: it is a regular file no larger
// than the limit. A FIFO, a socket or a device (also behind a symbolic link) is refused with
// ENODEV, a folder with EISDIR, a larger file with EFBIG and its size. Opening does not block:
// a FIFO without a writer would otherwise hold the thread forever. Move-only; closes the file.
class OpenedFile {
public:
    static OpenedFile open(const std::string& path, std::int64_t maxSize = maxReadableFileSize);
    OpenedFile(OpenedFile&& other) noexcept;
    OpenedFile& operator=(OpenedFile&& other) noexcept;
    OpenedFile(const OpenedFile&) = delete;
    OpenedFile& operator=(const OpenedFile&) = delete;
    ~OpenedFile();

    int fd() const { return fd_; }                    // -1 when it failed
    std::int64_t size() const { return size_; }       // bytes when opened
    std::int64_t maxSize() const { return maxSize_; } // bytes
    const std::optional<FileError>& error() const { return error_; }
    const std::string& path() const { return path_; }

private:
    OpenedFile() = default;
    std::string path_;
    int fd_ = -1;
    std::int64_t size_ = 0;
    std::int64_t maxSize_ = maxReadableFileSize;
    std::optional<FileError> error_;
};

// The whole contents of a file, or why it could not be read (no permission, a folder, gone, not
// a regular file, too large).
struct FileContents {
    std::string bytes;
    std::optional<FileError> error;
};
// Reads what an opened file holds from where it stands, at most its limit: a file that grows
// while it is read past the limit is refused (EFBIG) after limit + 1 bytes.
FileContents readOpenedFile(OpenedFile& file);
FileContents readWholeFile(const std::string& path, std::int64_t maxSize = maxReadableFileSize);

// The system calls a save makes, behind a seam so that tests can make any one of them fail (a
// write that stops half way, a full disk, a read-only folder) without a real fault.
class FileSystemCalls {
public:
    virtual ~FileSystemCalls() = default;
    // mkstemp: replaces the trailing XXXXXX of pathTemplate; -1 with errno set on failure.
    virtual int makeTemporary(std::string& pathTemplate);
    // open(path, O_WRONLY) of an existing file, for writing it in place; -1 with errno set.
    virtual int openForWriting(const std::string& path);
    virtual ssize_t write(int fd, const char* bytes, std::size_t count);
    virtual int truncate(int fd, off_t length);
    virtual int fsync(int fd);
    virtual int close(int fd);
    virtual int rename(const std::string& from, const std::string& to);

    static FileSystemCalls& standard();
};

// Whether the person may write the existing file at path: its permission bits or ACL allow it
// for the effective user, and it is not marked read-only for everyone (which root could still
// write). A file that does not exist counts as writable.
bool mayWriteFile(const std::string& path);

// The temporary files a save of path makes next to the file: ".<name>.quillmere-XXXXXX".
bool isSaveTemporaryOf(const std::string& fileName, const std::string& candidateName);

// Removes what saves of the file at path left behind when they were killed half way: temporary
// files of our own pattern for this file's name, owned by this user and last changed before
// notAfterNanos (nanoseconds since the epoch). Returns how many were removed.
int removeStaleSaveTemporaries(const std::string& path, std::int64_t notAfterNanos);

// Replaces the file at path with bytes, keeping what other names, programs and people rely on:
// - Normally the bytes go to a temporary file in the same folder, which takes the old file's
//   permission bits, owner, group and extended attributes (and so its ACL), is flushed to the
//   disk and is then renamed over the old one: at every moment the path holds either the old
//   contents whole or the new contents whole.
// - When that would break something, the file is written in place instead, as GIO's
//   g_file_replace does: when it has more than one hard link, when its owner, group or extended
//   attributes cannot be given to a new file, or when the folder does not let us make a file or
//   rename over it. The old contents are kept in memory and written back when the new ones
//   cannot be written whole.
// A symbolic link is followed and its target replaced (the link stays a link). Temporary files
// that earlier saves of the file left behind are removed first. On failure the old file is
// untouched and no temporary file is left.
std::optional<FileError> writeFileAtomically(const std::string& path, std::string_view bytes,
                                             FileSystemCalls& calls = FileSystemCalls::standard());

} // namespace platform
