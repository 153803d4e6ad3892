#include "platform/app/AppTestSupport.hpp"

#include "platform/foundation/FileAccess.hpp"
#include "support/FifoWriter.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace platform;
using apptest::contentsOf;
using apptest::TempFolder;
using apptest::writeFile;

namespace {

// Fails one system call of a save the way a real fault would.
class FaultyCalls : public FileSystemCalls {
public:
    enum class Fault { none, halfWrite, diskFull, readOnlyFolder, fsyncFails, renameFails };
    // folderRefuses: the folder does not let us make a file in it (EACCES), on top of fault.
    explicit FaultyCalls(Fault fault, bool folderRefuses = false)
        : fault_(fault), folderRefuses_(folderRefuses) {}

    int makeTemporary(std::string& pathTemplate) override {
        if (fault_ == Fault::readOnlyFolder) {
            errno = EROFS;
            return -1;
        }
        if (folderRefuses_) {
            errno = EACCES;
            return -1;
        }
        return FileSystemCalls::makeTemporary(pathTemplate);
    }
    ssize_t write(int fd, const char* bytes, std::size_t count) override {
        if (fault_ == Fault::diskFull) {
            errno = ENOSPC;
            return -1;
        }
        if (fault_ == Fault::halfWrite) {
            if (writtenSoFar_ > 0) {
                errno = EIO;
                return -1;
            }
            std::size_t half = count / 2;
            writtenSoFar_ += half;
            return FileSystemCalls::write(fd, bytes, half);
        }
        return FileSystemCalls::write(fd, bytes, count);
    }
    int fsync(int fd) override {
        if (fault_ == Fault::fsyncFails) {
            errno = EIO;
            return -1;
        }
        return FileSystemCalls::fsync(fd);
    }
    int rename(const std::string& from, const std::string& to) override {
        if (fault_ == Fault::renameFails) {
            errno = EXDEV;
            return -1;
        }
        return FileSystemCalls::rename(from, to);
    }

private:
    Fault fault_;
    bool folderRefuses_;
    std::size_t writtenSoFar_ = 0;
};

// A folder the test's ordinary user may write in (the temporary folder is root's when root runs
// the tests).
void openToEveryone(const std::string& folder) { chmod(folder.c_str(), 0777); }

ino_t inodeOf(const std::string& path) {
    struct stat info {};
    stat(path.c_str(), &info);
    return info.st_ino;
}

int entriesIn(const std::string& folder) {
    int count = 0;
    DIR* dir = opendir(folder.c_str());
    while (dirent* entry = readdir(dir))
        if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
            ++count;
    closedir(dir);
    return count;
}

} // namespace

TEST(FileAccess, AtomicWriteReplacesTheFileAndKeepsItsPermissions) {
    TempFolder folder;
    std::string path = folder.file("notes.md");
    writeFile(path, "old");
    chmod(path.c_str(), 0640);
    ASSERT_FALSE(writeFileAtomically(path, "new text"));
    EXPECT_EQ(contentsOf(path), "new text");
    struct stat info {};
    stat(path.c_str(), &info);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(entriesIn(folder.path()), 1) << "no temporary file is left";
}

TEST(FileAccess, AtomicWriteFollowsASymbolicLinkAndReplacesItsTarget) {
    TempFolder folder;
    std::string target = folder.file("real.md");
    std::string link = folder.file("link.md");
    writeFile(target, "old");
    ASSERT_EQ(symlink("real.md", link.c_str()), 0);
    ASSERT_FALSE(writeFileAtomically(link, "through the link"));
    struct stat info {};
    lstat(link.c_str(), &info);
    EXPECT_TRUE(S_ISLNK(info.st_mode)) << "the link stays a link";
    EXPECT_EQ(contentsOf(target), "through the link");
}

TEST(FileAccess, AFaultLeavesTheOldFileWholeAndNoTemporaryFile) {
    struct Case {
        FaultyCalls::Fault fault;
        int code;
    };
    const Case cases[] = {
        {FaultyCalls::Fault::halfWrite, EIO},        {FaultyCalls::Fault::diskFull, ENOSPC},
        {FaultyCalls::Fault::readOnlyFolder, EROFS}, {FaultyCalls::Fault::fsyncFails, EIO},
        {FaultyCalls::Fault::renameFails, EXDEV},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        std::string path = folder.file("notes.md");
        writeFile(path, "the old contents, whole");
        FaultyCalls calls(c.fault);
        std::optional<FileError> error = writeFileAtomically(path, std::string(10000, 'x'), calls);
        ASSERT_TRUE(error) << int(c.fault);
        EXPECT_EQ(error->code, c.code) << int(c.fault);
        EXPECT_FALSE(error->description().empty());
        EXPECT_EQ(contentsOf(path), "the old contents, whole") << int(c.fault);
        EXPECT_EQ(entriesIn(folder.path()), 1) << int(c.fault);
    }
}

