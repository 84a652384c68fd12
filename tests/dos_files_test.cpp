/*
 * Runs the DOS-style file services against real files in a temporary directory and checks both
 * sides of each call: the DOS result code or cause, and what the host file system holds
 * afterwards. The fixture's file system starts with that directory as the current one of drive C,
 * so plain names land in it, while a leading backslash goes to the host's root. Further drives are
 * added by the tests that need them. The wildcard, short name and handle table tests call their
 * functions directly, without the fixture. Umask and working directory belong to the whole
 * process, so tests that change them put them back.
 */
#include "platform/dos_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <ctime>
#include <filesystem>
#include <memory>

#include "platform/dos_handles.h"
#include "platform/host_directory.h"
#include "support/pty_pair.h"
#include "support/read_only_directory.h"
#include "support/temp_dir.h"

namespace kestrel::testing {
namespace {

namespace fs = std::filesystem;

// GoogleTest builds a new fixture object for each test, so a test begins with an empty directory,
// its own handle table and no added drives.
class DosFiles : public ::testing::Test {
  protected:
    // Must stay declared before `files`, which is built from its path; members are destroyed in
    // reverse order, so the file system goes first and the directory after it.
    TempDir dir;
    DosFileSystem files{dir.path()};

    // Missing parents are made too, so "d/SUB" needs one call. The name is a host path below the
    // temporary directory, not a DOS name.
    void make_dir(const std::string& name) const { fs::create_directories(dir.file(name)); }

    // The whole file read through the handle functions; "<error N>" when it does not open.
    std::string contents(std::string_view name) {
        auto h = files.open(name, OpenMode::Read);
        if (!h.ok()) return "<error " + std::to_string(static_cast<int>(h.error)) + ">";
        std::string out;
        // Smaller than some files might be on purpose of the loop: a file of 250 bytes comes in
        // reads of 100, 100 and 50, and a fourth read of 0 ends it.
        uint8_t buf[100];
        for (;;) {
            auto n = files.read(h.value, buf, sizeof buf);
            EXPECT_TRUE(n.ok());
            // A failed EXPECT does not leave the function, so a read error has to break here as
            // well, or the loop would go on with the same error.
            if (!n.ok() || n.value == 0) break;
            out.append(reinterpret_cast<char*>(buf), n.value);
        }
        files.close(h.value);
        return out;
    }

    // Gathers the names in the order the search gives them. The first error ends the list whatever
    // it is, so an empty list does not tell "no match" from "no such path"; tests that care call
    // find_first themselves.
    std::vector<std::string> find_all(std::string_view pattern, uint8_t attrs) {
        std::vector<std::string> names;
        FindData f;
        // The same FindData goes from find_first to each find_next, which continues the search
        // from it.
        for (auto r = files.find_first(pattern, attrs, f); r.ok(); r = files.find_next(f)) {
            names.push_back(f.name);
        }
        return names;
    }
};

// The process's working directory, put back when the test ends: change_directory on drive C
// moves it.
class WorkingDirectoryGuard {
  public:
    WorkingDirectoryGuard() : saved_(fs::current_path()) {}
    // The guard is a local of the test body, so this runs before the fixture removes its temporary
    // directory, and the process is not left standing in a deleted one.
    ~WorkingDirectoryGuard() { fs::current_path(saved_); }

  private:
    fs::path saved_;
};

TEST_F(DosFiles, CreateWriteSeekReadAndClose) {
    auto h = files.create("OUT.TXT", 0);
    ASSERT_TRUE(h.ok());
    EXPECT_GE(h.value, 5);  // 0 to 4 are the standard devices
    const uint8_t text[] = "hello, world";
    EXPECT_EQ(files.write(h.value, text, 12).value, 12);
    // The file is 12 bytes long, so End gives 12, and 5 back from there is 7, where "world"
    // starts. The read asks for 16 bytes and gets the 5 that are left.
    EXPECT_EQ(files.seek(h.value, 0, SeekFrom::End).value, 12u);
    EXPECT_EQ(files.seek(h.value, -5, SeekFrom::Current).value, 7u);
    uint8_t buf[16] = {};
    EXPECT_EQ(files.read(h.value, buf, sizeof buf).value, 5);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 5), "world");
    // The read moved the position on to 12. Without this seek the "W" would be appended rather
    // than replace the "w" at offset 7.
    EXPECT_EQ(files.seek(h.value, 7, SeekFrom::Start).value, 7u);
    EXPECT_EQ(files.write(h.value, reinterpret_cast<const uint8_t*>("W"), 1).value, 1);
    EXPECT_TRUE(files.close(h.value).ok());
    EXPECT_EQ(dir.read("OUT.TXT"), "hello, World");

    EXPECT_EQ(files.close(h.value).error, DosError::InvalidHandle);
    EXPECT_EQ(files.read(h.value, buf, 1).error, DosError::InvalidHandle);
    // Handle 1 is a standard device. It is refused here like a closed handle, although its number
    // is within the table.
    EXPECT_EQ(files.write(1, text, 1).error, DosError::InvalidHandle);
    EXPECT_EQ(files.seek(999, 0, SeekFrom::Start).error, DosError::InvalidHandle);
}

