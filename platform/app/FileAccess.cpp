/*
 * Reads whole files and replaces them atomically, turning errno values into FileError results
 * instead of throwing them. A save resolves links to the real target, writes and flushes a
 * temporary file beside it, renames that over the target and then flushes the folder. The steps of
 * a save that tests want to fail go through FileSystemCalls, whose standard object forwards to the
 * system; the remaining calls go to the system directly.
 */
#include "platform/app/FileAccess.hpp"

#include "platform/foundation/URL.hpp"

#include <glib.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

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
    // Any other code gets the system's own text after the file name.
    default:
        return name + ": " + g_strerror(code) + ".";
    }
}

// Follows symbolic links, so the stamp describes the target. When stat fails for whatever reason
// the default stamp is returned, and two such stamps compare equal.
FileStamp FileStamp::of(const std::string& path) {
    FileStamp stamp;
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return stamp;
    stamp.exists = true;
    stamp.size = info.st_size;
    // Whole seconds and the remainder are joined into one number: 2 s and 5 ns give 2000000005.
    stamp.modificationNanos =
        std::int64_t(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
    stamp.inode = info.st_ino;
    stamp.device = info.st_dev;
    return stamp;
}

FileContents readWholeFile(const std::string& path) {
    FileContents result;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        result.error = FileError{errno, path};
        return result;
    }
    struct stat info {};
    // Opening a folder read-only succeeds, so it has to be recognised here to get a clear error.
    if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        ::close(fd);
        result.error = FileError{EISDIR, path};
        return result;
    }
    char buffer[65536];
    for (;;) {
        // A read may return fewer bytes than asked for; only a count of 0 marks the end of the
        // file.
        ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0) {
            result.error = FileError{errno, path};
            // Bytes read before the failure are dropped, so a caller never takes part of a file
            // for the whole.
            result.bytes.clear();
            break;
        }
        if (count == 0)
            break;
        result.bytes.append(buffer, std::size_t(count));
    }
    ::close(fd);
    return result;
}

int FileSystemCalls::makeTemporary(std::string& pathTemplate) {
    // mkostemp writes the chosen name into the string's own buffer, which is why the template is
    // passed by reference and not const.
    return ::mkostemp(pathTemplate.data(), O_CLOEXEC);
}
ssize_t FileSystemCalls::write(int fd, const char* bytes, std::size_t count) {
    return ::write(fd, bytes, count);
}
int FileSystemCalls::fsync(int fd) { return ::fsync(fd); }
int FileSystemCalls::close(int fd) { return ::close(fd); }
int FileSystemCalls::rename(const std::string& from, const std::string& to) {
    return ::rename(from.c_str(), to.c_str());
}

FileSystemCalls& FileSystemCalls::standard() {
    static FileSystemCalls calls;
    return calls;
}

namespace {

// The file a save must replace: the target of a symbolic link (followed through every link),
// or the path itself for a file that does not exist yet.
std::string resolvedTarget(const std::string& path) {
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved))
        return resolved;
    // A dangling link names a file still to be made: follow the link text once.
    char link[PATH_MAX];
    ssize_t length = ::readlink(path.c_str(), link, sizeof link - 1);
    // readlink gives -1 for a path that is no link, and it adds no terminator, hence the byte kept
    // free above.
    if (length > 0) {
        link[length] = '\0';
        if (link[0] == '/')
            return link;
        std::size_t slash = path.find_last_of('/');
        // A relative link counts from the folder that holds it: "notes/a.md" with the link text
        // "../b.md" gives "notes/../b.md".
        return (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + link;
    }
    return path;
}

mode_t currentUmask() {
    // The mask can only be read by setting one, so it is set to 0 and put straight back.
    mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// Flushes the folder's entry for the new name, which flushing the file alone does not cover.
void syncFolder(const std::string& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return; // the rename is done; a folder we cannot open is only less durable
    ::fsync(fd);
    ::close(fd);
}

} // namespace

std::optional<FileError> writeFileAtomically(const std::string& path, std::string_view bytes,
                                             FileSystemCalls& calls) {
    std::string target = resolvedTarget(path);
    struct stat old {};
    bool hadFile = ::stat(target.c_str(), &old) == 0;
    if (hadFile && S_ISDIR(old.st_mode))
        return FileError{EISDIR, target};

    std::size_t slash = target.find_last_of('/');
    std::string folder = slash == std::string::npos ? "." : target.substr(0, slash + 1);
    // The temporary file sits beside the target because rename cannot cross file systems. For
    // "notes/a.md" the template is "notes/.a.md.XXXXXX".
    std::string temporary = folder + "." + lastPathComponent(target) + ".XXXXXX";
    int fd = calls.makeTemporary(temporary);
    if (fd < 0)
        return FileError{errno, folder};

    // For failures while fd is still open. The code is passed by value, so the close and unlink
    // here cannot overwrite the errno being reported.
    auto fail = [&](int code) -> std::optional<FileError> {
        calls.close(fd);
        ::unlink(temporary.c_str());
        return FileError{code, target};
    };
    // mkostemp creates the file for its owner only, so the mode is set by hand: the old file's
    // bits, or what a new file would get, 0644 with a umask of 022.
    mode_t mode = hadFile ? (old.st_mode & 07777) : (0666 & ~currentUmask());
    ::fchmod(fd, mode);
    if (hadFile && ::fchown(fd, old.st_uid, old.st_gid) != 0) {
        // Not the owner's file: it becomes ours, as with any editor that saves by renaming.
    }
    std::size_t written = 0;
    while (written < bytes.size()) {
        // A write may take only part: if 4 of 10 bytes go out, the next turn sends 6 from offset
        // 4. Empty contents skip the loop and leave an empty file.
        ssize_t count = calls.write(fd, bytes.data() + written, bytes.size() - written);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return fail(count < 0 ? errno : EIO);
        written += std::size_t(count);
    }
    // The bytes must be on disk before the rename, or a crash could leave the new name on
    // incomplete contents.
    if (calls.fsync(fd) != 0)
        return fail(errno);
    // fail would close the descriptor a second time, so from here on the clean-up is written out,
    // saving errno before unlink can change it.
    if (calls.close(fd) != 0) {
        int code = errno;
        ::unlink(temporary.c_str());
        return FileError{code, target};
    }
    if (calls.rename(temporary, target) != 0) {
        int code = errno;
        ::unlink(temporary.c_str());
        return FileError{code, target};
    }
    syncFolder(folder);
    return std::nullopt;
}

} // namespace platform