TEST(FileAccess, WritingOverAFolderFails) {
    TempFolder folder;
    std::string path = folder.file("sub");
    mkdir(path.c_str(), 0755);
    std::optional<FileError> error = writeFileAtomically(path, "x");
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, EISDIR);
    EXPECT_NE(error->description().find("“sub”"), std::string::npos);
}

TEST(FileAccess, ReadingReportsMissingFilesAndFolders) {
    TempFolder folder;
    mkdir(folder.file("sub").c_str(), 0755);
    writeFile(folder.file("a.md"), std::string("a\0b", 3));
    EXPECT_EQ(readWholeFile(folder.file("a.md")).bytes, std::string("a\0b", 3));
    EXPECT_EQ(readWholeFile(folder.file("gone.md")).error->code, ENOENT);
    EXPECT_EQ(readWholeFile(folder.file("sub")).error->code, EISDIR);
}

// Only regular files are read, and nothing of any other kind is waited on: a FIFO (with a
// writer ready, so that a read that opened it would not hang the test but succeed), a link to a
// device that never ends, and a link to a folder.
TEST(FileAccess, ReadingRefusesEverythingButRegularFiles) {
    TempFolder folder;
    testsupport::FifoWriter fifo(folder.file("pipe.md"), "# from a pipe\n");
    symlink("/dev/zero", folder.file("zero.md").c_str());
    mkdir(folder.file("sub").c_str(), 0755);
    symlink(folder.file("sub").c_str(), folder.file("linked-folder.md").c_str());
    const struct {
        const char* name;
        int code;
    } cases[] = {{"pipe.md", ENODEV}, {"zero.md", ENODEV}, {"linked-folder.md", EISDIR}};
    for (const auto& c : cases) {
        FileContents contents = readWholeFile(folder.file(c.name));
        ASSERT_TRUE(contents.error) << c.name;
        EXPECT_EQ(contents.error->code, c.code) << c.name;
        EXPECT_TRUE(contents.bytes.empty()) << c.name;
    }
    EXPECT_EQ(readWholeFile(folder.file("pipe.md")).error->description(),
              "“pipe.md” is not a regular file (it is a device, a pipe or a socket), so it can't "
              "be opened as a document.");
}

// A file larger than the limit is refused from its size alone: a sparse file costs no disk and,
// refused, no memory. A file at the limit (checked with a small one) is read whole.
TEST(FileAccess, ReadingRefusesFilesAboveTheSizeLimit) {
    TempFolder folder;
    const std::string huge = folder.file("huge.md");
    writeFile(huge, "");
    ASSERT_EQ(truncate(huge.c_str(), maxReadableFileSize + 1), 0);
    FileContents contents = readWholeFile(huge);
    ASSERT_TRUE(contents.error);
    EXPECT_EQ(contents.error->code, EFBIG);
    EXPECT_EQ(contents.error->size, maxReadableFileSize + 1);
    EXPECT_TRUE(contents.bytes.empty());
    EXPECT_EQ(contents.error->description(),
              "“huge.md” is too large to open (65 MB; the limit is 64 MB).");

    writeFile(folder.file("small.md"), "12345");
    EXPECT_EQ(readWholeFile(folder.file("small.md"), 5).bytes, "12345");
    EXPECT_EQ(readWholeFile(folder.file("small.md"), 4).error->code, EFBIG);
}

// A file that grows after it was opened is read no further than one byte past the limit.
TEST(FileAccess, ReadingStopsAFileThatGrowsPastTheLimit) {
    TempFolder folder;
    const std::string path = folder.file("growing.md");
    writeFile(path, "1234");
    OpenedFile file = OpenedFile::open(path, 8);
    ASSERT_FALSE(file.error());
    writeFile(path, std::string(100, 'x')); // the same file, longer now
    FileContents contents = readOpenedFile(file);
    ASSERT_TRUE(contents.error);
    EXPECT_EQ(contents.error->code, EFBIG);
    EXPECT_EQ(contents.error->size, 9);
}