TEST_F(DosFiles, CreateTruncatesAndOpenModesAreEnforced) {
    dir.write("DATA.BIN", "old contents");
    auto w = files.create("DATA.BIN", 0);
    ASSERT_TRUE(w.ok());
    files.close(w.value);
    EXPECT_EQ(dir.read("DATA.BIN"), "");

    dir.write("DATA.BIN", "abc");
    uint8_t buf[4];
    auto r = files.open("DATA.BIN", OpenMode::Read);
    ASSERT_TRUE(r.ok());
    // Both opens of this file succeed, so the two refusals come from the mode its handle was
    // opened with and not from the file's permissions.
    EXPECT_EQ(files.write(r.value, buf, 1).error, DosError::AccessDenied);
    files.close(r.value);
    auto wo = files.open("DATA.BIN", OpenMode::Write);
    ASSERT_TRUE(wo.ok());
    EXPECT_EQ(files.read(wo.value, buf, 1).error, DosError::AccessDenied);
    files.close(wo.value);
}

// Each with the cause that last_cause() gives for both the open and the create (the create
// of a missing file succeeds and leaves none).
TEST_F(DosFiles, NamesThatCannotBeOpenedGiveTheirErrorCodesAndCauses) {
    make_dir("SUB");
    dir.write("FILE.TXT", "x");
    // On POSIX a plain open of a FIFO for reading waits for a writer. None ever comes here, so an
    // open that did not check the file type would hang the test.
    ASSERT_EQ(mkfifo(dir.file("PIPE").c_str(), 0644), 0);
    // One character more than the host allows in a single name, so it is refused for its length
    // alone.
    const std::string long_name(NAME_MAX + 1, 'n');
    struct Case {
        std::string name;
        DosError open;
        DosError create;
        const char* cause;
    };
    // A trailing backslash changes the code: "SUB" names an existing directory and is denied,
    // while "SUB\" ends without a file name and gives PathNotFound. "FILE.TXT\X.TXT" uses a file
    // as a directory and is treated like a missing directory.
    const Case cases[] = {
        {"MISSING.TXT", DosError::FileNotFound, DosError::None, "no such file"},
        {"NODIR\\X.TXT", DosError::PathNotFound, DosError::PathNotFound,
         "a directory on its path does not exist"},
        {"FILE.TXT\\X.TXT", DosError::PathNotFound, DosError::PathNotFound,
         "a directory on its path does not exist"},
        {"", DosError::PathNotFound, DosError::PathNotFound, "no name"},
        {"SUB\\", DosError::PathNotFound, DosError::PathNotFound, "a directory, not a file"},
        {"..", DosError::PathNotFound, DosError::PathNotFound, "a directory, not a file"},
        {"A*.TXT", DosError::PathNotFound, DosError::PathNotFound,
         "a wildcard names no single file"},
        {"A?.TXT", DosError::PathNotFound, DosError::PathNotFound,
         "a wildcard names no single file"},
        {"A|B.TXT", DosError::PathNotFound, DosError::PathNotFound, "MS-DOS names hold no \"|\""},
        {"A B.TXT", DosError::PathNotFound, DosError::PathNotFound, "MS-DOS names hold no blank"},
        {"A\tB.TXT", DosError::PathNotFound, DosError::PathNotFound,
         "MS-DOS names hold no control character"},
        {long_name, DosError::PathNotFound, DosError::PathNotFound, "name too long"},
        {"SUB", DosError::AccessDenied, DosError::AccessDenied, "a directory, not a file"},
        {"PIPE", DosError::AccessDenied, DosError::AccessDenied, "a FIFO, not a file"},
        {"Q:FILE.TXT", DosError::InvalidDrive, DosError::InvalidDrive, "drive Q: does not exist"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto o = files.open(c.name, OpenMode::Read);
        EXPECT_EQ(o.error, c.open);
        // A call that succeeds must clear the cause. In the first row the open leaves "no such
        // file", and the create that follows has to bring back the empty string.
        EXPECT_EQ(files.last_cause(), o.ok() ? "" : c.cause);
        if (o.ok()) files.close(o.value);
        // The create comes after the open because it makes MISSING.TXT; the other way round, the
        // open would find the file and the row's FileNotFound would not occur.
        auto k = files.create(c.name, 0);
        EXPECT_EQ(k.error, c.create);
        EXPECT_EQ(files.last_cause(), k.ok() ? "" : c.cause);
        if (k.ok()) files.close(k.value);
    }
}

TEST_F(DosFiles, PermissionDeniedIsAccessDenied) {
    if (geteuid() == 0) GTEST_SKIP() << "permission bits do not bind the superuser";
    dir.write("LOCKED.TXT", "x");
    // Mode 0444 takes the write right from the owner too. The create fails as well, since on an
    // existing file it has to empty it.
    chmod(dir.file("LOCKED.TXT").c_str(), 0444);
    EXPECT_EQ(files.open("LOCKED.TXT", OpenMode::Write).error, DosError::AccessDenied);
    EXPECT_EQ(files.create("LOCKED.TXT", 0).error, DosError::AccessDenied);
    // The cause names the resolved host path, so the expected path goes through canonical() in
    // case the temporary directory itself is reached through a link.
    EXPECT_EQ(files.last_cause(),
              "read-only file " + fs::canonical(dir.file("LOCKED.TXT")).string());
}

// The file services' cause for a file that cannot be made in a directory without the right to
// write in it (a read-only file system for the superuser).
TEST(DosFilesReadOnly, ACreateInAReadOnlyDirectoryGivesItsCause) {
    TempDir dir;
    ReadOnlyDirectory read_only(dir.file("RO"));
    if (!read_only.ready()) GTEST_SKIP() << read_only.why_not();
    DosFileSystem files(dir.path());
    ASSERT_TRUE(files.add_drive('R', read_only.path()));
    EXPECT_EQ(files.create("R:NEW.TXT", 0).error, DosError::AccessDenied);
    // The expected text comes from the helper because the cause depends on how the directory was
    // made read-only: by its permissions, or by a read-only file system.
    EXPECT_EQ(files.last_cause(), read_only.create_cause());
}

TEST_F(DosFiles, CreateWithTheReadOnlyAttributeStillWritesThroughItsHandle) {
    auto h = files.create("RO.TXT", kAttrReadOnly);
    ASSERT_TRUE(h.ok());
    // The host checks permissions when a file is opened. The handle from the create can therefore
    // write although the file is left without write permission, as the check below shows.
    EXPECT_EQ(files.write(h.value, reinterpret_cast<const uint8_t*>("ok"), 2).value, 2);
    files.close(h.value);
    EXPECT_EQ(dir.read("RO.TXT"), "ok");
    EXPECT_EQ(fs::status(dir.file("RO.TXT")).permissions() & fs::perms::owner_write,
              fs::perms::none);
    // The create makes files only; asking for the directory attribute is an error and not a way to
    // make a directory.
    EXPECT_EQ(files.create("NEWDIR", kAttrDirectory).error, DosError::AccessDenied);
}

mode_t mode_of(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
    // The mask drops the file type bits and keeps the permissions with the set-id and sticky bits:
    // 0100600 for a regular file becomes 0600. If stat fails, the zeroed struct gives 0 and the
    // failure is reported with the path.
    return st.st_mode & 07777;
}

// A file for its owner alone gets mode 0600 (0400 read-only) whatever the umask; a file that
// exists keeps its mode and loses its contents. Shared files are as the umask makes them.
TEST_F(DosFiles, AnOwnerOnlyFileIsItsOwnersWhateverTheUmaskAndAnOldOneKeepsItsMode) {
    // The umask of 0277 is the telling row: 0600 less those bits would be 0400, so the owner's
    // write right must be set apart from the umask. For a shared file 0666 less 022 gives 0644.
    // The 0644 row shows that OwnerOnly does not tighten a file that already exists.
    struct Case {
        mode_t umask;
        NewFileAccess access;
        uint8_t attrs;
        int existing_mode;  // -1: no file yet
        mode_t mode;
    } cases[] = {
        {0, NewFileAccess::OwnerOnly, 0, -1, 0600},
        {022, NewFileAccess::OwnerOnly, 0, -1, 0600},
        {0277, NewFileAccess::OwnerOnly, 0, -1, 0600},
        {022, NewFileAccess::OwnerOnly, kAttrReadOnly, -1, 0400},
        {077, NewFileAccess::OwnerOnly, 0, 0644, 0644},
        {022, NewFileAccess::Shared, 0, -1, 0644},
    };
    // umask() returns the old value only by setting a new one, so this call both saves the
    // process's umask and clears it.
    const mode_t saved_umask = umask(0);
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(i);
        // A name of its own for each row, so that a row with no existing file does not find the
        // one made by the row before.
        const std::string name = "F" + std::to_string(i++) + ".DAT";
        if (c.existing_mode >= 0) {
            dir.write(name, "old contents");
            ASSERT_EQ(chmod(dir.file(name).c_str(), static_cast<mode_t>(c.existing_mode)), 0);
        }
        // The row's umask is in force just for the create. It goes back to 0 at once, so that the
        // files written to prepare the next row are not affected by it.
        umask(c.umask);
        auto h = files.create(name, c.attrs, c.access);
        umask(0);
        ASSERT_TRUE(h.ok());
        EXPECT_EQ(files.write(h.value, reinterpret_cast<const uint8_t*>("new"), 3).value, 3);
        files.close(h.value);
        EXPECT_EQ(dir.read(name), "new");
        EXPECT_EQ(mode_of(dir.file(name)), c.mode);
    }
    umask(saved_umask);
}

