#include "platform/foundation/FileAccess.hpp"

#include "platform/foundation/URL.hpp"

#include <glib.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <utility>

namespace platform {

namespace {

// A size for people: whole megabytes of 2^20 bytes, rounded up so that a file just over the
// limit does not read as the limit itself.
std::string megabytes(std::int64_t bytes) {
    constexpr std::int64_t megabyte = std::int64_t(1) << 20;
    return std::to_string((bytes + megabyte - 1) / megabyte) + " MB";
}

} // namespace

std::string FileError::description() const {
    std::string name = "“" + lastPathComponent(path) + "”";
    switch (code) {
    case EACCES:
    case EPERM:
        return "You don't have permission to access " + name + ".";
    case EROFS:
        return "The volume of " + name + " is read-only.";
    case ENOSPC:
    case EDQUOT:
        return "There isn't enough space on the disk for " + name + ".";
    case EISDIR:
        return name + " is a folder, not a file.";
    case ENOENT:
        return "The file " + name + " doesn't exist.";
    case ENODEV:
        return name + " is not a regular file (it is a device, a pipe or a socket), so it can't "
                      "be opened as a document.";
    case EFBIG:
        if (size >= 0)
            return name + " is too large to open (" + megabytes(size) + "; the limit is " +
                   megabytes(maxReadableFileSize) + ").";
        return name + ": " + g_strerror(code) + ".";
    default:
        return name + ": " + g_strerror(code) + ".";
    }
}

FileStamp FileStamp::of(const std::string& path) {
    FileStamp stamp;
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return stamp;
    stamp.exists = true;
    stamp.size = info.st_size;
    stamp.modificationNanos =
        std::int64_t(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
    stamp.inode = info.st_ino;
    stamp.device = info.st_dev;
    return stamp;
}

OpenedFile OpenedFile::open(const std::string& path, std::int64_t maxSize) {
    OpenedFile file;
    file.path_ = path;
    file.maxSize_ = maxSize;
    // O_NONBLOCK: opening a FIFO waits for a writer, and some devices wait for a carrier.
    // O_NOCTTY: a terminal named as a file must not become the program's controlling one.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        file.error_ = FileError{errno, path};
        return file;
    }
    // The descriptor is checked, not the path: what is read is what was checked.
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        file.error_ = FileError{errno, path};
    } else if (S_ISDIR(info.st_mode)) {
        file.error_ = FileError{EISDIR, path};
    } else if (!S_ISREG(info.st_mode)) {
        file.error_ = FileError{ENODEV, path};
    } else if (info.st_size > maxSize) {
        file.error_ = FileError{EFBIG, path, info.st_size};
    }
    if (file.error_) {
        ::close(fd);
        return file;
    }
    // A regular file never blocks; reads go back to the ordinary mode all the same.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    file.fd_ = fd;
    file.size_ = info.st_size;
    return file;
}

OpenedFile::OpenedFile(OpenedFile&& other) noexcept
    : path_(std::move(other.path_)), fd_(std::exchange(other.fd_, -1)), size_(other.size_),
      maxSize_(other.maxSize_), error_(std::move(other.error_)) {}

OpenedFile& OpenedFile::operator=(OpenedFile&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        path_ = std::move(other.path_);
        fd_ = std::exchange(other.fd_, -1);
        size_ = other.size_;
        maxSize_ = other.maxSize_;
        error_ = std::move(other.error_);
    }
    return *this;
}

OpenedFile::~OpenedFile() {
    if (fd_ >= 0)
        ::close(fd_);
}

FileContents readOpenedFile(OpenedFile& file) {
    FileContents result;
    if (file.error() || file.fd() < 0) {
        result.error = file.error().value_or(FileError{EBADF, file.path()});
        return result;
    }
    // One allocation for a file that keeps its size; a growing one is cut off one byte past the
    // limit, which is enough to know that it is too large.
    const std::int64_t wanted = file.maxSize() + 1;
    result.bytes.reserve(std::size_t(std::min(file.size(), file.maxSize())));
    char buffer[65536];
    while (std::int64_t(result.bytes.size()) < wanted) {
        const std::size_t room =
            std::size_t(std::min<std::int64_t>(sizeof buffer, wanted - result.bytes.size()));
        ssize_t count = ::read(file.fd(), buffer, room);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0) {
            result.error = FileError{errno, file.path()};
            result.bytes.clear();
            return result;
        }
        if (count == 0)
            break;
        result.bytes.append(buffer, std::size_t(count));
    }
    if (std::int64_t(result.bytes.size()) > file.maxSize()) {
        result.error = FileError{EFBIG, file.path(), std::int64_t(result.bytes.size())};
        result.bytes = std::string();
    }
    return result;
}