TEST(FileAccess, StampsTellAReplacedFileFromTheSameOne) {
    TempFolder folder;
    std::string path = folder.file("a.md");
    writeFile(path, "one");
    FileStamp before = FileStamp::of(path);
    EXPECT_EQ(FileStamp::of(path), before);
    writeFileAtomically(path, "two");
    EXPECT_NE(FileStamp::of(path), before);
    unlink(path.c_str());
    EXPECT_FALSE(FileStamp::of(path).exists);
}

TEST(FileAccess, AFolderThatRefusesNewFilesGetsTheFileWrittenInPlace) {
    // The folder refuses to make the temporary file (as a folder without write permission
    // does); the file itself may be written, and is, keeping its inode.
    TempFolder folder;
    std::string path = folder.file("notes.md");
    writeFile(path, "the old contents, longer than the new ones");
    ino_t inode = inodeOf(path);
    FaultyCalls refusing(FaultyCalls::Fault::none, true);
    ASSERT_FALSE(writeFileAtomically(path, "new", refusing));
    EXPECT_EQ(contentsOf(path), "new");
    EXPECT_EQ(inodeOf(path), inode);
    EXPECT_EQ(entriesIn(folder.path()), 1);

    // A write in place that fails half way puts the old contents back.
    for (auto fault : {FaultyCalls::Fault::halfWrite, FaultyCalls::Fault::diskFull,
                       FaultyCalls::Fault::fsyncFails}) {
        writeFile(path, "the old contents, whole");
        FaultyCalls failing(fault, true);
        std::optional<FileError> error =
            writeFileAtomically(path, std::string(10000, 'x'), failing);
        ASSERT_TRUE(error) << int(fault);
        EXPECT_EQ(contentsOf(path), "the old contents, whole") << int(fault);
        EXPECT_EQ(entriesIn(folder.path()), 1) << int(fault);
    }
}

TEST(FileAccess, AReadOnlyFolderAsAnOrdinaryUserStillSavesAWritableFile) {
    TempFolder root;
    openToEveryone(root.path());
    std::string folder = root.file("locked");
    mkdir(folder.c_str(), 0755);
    std::string path = folder + "/notes.md";
    writeFile(path, "old");
    apptest::AsOrdinaryUser::own(folder);
    chmod(path.c_str(), 0644);
    chmod(folder.c_str(), 0555);
    std::optional<FileError> error;
    {
        apptest::AsOrdinaryUser user;
        error = writeFileAtomically(path, "new");
    }
    EXPECT_FALSE(error) << (error ? error->description() : "");
    EXPECT_EQ(contentsOf(path), "new");
    chmod(folder.c_str(), 0755);
}