TEST_F(DosFiles, HandleTableRunsOut) {
    dir.write("F.TXT", "x");
    std::vector<uint16_t> open;
    DosResult<uint16_t> r;
    // The same file may be open many times, each time under its own handle. The failing result
    // stays in `r` for the check below, and the limit of 100 ends the loop if the table never
    // fills.
    while ((r = files.open("F.TXT", OpenMode::Read)).ok() && open.size() < 100) {
        open.push_back(r.value);
    }
    EXPECT_EQ(r.error, DosError::TooManyOpenFiles);
    EXPECT_EQ(open.size(), 15u);  // 20 handles less the five standard devices
    // With the table full, the closed handle is the one free slot, so the next open must return
    // the same number.
    files.close(open[3]);
    auto again = files.open("F.TXT", OpenMode::Read);
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(again.value, open[3]);
}

TEST_F(DosFiles, ReadsAtMost65535BytesAndAnEmptyWriteSetsTheLength) {
    dir.write("BIG.BIN", std::string(70000, 'b'));
    std::vector<uint8_t> buf(65535);
    auto h = files.open("BIG.BIN", OpenMode::ReadWrite);
    ASSERT_TRUE(h.ok());
    EXPECT_EQ(files.read(h.value, buf.data(), 65535).value, 65535);
    // 70000 less the 65535 already read leaves 4465 bytes. The read after it succeeds with a count
    // of 0, which is how the end of a file shows.
    EXPECT_EQ(files.read(h.value, buf.data(), 65535).value, 70000 - 65535);
    EXPECT_EQ(files.read(h.value, buf.data(), 65535).value, 0);
    files.seek(h.value, 10, SeekFrom::Start);
    // A write of no bytes cuts the file at the current position, here 10; it is not a call without
    // effect.
    EXPECT_TRUE(files.write(h.value, buf.data(), 0).ok());
    files.close(h.value);
    EXPECT_EQ(fs::file_size(dir.file("BIG.BIN")), 10u);
}