FileContents readWholeFile(const std::string& path, std::int64_t maxSize) {
    OpenedFile file = OpenedFile::open(path, maxSize);
    return readOpenedFile(file);
}

int FileSystemCalls::makeTemporary(std::string& pathTemplate) {
    return ::mkostemp(pathTemplate.data(), O_CLOEXEC);
}
int FileSystemCalls::openForWriting(const std::string& path) {
    return ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
}
ssize_t FileSystemCalls::write(int fd, const char* bytes, std::size_t count) {
    return ::write(fd, bytes, count);
}
int FileSystemCalls::truncate(int fd, off_t length) { return ::ftruncate(fd, length); }
int FileSystemCalls::fsync(int fd) { return ::fsync(fd); }
int FileSystemCalls::close(int fd) { return ::close(fd); }
int FileSystemCalls::rename(const std::string& from, const std::string& to) {
    return ::rename(from.c_str(), to.c_str());
}

FileSystemCalls& FileSystemCalls::standard() {
    static FileSystemCalls calls;
    return calls;
}

bool mayWriteFile(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return true; // not there: a new file
    // Marked read-only for everyone: locked, even for root, whom the permissions do not stop.
    if (S_ISREG(info.st_mode) && (info.st_mode & 0222) == 0)
        return false;
    if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0)
        return true;
    return errno != EACCES && errno != EPERM && errno != EROFS;
}

namespace {

constexpr std::string_view temporaryMarker = ".quillmere-";

// The file a save must replace: the target of a symbolic link (followed through every link),
// or the path itself for a file that does not exist yet.
std::string resolvedTarget(const std::string& path) {
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved))
        return resolved;
    // A dangling link names a file still to be made: follow the link text once.
    char link[PATH_MAX];
    ssize_t length = ::readlink(path.c_str(), link, sizeof link - 1);
    if (length > 0) {
        link[length] = '\0';
        if (link[0] == '/')
            return link;
        std::size_t slash = path.find_last_of('/');
        return (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + link;
    }
    return path;
}

std::string folderOf(const std::string& path) {
    std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : path.substr(0, slash + 1);
}

mode_t currentUmask() {
    mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

std::int64_t nowNanos() {
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return std::int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

void syncFolder(const std::string& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return; // the rename is done; a folder we cannot open is only less durable
    ::fsync(fd);
    ::close(fd);
}

// Gives the new file at fd every extended attribute of the file at path (user attributes, the
// ACL, security labels); false when one of them cannot be read or set.
bool copyExtendedAttributes(const std::string& path, int fd) {
    ssize_t size = ::llistxattr(path.c_str(), nullptr, 0);
    if (size < 0)
        return errno == ENOTSUP; // a file system without attributes has none to lose
    std::string names(std::size_t(size), '\0');
    size = ::llistxattr(path.c_str(), names.data(), names.size());
    if (size < 0)
        return false;
    names.resize(std::size_t(size));
    for (std::size_t at = 0; at < names.size();) {
        std::string name = names.c_str() + at;
        at += name.size() + 1;
        if (name.empty())
            continue;
        ssize_t length = ::lgetxattr(path.c_str(), name.c_str(), nullptr, 0);
        if (length < 0)
            return false;
        std::string value(std::size_t(length), '\0');
        length = ::lgetxattr(path.c_str(), name.c_str(), value.data(), value.size());
        if (length < 0)
            return false;
        if (::fsetxattr(fd, name.c_str(), value.data(), std::size_t(length), 0) != 0)
            return false;
    }
    return true;
}

bool writeAll(FileSystemCalls& calls, int fd, std::string_view bytes, int& code) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        ssize_t count = calls.write(fd, bytes.data() + written, bytes.size() - written);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0) {
            code = count < 0 ? errno : EIO;
            return false;
        }
        written += std::size_t(count);
    }
    return true;
}