TEST(FileAccess, SavingKeepsHardLinksAndExtendedAttributes) {
    TempFolder folder;
    std::string path = folder.file("notes.md");
    std::string other = folder.file("other name.md");
    writeFile(path, "old");
    ASSERT_EQ(link(path.c_str(), other.c_str()), 0);
    ino_t inode = inodeOf(path);
    ASSERT_FALSE(writeFileAtomically(path, "new text"));
    EXPECT_EQ(contentsOf(other), "new text") << "the other name sees the new text";
    EXPECT_EQ(inodeOf(path), inode);
    EXPECT_EQ(entriesIn(folder.path()), 2);

    // A file of one name is replaced, and the new file has the old one's attributes.
    std::string tagged = folder.file("tagged.md");
    writeFile(tagged, "old");
    if (setxattr(tagged.c_str(), "user.quillmere.test", "kept", 4, 0) != 0)
        GTEST_SKIP() << "no user attributes on this file system";
    ASSERT_FALSE(writeFileAtomically(tagged, "new"));
    EXPECT_EQ(contentsOf(tagged), "new");
    char value[16] = {};
    EXPECT_EQ(getxattr(tagged.c_str(), "user.quillmere.test", value, sizeof value), 4);
    EXPECT_EQ(std::string(value), "kept");

    // An ACL is an attribute too: one that lets user 12345 read and write the file.
    auto entry = [](std::uint16_t tag, std::uint16_t permissions, std::uint32_t id) {
        char bytes[8];
        std::memcpy(bytes, &tag, 2);
        std::memcpy(bytes + 2, &permissions, 2);
        std::memcpy(bytes + 4, &id, 4);
        return std::string(bytes, 8);
    };
    const std::uint32_t none = 0xFFFFFFFF;
    std::string acl = std::string("\x02\0\0\0", 4) + entry(0x01, 6, none) + entry(0x02, 6, 12345) +
                      entry(0x04, 4, none) + entry(0x10, 6, none) + entry(0x20, 4, none);
    std::string shared = folder.file("shared.md");
    writeFile(shared, "old");
    if (setxattr(shared.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0)
        GTEST_SKIP() << "no ACLs on this file system";
    ASSERT_FALSE(writeFileAtomically(shared, "new"));
    std::string kept(64, '\0');
    ssize_t length = getxattr(shared.c_str(), "system.posix_acl_access", kept.data(), kept.size());
    ASSERT_GT(length, 0);
    kept.resize(std::size_t(length));
    EXPECT_EQ(kept, acl);
}

TEST(FileAccess, AFileWhoseOwnerCannotBeKeptIsWrittenInPlace) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to make a file of another user's";
    // root's file, which the ordinary user may write, in a folder they may write too: a new
    // file would be theirs.
    TempFolder folder;
    openToEveryone(folder.path());
    std::string path = folder.file("shared.md");
    writeFile(path, "old");
    chmod(path.c_str(), 0666);
    std::optional<FileError> error;
    {
        apptest::AsOrdinaryUser user;
        error = writeFileAtomically(path, "new");
    }
    ASSERT_FALSE(error);
    EXPECT_EQ(contentsOf(path), "new");
    struct stat info {};
    stat(path.c_str(), &info);
    EXPECT_EQ(info.st_uid, 0u) << "still root's file";
    EXPECT_EQ(info.st_mode & 07777, 0666u);
    EXPECT_EQ(entriesIn(folder.path()), 1);
}

TEST(FileAccess, SavingRemovesOnlyThisFilesStaleTemporaries) {
    TempFolder folder;
    std::string path = folder.file("notes.md");
    writeFile(path, "old");
    struct Case {
        const char* name;
        bool stale;   // older than the save
        bool removed; // what the save does with it
    };
    const Case cases[] = {
        {".notes.md.quillmere-a1B2c3", true, true},
        {".notes.md.quillmere-zzzzzz", false, false}, // a save running now
        {".other.md.quillmere-a1B2c3", true, false},  // another file's
        {".notes.md.quillmere-a1B2", true, false},    // not our pattern
        {".notes.md.swp", true, false},
        {"notes.md~", true, false},
    };
    for (const Case& c : cases) {
        std::string file = folder.file(c.name);
        writeFile(file, "leftover");
        struct timespec times[2] = {{0, UTIME_OMIT}, {0, UTIME_NOW}};
        if (c.stale)
            times[1] = {time(nullptr) - 60, 0};
        else
            times[1] = {time(nullptr) + 60, 0};
        utimensat(AT_FDCWD, file.c_str(), times, 0);
    }
    ASSERT_FALSE(writeFileAtomically(path, "new"));
    for (const Case& c : cases)
        EXPECT_EQ(access(folder.file(c.name).c_str(), F_OK) != 0, c.removed) << c.name;
    EXPECT_EQ(removeStaleSaveTemporaries(path, std::int64_t(time(nullptr)) * 1'000'000'000), 0);
}

TEST(FileAccess, SavesKilledHalfWayLeaveAtMostOneTemporaryFile) {
    // A kill after the temporary file was written and before the rename: the exception stops
    // the save where the kill would, leaving the file behind as a killed program does.
    struct Killed {};
    struct KilledBeforeRename : FileSystemCalls {
        int fsync(int fd) override {
            lastFd = fd;
            throw Killed{};
        }
        int lastFd = -1;
    };
    TempFolder folder;
    std::string path = folder.file("notes.md");
    writeFile(path, "old");
    for (int kill = 0; kill < 20; ++kill) {
        KilledBeforeRename calls;
        EXPECT_THROW(writeFileAtomically(path, std::string(1000, 'x'), calls), Killed);
        close(calls.lastFd);
        EXPECT_LE(entriesIn(folder.path()), 2) << "after " << kill + 1 << " kills";
    }
    EXPECT_EQ(contentsOf(path), "old");
    ASSERT_FALSE(writeFileAtomically(path, "new"));
    EXPECT_EQ(entriesIn(folder.path()), 1);
    EXPECT_EQ(contentsOf(path), "new");
}