TEST_F(DosFiles, WriteToAFullDiskReturnsTheShortCountAndItsCause) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    // A path from the root of drive C is a path from the host's root, so this opens the device
    // /dev/full, where each write fails for lack of space.
    auto h = files.open("C:\\dev\\full", OpenMode::Write);
    ASSERT_TRUE(h.ok());
    uint8_t buf[128] = {};
    auto w = files.write(h.value, buf, sizeof buf);
    // A full disk is not an error code: the call succeeds with a count below the one asked for. A
    // caller has to compare the counts, and last_cause() then holds the reason even though the
    // result is ok.
    EXPECT_TRUE(w.ok());
    EXPECT_EQ(w.value, 0);
    EXPECT_EQ(files.last_cause(), "no space left on device");
    files.close(h.value);
}

// A terminal cannot be read from its start, and once its far side has closed (a device that
// has gone) every write to it fails.
TEST_F(DosFiles, ASeekOrWriteThatFailsGivesTheHostsCause) {
    // Held by pointer so that the pair can be closed in the middle of the test while the handle to
    // its terminal stays open.
    auto pty = std::make_unique<PtyPair>();
    char name[64];
    ASSERT_EQ(ttyname_r(pty->terminal(), name, sizeof name), 0);
    // ttyname_r gives an absolute host path, which with "C:" before it is an absolute path on
    // drive C.
    auto h = files.open(std::string("C:") + name, OpenMode::Write);
    ASSERT_TRUE(h.ok());
    EXPECT_EQ(files.seek(h.value, 0, SeekFrom::End).error, DosError::InvalidFunction);
    EXPECT_EQ(files.last_cause(), "a device that cannot be read from its start");
    pty.reset();
    uint8_t buf[128] = {};
    // Unlike the full disk, which gives a short count, a device that has gone gives an error code.
    EXPECT_EQ(files.write(h.value, buf, sizeof buf).error, DosError::AccessDenied);
    EXPECT_EQ(files.last_cause(), "input/output error");
    files.close(h.value);
}

TEST(DosWildcard, MatchesInFileControlBlockFashion) {
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    };
    const Case cases[] = {
        {"*.*", "README", true},
        {"*.*", "A.TXT", true},
        {"*", "README", true},
        {"*", "A.TXT", false},
        {"*.", "README", true},
        {"*.", "A.B", false},
        {"A?.TXT", "A.TXT", true},  // "?" matches the padding blank
        {"A?.TXT", "AB.TXT", true},
        {"A?.TXT", "ABC.TXT", false},
        {"????.*", "NOTES.TXT", false},
        {"?????.*", "NOTES.TXT", true},
        {"*.T?T", "NOTES.TXT", true},
        {"*.TXT", "NOTES.TX", false},
        {"*.?", "README", true},
        {"*.??", "A.TXT", false},
        {"*.txt", "NOTES.TXT", true},
        {"notes.*", "NOTES.TXT", true},
        {"AB*.C", "ABCDEF.C", true},
        {"A*X.C", "AB.C", true},  // what follows "*" in its field is ignored
        {"LONGFILENAME.TXT", "LONGFILE.TXT", true},
        {"README", "README", true},
        {"README", "READ", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dos_wildcard_match(c.pattern, c.name), c.match) << c.pattern << " vs " << c.name;
    }
}