// Writes bytes over the file itself, keeping its inode, links, owner and attributes. The old
// contents are read first and written back when the new ones cannot be written whole.
std::optional<FileError> writeInPlace(const std::string& target, std::string_view bytes,
                                      FileSystemCalls& calls) {
    int fd = calls.openForWriting(target);
    if (fd < 0)
        return FileError{errno, target};
    FileContents old = readWholeFile(target);
    // Room for the whole new text first, so that a full disk stops the save before it starts.
    if (bytes.size() > 0) {
        int reserved = ::posix_fallocate(fd, 0, off_t(bytes.size()));
        if (reserved == ENOSPC || reserved == EDQUOT || reserved == EFBIG) {
            calls.close(fd);
            return FileError{reserved, target};
        }
    }
    int code = 0;
    bool done = writeAll(calls, fd, bytes, code);
    if (done && calls.truncate(fd, off_t(bytes.size())) != 0) {
        code = errno;
        done = false;
    }
    if (done && calls.fsync(fd) != 0) {
        code = errno;
        done = false;
    }
    if (!done) {
        if (!old.error) {
            // Put the old contents back, with the plain calls: the fault was in the new write.
            std::size_t at = 0;
            while (at < old.bytes.size()) {
                ssize_t count =
                    ::pwrite(fd, old.bytes.data() + at, old.bytes.size() - at, off_t(at));
                if (count < 0 && errno == EINTR)
                    continue;
                if (count <= 0)
                    break;
                at += std::size_t(count);
            }
            if (::ftruncate(fd, off_t(old.bytes.size())) == 0)
                ::fsync(fd);
        }
        calls.close(fd);
        return FileError{code, target};
    }
    if (calls.close(fd) != 0)
        return FileError{errno, target};
    return std::nullopt;
}

} // namespace

bool isSaveTemporaryOf(const std::string& fileName, const std::string& candidateName) {
    const std::string prefix = "." + fileName + std::string(temporaryMarker);
    return candidateName.size() == prefix.size() + 6 && candidateName.starts_with(prefix);
}

int removeStaleSaveTemporaries(const std::string& path, std::int64_t notAfterNanos) {
    std::string target = resolvedTarget(path);
    std::string folder = folderOf(target);
    std::string name = lastPathComponent(target);
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return 0;
    int removed = 0;
    while (dirent* entry = ::readdir(dir)) {
        if (!isSaveTemporaryOf(name, entry->d_name))
            continue;
        std::string candidate = folder + entry->d_name;
        struct stat info {};
        if (::lstat(candidate.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
            info.st_uid != ::geteuid())
            continue;
        std::int64_t changed =
            std::int64_t(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
        if (changed < notAfterNanos && ::unlink(candidate.c_str()) == 0)
            ++removed;
    }
    ::closedir(dir);
    return removed;
}

std::optional<FileError> writeFileAtomically(const std::string& path, std::string_view bytes,
                                             FileSystemCalls& calls) {
    const std::int64_t started = nowNanos();
    std::string target = resolvedTarget(path);
    struct stat old {};
    bool hadFile = ::stat(target.c_str(), &old) == 0;
    if (hadFile && S_ISDIR(old.st_mode))
        return FileError{EISDIR, target};
    std::string folder = folderOf(target);
    removeStaleSaveTemporaries(target, started);

    // Another name for the same file would keep the old text after a rename.
    if (hadFile && old.st_nlink > 1)
        return writeInPlace(target, bytes, calls);

    std::string temporary =
        folder + "." + lastPathComponent(target) + std::string(temporaryMarker) + "XXXXXX";
    int fd = calls.makeTemporary(temporary);
    if (fd < 0) {
        int code = errno;
        // A folder we may not write in still lets us write a file in it that we may write.
        if (hadFile && (code == EACCES || code == EPERM))
            return writeInPlace(target, bytes, calls);
        return FileError{code, folder};
    }
    auto discard = [&] {
        calls.close(fd);
        ::unlink(temporary.c_str());
    };
    auto fail = [&](int code) -> std::optional<FileError> {
        discard();
        return FileError{code, target};
    };
    mode_t mode = hadFile ? (old.st_mode & 07777) : (0666 & ~currentUmask());
    if (hadFile) {
        // The new file must be the old one in all but its contents: the same owner and group
        // (which only root may give away), mode and attributes. What cannot be kept is kept by
        // writing in place instead.
        struct stat made {};
        bool same = ::fchown(fd, old.st_uid, old.st_gid) == 0 && ::fchmod(fd, mode) == 0 &&
                    ::fstat(fd, &made) == 0 && made.st_uid == old.st_uid &&
                    made.st_gid == old.st_gid && copyExtendedAttributes(target, fd);
        if (!same) {
            discard();
            return writeInPlace(target, bytes, calls);
        }
    } else {
        ::fchmod(fd, mode);
    }
    int code = 0;
    if (!writeAll(calls, fd, bytes, code))
        return fail(code);
    if (calls.fsync(fd) != 0)
        return fail(errno);
    if (calls.close(fd) != 0) {
        code = errno;
        ::unlink(temporary.c_str());
        return FileError{code, target};
    }
    if (calls.rename(temporary, target) != 0) {
        code = errno;
        ::unlink(temporary.c_str());
        // A sticky folder may refuse the rename over a file that we may still write.
        if (hadFile && (code == EACCES || code == EPERM))
            return writeInPlace(target, bytes, calls);
        return FileError{code, target};
    }
    syncFolder(folder);
    return std::nullopt;
}

} // namespace platform