TEST(DosNames, ValidEightDotThreeNames) {
    struct Case {
        const char* name;
        bool valid;
    };
    // Letters of either case pass. A name needs one to eight characters before the dot, and a dot
    // needs one to three after it, so "NAME." and ".profile" both fail. Characters outside ASCII
    // are not accepted.
    const Case cases[] = {
        {"A.TXT", true},        {"readme", true},  {"ABCDEFGH.TXT", true}, {"$$$.~~~", true},
        {"ABCDEFGHI", false},   {"A.TEXT", false}, {"A.B.C", false},       {".profile", false},
        {"A B", false},         {"A+B", false},    {"NAME.", false},       {"", false},
        {"caf\xc3\xa9", false}, {"..", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(is_dos_83_name(c.name), c.valid) << c.name;
}

// The 8.3 names of a directory's names, numbered as MS-DOS numbers them and never two alike.
TEST(DosNames, LongHostNamesAreNumberedUniquelyInTheirDirectory) {
    using Names = std::vector<std::string>;
    // The names at the same index belong together: the result keeps the order of the host names
    // given.
    struct Case {
        Names host;
        Names dos;
    };
    Names eleven, eleven_dos;
    for (int i = 10; i <= 20; ++i)
        eleven.push_back("longname-" + std::to_string(i) + ".txt");
    // The number takes its room from the letters so that the name stays within eight: LONGNA~9 has
    // six letters, and from the tenth on LONGN~10 has five.
    for (int i = 1; i <= 11; ++i)
        eleven_dos.push_back((i < 10 ? "LONGNA~" : "LONGN~") + std::to_string(i) + ".TXT");
    // Characters that do not fit 8.3 are dropped, and a name changed in this way gets a number
    // even when it is short: "a+b.c" becomes AB~1.C, not AB.C. The extension is what follows the
    // last dot, cut to three, so "archive.tar.gz" gives GZ. A leading dot starts no extension:
    // ".profile" becomes PROFIL~1.
    const Case cases[] = {
        {{"Makefile", "readme.txt"}, {"MAKEFILE", "README.TXT"}},
        {{"averylongname.text", "archive.tar.gz", ".profile", "my file.txt", "a+b.c",
          "caf\xc3\xa9.txt", "\xc3\xa9t\xc3\xa9"},
         {"AVERYL~1.TEX", "ARCHIV~1.GZ", "PROFIL~1", "MYFILE~1.TXT", "AB~1.C", "CAF~1.TXT", "T~1"}},
        {{"report-18.txt", "report-43.txt"}, {"REPORT~1.TXT", "REPORT~2.TXT"}},
        // A name that is an 8.3 name keeps it; the numbered ones go round it.
        {{"REPORT~1.TXT", "report-18.txt"}, {"REPORT~1.TXT", "REPORT~2.TXT"}},
        {{"NOTES.TXT", "notes.txt"}, {"NOTES.TXT", "NOTES~1.TXT"}},
        {eleven, eleven_dos},
    };
    for (const Case& c : cases) {
        const Names dos = dos_short_names(c.host);
        EXPECT_EQ(dos, c.dos);
        for (const std::string& name : dos)
            EXPECT_TRUE(is_dos_83_name(name)) << name;
    }
}

TEST_F(DosFiles, LookupIsBlindToLetterCaseButPrefersTheExactName) {
    make_dir("SubDir");
    dir.write("SubDir/File.Dat", "file");
    dir.write("A.TXT", "upper");
    dir.write("a.txt", "lower");
    // The blind lookup applies to each part of the path, the directory as well as the file, and
    // either slash separates them.
    EXPECT_EQ(contents("subdir\\FILE.DAT"), "file");
    EXPECT_EQ(contents("SUBDIR/file.dat"), "file");
    EXPECT_EQ(contents("a.txt"), "lower");
    EXPECT_EQ(contents("A.TXT"), "upper");
    // Neither file has this exact spelling, so both match blindly; "A" sorts before "a" in ASCII,
    // which makes A.TXT the first.
    EXPECT_EQ(files.host_path("a.Txt"), dir.file("A.TXT"));  // first in name order

    // A new file keeps the name as typed; an existing one in another case is replaced.
    auto n = files.create("SUBDIR\\New.Txt", 0);
    ASSERT_TRUE(n.ok());
    files.close(n.value);
    EXPECT_TRUE(dir.exists("SubDir/New.Txt"));
    auto r = files.create("subdir\\FILE.DAT", 0);
    ASSERT_TRUE(r.ok());
    files.close(r.value);
    EXPECT_EQ(dir.read("SubDir/File.Dat"), "");
    EXPECT_FALSE(dir.exists("SubDir/FILE.DAT"));
}

TEST_F(DosFiles, ShortenedNamesTypedBackFindTheHostFile) {
    make_dir("long directory name");
    dir.write("long directory name/averylongname.text", "deep");
    dir.write("averylongname.text", "top");
    dir.write("report-18.txt", "18");
    dir.write("report-43.txt", "43");
    const std::string dir83 = "LONGDI~1";
    const std::string file83 = "AVERYL~1.TEX";
    // The pattern is matched against the shortened name: the host's extension is ".text", yet
    // "*.TEX" finds the file.
    EXPECT_EQ(find_all("*.TEX", 0), std::vector<std::string>{file83});
    EXPECT_EQ(find_all("REPORT*.TXT", 0),
              (std::vector<std::string>{"REPORT~1.TXT", "REPORT~2.TXT"}));
    EXPECT_EQ(contents("REPORT~2.TXT"), "43");
    EXPECT_EQ(find_all("report-43.txt", 0), std::vector<std::string>{"REPORT~2.TXT"});

    EXPECT_EQ(contents(file83), "top");
    // Names are numbered within their own directory, so AVERYL~1.TEX exists at both levels and
    // each path has to reach its own file.
    EXPECT_EQ(contents(dir83 + "\\" + file83), "deep");
    EXPECT_EQ(files.host_path(dir83 + "\\" + file83),
              dir.file("long directory name/averylongname.text"));
    std::string lower = file83;
    // tolower() takes a value of unsigned char range; a plain char may be negative, hence the
    // casts.
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(contents(lower), "top");
}

TEST_F(DosFiles, FindFirstAndNextListADirectory) {
    dir.write("b.txt", "bb");
    dir.write("A.TXT", "a");
    dir.write("readme", "");
    dir.write("verylongname.c", "");
    dir.write(".hidden", "");
    make_dir("sub");
    dir.write("sub/INNER.TXT", "");
    const std::string long83 = "VERYLO~1.C";
    const std::string hidden83 = "HIDDEN~1";

    using Names = std::vector<std::string>;
    EXPECT_EQ(find_all("*.*", 0), (Names{"A.TXT", "B.TXT", "README", long83}));
    // The attribute adds directories to the ordinary files and does not limit the list to them.
    // INNER.TXT is missing because a search does not go into subdirectories.
    EXPECT_EQ(find_all("*.*", kAttrDirectory), (Names{"A.TXT", "B.TXT", "README", "SUB", long83}));
    // The order is that of the host names, not of the shortened ones: ".hidden" sorts before the
    // letters, so HIDDEN~1 comes ahead of A.TXT.
    EXPECT_EQ(find_all("*.*", kAttrHidden), (Names{hidden83, "A.TXT", "B.TXT", "README", long83}));
    EXPECT_EQ(find_all("*", kAttrDirectory), (Names{"README", "SUB"}));
    EXPECT_EQ(find_all("?.txt", 0), (Names{"A.TXT", "B.TXT"}));
    EXPECT_EQ(find_all("SUB\\*.*", 0), (Names{"INNER.TXT"}));
    EXPECT_EQ(find_all("C:" + dir.path() + "/sub/*.TXT", 0), (Names{"INNER.TXT"}));
    // A name without wildcards finds what open() finds, a long host name typed in full too.
    EXPECT_EQ(find_all("verylongname.c", 0), (Names{long83}));
    EXPECT_EQ(find_all("b.TXT", 0), (Names{"B.TXT"}));
    EXPECT_EQ(find_all("sub", 0), Names{});

    FindData f;
    // An existing directory without a match gives NoMoreFiles, while a missing directory gives
    // PathNotFound, so a caller can tell the two apart.
    EXPECT_EQ(files.find_first("*.XYZ", 0, f).error, DosError::NoMoreFiles);
    EXPECT_EQ(files.find_first("NOPE\\*.*", 0, f).error, DosError::PathNotFound);
    EXPECT_EQ(files.find_first("Q:*.*", 0, f).error, DosError::InvalidDrive);
    ASSERT_TRUE(files.find_first("B.TXT", 0, f).ok());
    EXPECT_EQ(files.find_next(f).error, DosError::NoMoreFiles);
    // Asking again past the end gives the same answer and does not start the search anew.
    EXPECT_EQ(files.find_next(f).error, DosError::NoMoreFiles);
}

TEST_F(DosFiles, FindDataHoldsAttributeTimeDateAndSize) {
    dir.write("A.TXT", "12345");
    make_dir("SUB");
    tm t{};
    t.tm_year = 1994 - 1900;
    t.tm_mon = 6 - 1;
    t.tm_mday = 17;
    t.tm_hour = 13;
    t.tm_min = 45;
    t.tm_sec = 31;
    // With -1 mktime() works out itself whether summer time applies, so the local time read back
    // is 13:45:31 in the zone the test runs in.
    t.tm_isdst = -1;
    timespec times[2] = {{mktime(&t), 0}, {mktime(&t), 0}};
    utimensat(AT_FDCWD, dir.file("A.TXT").c_str(), times, 0);

    FindData f;
    ASSERT_TRUE(files.find_first("A.TXT", 0, f).ok());
    EXPECT_STREQ(f.name, "A.TXT");
    EXPECT_EQ(f.size, 5u);
    EXPECT_EQ(f.attribute & (kAttrDirectory | kAttrHidden | kAttrSystem), 0);
    // The date packs years since 1980, month and day: 14 * 512 + 6 * 32 + 17 = 7377.
    EXPECT_EQ(f.date, ((1994 - 1980) << 9) | (6 << 5) | 17);
    // Seconds are kept in units of two, so 31 becomes 15 and the odd second is lost: 13 * 2048 +
    // 45 * 32 + 15 = 28079.
    EXPECT_EQ(f.time, (13 << 11) | (45 << 5) | 15);

    ASSERT_TRUE(files.find_first("SUB", kAttrDirectory, f).ok());
    EXPECT_EQ(f.attribute & kAttrDirectory, kAttrDirectory);

    // Sizes past 4 GB saturate (a sparse file takes no room).
    ASSERT_EQ(truncate(dir.file("A.TXT").c_str(), 0x100000005LL), 0);
    ASSERT_TRUE(files.find_first("A.TXT", 0, f).ok());
    // The low 32 bits of 0x100000005 are 5, so a size that was merely cut off would come back as
    // 5, the same as the file's earlier size.
    EXPECT_EQ(f.size, 0xFFFFFFFFu);
}

TEST_F(DosFiles, DiskFreeSpaceIsPlausible) {
    // Drive 0 means the current one; the letters count from 1, so A: is 1 and C: is 3.
    auto d = files.disk_free(0);
    ASSERT_TRUE(d.ok());
    EXPECT_EQ(d.value.bytes_per_sector, 512u);
    EXPECT_GE(d.value.sectors_per_cluster, 1u);
    EXPECT_GT(d.value.total_clusters, 0u);
    EXPECT_LE(d.value.free_clusters, d.value.total_clusters);
    EXPECT_LE(d.value.available_clusters, d.value.free_clusters);
    // Clusters of the sizes given add up to the host file system's size.
    auto space = fs::space(dir.path());
    // The capacity is compared exactly because it stays put while other programs write; the free
    // counts may move between the two calls, so they are checked only against each other.
    EXPECT_EQ(d.value.total_clusters * d.value.sectors_per_cluster * 512, space.capacity);

    auto c = files.disk_free(3);  // C: by letter
    ASSERT_TRUE(c.ok());
    EXPECT_EQ(c.value.total_clusters, d.value.total_clusters);
    EXPECT_EQ(files.disk_free(1).error, DosError::InvalidDrive);   // A: was never added
    EXPECT_EQ(files.disk_free(27).error, DosError::InvalidDrive);  // past Z:
}

TEST_F(DosFiles, ChangeDirectoryRelativeAbsoluteAndUp) {
    WorkingDirectoryGuard guard;
    make_dir("Sub/Deeper");
    EXPECT_TRUE(files.change_directory("sub").ok());
    EXPECT_EQ(files.host_path("x.txt"), dir.file("Sub/x.txt"));
    EXPECT_EQ(fs::current_path(), fs::path(dir.file("Sub")));
    // From Sub the path goes down to Deeper, up twice to the temporary directory, then through Sub
    // to Deeper again. The host path keeps the spelling on disk, whatever case was typed.
    EXPECT_TRUE(files.change_directory("DEEPER\\..\\..\\SUB\\deeper").ok());
    EXPECT_EQ(files.host_path("x.txt"), dir.file("Sub/Deeper/x.txt"));
    EXPECT_TRUE(files.change_directory("..").ok());
    EXPECT_EQ(files.host_path("x.txt"), dir.file("Sub/x.txt"));
    EXPECT_TRUE(files.change_directory("\\").ok());
    EXPECT_EQ(files.host_path("x.txt"), "/x.txt");
    // The root is its own parent, so ".." goes no higher.
    EXPECT_EQ(files.host_path(".."), "/");
    EXPECT_TRUE(files.change_directory("C:" + dir.path() + "\\sub").ok());
    EXPECT_EQ(fs::current_path(), fs::path(dir.file("Sub")));

    dir.write("Sub/FILE.TXT", "");
    // A refused change must leave the current directory as it was, which is checked after each bad
    // name and not just at the end.
    for (const char* bad : {"NOPE", "FILE.TXT", "", "Q:\\", "*"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(files.change_directory(bad).ok());
        EXPECT_EQ(files.host_path("x.txt"), dir.file("Sub/x.txt"));
    }
    EXPECT_EQ(files.change_directory("NOPE").error, DosError::PathNotFound);

    // The current directory removed from under the program: its names have no path any more.
    fs::remove_all(dir.file("Sub"));
    FindData f;
    // A removed current directory gives PathNotFound rather than FileNotFound, as the create could
    // not succeed there either. Moving up with ".." must still work, as the way out.
    EXPECT_EQ(files.open("FILE.TXT", OpenMode::Read).error, DosError::PathNotFound);
    EXPECT_EQ(files.create("NEW.TXT", 0).error, DosError::PathNotFound);
    EXPECT_EQ(files.find_first("*.*", 0, f).error, DosError::PathNotFound);
    EXPECT_TRUE(files.change_directory("..").ok());
}

TEST_F(DosFiles, AnAddedDriveIsRootedInItsDirectory) {
    WorkingDirectoryGuard guard;
    make_dir("d/SUB");
    dir.write("d/ON-D.TXT", "on d");
    dir.write("d/SUB/IN.TXT", "in sub");
    // A letter already in use and a directory that does not exist are both refused; the lower case
    // "d" below is taken as D.
    EXPECT_FALSE(files.add_drive('C', dir.file("d")));
    EXPECT_FALSE(files.add_drive('E', dir.file("missing")));
    ASSERT_TRUE(files.add_drive('d', dir.file("d")));

    EXPECT_EQ(contents("D:ON-D.TXT"), "on d");
    EXPECT_EQ(contents("d:\\..\\..\\on-d.txt"), "on d");  // ".." stops at the root
    EXPECT_EQ(files.host_path("D:\\..\\NEW.TXT"), dir.file("d/NEW.TXT"));
    EXPECT_EQ(find_all("D:*.*", kAttrDirectory), (std::vector<std::string>{"ON-D.TXT", "SUB"}));
    EXPECT_TRUE(files.disk_free(4).ok());

    // Each drive keeps its own directory; only drive C moves the host's.
    const fs::path before = fs::current_path();
    EXPECT_TRUE(files.change_directory("D:SUB").ok());
    EXPECT_EQ(fs::current_path(), before);
    EXPECT_EQ(contents("D:IN.TXT"), "in sub");
    EXPECT_EQ(files.host_path("x.txt"), dir.file("x.txt"));

    // Current_drive() and select_drive() count from 0, so C is 2 and D is 3, while disk_free()
    // counts from 1 and knows D as 4.
    EXPECT_EQ(files.current_drive(), 2);
    EXPECT_FALSE(files.select_drive(0));
    ASSERT_TRUE(files.select_drive(3));
    EXPECT_EQ(files.current_drive_letter(), 'D');
    // D is still in SUB from the change made while C was the current drive; selecting a drive does
    // not reset its directory.
    EXPECT_EQ(contents("IN.TXT"), "in sub");
    EXPECT_EQ(files.host_path("\\X"), dir.file("d/X"));
}

// A drive's folder holding links, some that lead out of it and some that stay inside.
class DriveLinks : public DosFiles {
  protected:
    // Links are made in pairs, relative and absolute, to folders and to files. DANGLE and DIN
    // point to files that do not exist, one outside and one inside the drive, and LOOP points to
    // itself. The drive is added last because its directory must exist by then.
    void SetUp() override {
        make_dir("drive/SUB");
        make_dir("outside");
        dir.write("drive/SUB/IN.TXT", "in sub");
        dir.write("outside/SECRET.TXT", "secret");
        link("../outside", "drive/LINK");
        link(dir.file("outside"), "drive/ALINK");
        link("../outside/SECRET.TXT", "drive/FLINK");
        link("../outside/NEW.TXT", "drive/DANGLE");
        link("..", "drive/UP");
        link("LOOP", "drive/LOOP");
        link("SUB", "drive/INLINK");
        link(dir.file("drive/SUB"), "drive/ABSIN");
        link("SUB/IN.TXT", "drive/FIN");
        link("SUB/MADE.TXT", "drive/DIN");
        ASSERT_TRUE(files.add_drive('D', dir.file("drive")));
    }

    // The target is stored as text and read relative to the folder that holds the link, not to the
    // temporary directory. It need not exist, which is what allows the dangling links.
    void link(const std::string& target, const std::string& name) const {
        fs::create_symlink(target, dir.file(name));
    }
};

// Every service refuses a name that leads out of the drive, with an error that is no "file not
// found" (which would let a caller create it), and nothing outside is read, replaced or made.
TEST_F(DriveLinks, NamesThatLeadOutsideTheDriveAreRefused) {
    WorkingDirectoryGuard guard;
    for (const char* name : {"D:LINK\\SECRET.TXT", "D:LINK\\X.TXT", "d:alink\\secret.txt",
                             "D:FLINK", "D:DANGLE", "D:UP\\OUTSIDE\\SECRET.TXT",
                             "D:INLINK\\..\\LINK\\NEW.TXT", "D:SUB\\..\\flink", "D:LOOP"}) {
        SCOPED_TRACE(name);
        FindData f;
        EXPECT_EQ(files.open(name, OpenMode::Read).error, DosError::AccessDenied);
        EXPECT_EQ(files.open(name, OpenMode::ReadWrite).error, DosError::AccessDenied);
        EXPECT_EQ(files.create(name, 0).error, DosError::AccessDenied);
        EXPECT_EQ(files.find_first(name, 0, f).error, DosError::AccessDenied);
        // host_path() has no error code, so a refusal shows as an empty path, and callers have to
        // check for it.
        EXPECT_EQ(files.host_path(name), "");
    }
    for (const char* folder : {"D:LINK", "D:ALINK\\", "D:UP", "D:SUB\\..\\UP"}) {
        SCOPED_TRACE(folder);
        FindData f;
        EXPECT_EQ(files.change_directory(folder).error, DosError::AccessDenied);
        EXPECT_EQ(files.find_first(folder, kAttrDirectory, f).error, DosError::AccessDenied);
        EXPECT_EQ(files.find_first(std::string(folder) + "\\*.*", 0, f).error,
                  DosError::AccessDenied);
    }
    // Had a create followed LINK or DANGLE, X.TXT or NEW.TXT would be listed here; had it followed
    // FLINK, SECRET.TXT would be empty.
    EXPECT_EQ(sorted_directory_names(dir.file("outside")), std::vector<std::string>{"SECRET.TXT"});
    EXPECT_EQ(dir.read("outside/SECRET.TXT"), "secret");
}

// A link inside the drive that stays inside, relative or absolute, to a folder or a file, leads
// where it points; a dangling one is a new file made where it points. A listing shows what can
// be opened and leaves out the links that lead outside (or nowhere).
TEST_F(DriveLinks, LinksThatStayInsideLeadWhereTheyPoint) {
    WorkingDirectoryGuard guard;
    EXPECT_EQ(find_all("D:\\*.*", kAttrDirectory),
              (std::vector<std::string>{"ABSIN", "FIN", "INLINK", "SUB"}));
    EXPECT_EQ(contents("D:INLINK\\IN.TXT"), "in sub");
    EXPECT_EQ(contents("D:ABSIN\\in.txt"), "in sub");
    EXPECT_EQ(contents("d:fin"), "in sub");

    // A dangling link that stays inside counts as a missing file, not as a refusal, so the create
    // below may go ahead. It writes to the link's target and leaves the link itself in place.
    EXPECT_EQ(files.open("D:DIN", OpenMode::Read).error, DosError::FileNotFound);
    auto made = files.create("D:DIN", 0);
    ASSERT_TRUE(made.ok());
    EXPECT_EQ(files.write(made.value, reinterpret_cast<const uint8_t*>("made"), 4).value, 4);
    files.close(made.value);
    EXPECT_EQ(dir.read("drive/SUB/MADE.TXT"), "made");
    EXPECT_TRUE(fs::is_symlink(dir.file("drive/DIN")));

    EXPECT_TRUE(files.change_directory("D:ABSIN").ok());
    EXPECT_EQ(contents("D:IN.TXT"), "in sub");
    // ABSIN led to SUB, so ".." is the drive's root and LINK leads out from there. MADE.TXT,
    // created above through DIN, lies in SUB and is found by its bare name only if D is still
    // there.
    EXPECT_EQ(files.change_directory("D:..\\LINK").error, DosError::AccessDenied);
    EXPECT_EQ(contents("D:MADE.TXT"), "made") << "a refused change leaves the directory";
}

// The opening of a name resolved beneath a drive follows no link, so that a link put in the
// place of a folder or file after the check is refused rather than followed.
TEST(DosHandles, RefusingLinksRefusesThemAnywhereInThePath) {
    TempDir dir;
    fs::create_directories(dir.file("real"));
    dir.write("real/f", "f");
    fs::create_symlink("real", dir.file("folder-link"));
    fs::create_symlink("f", dir.file("real/file-link"));
    DosHandleTable handles;
    using Links = DosHandleTable::Links;
    // One path has the link as a folder on the way, the other as the file at its end; both must be
    // caught.
    for (const std::string name : {"folder-link/f", "real/file-link"}) {
        SCOPED_TRACE(name);
        // Opening with Follow first proves that the path works, so the refusals after it can be
        // due only to the link.
        auto followed = handles.open(dir.file(name), OpenMode::Read, Links::Follow);
        ASSERT_TRUE(followed.ok());
        handles.close(followed.value);
        EXPECT_FALSE(handles.open(dir.file(name), OpenMode::Read, Links::Refuse).ok());
        EXPECT_FALSE(handles.create(dir.file(name), 0, NewFileAccess::Shared, Links::Refuse).ok());
    }
    // A create that had followed a link would have emptied the file, so the unchanged contents
    // show that nothing was touched before the refusal.
    EXPECT_EQ(dir.read("real/f"), "f");
    // Refuse turns away links and not ordinary paths: the same file opens by its direct name.
    EXPECT_TRUE(handles.open(dir.file("real/f"), OpenMode::Read, Links::Refuse).ok());
}

}  // namespace
}  // namespace kestrel::testing
