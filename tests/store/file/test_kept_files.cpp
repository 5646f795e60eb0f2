/*
 * Checks how paths are sorted into a book's own files. KeptFileAt takes the book's path, its
 * item-name file's path and a candidate path, and the cases show it matching through dots, doubled
 * separators, symbolic and hard links, with dated backups judged by name alone. BookFileAt judges
 * any file on its own: a book by its header, copies and backups by their name or the name a link
 * leads to. ResolvedPath is checked for following links and dropping dots, even past a folder that
 * does not exist.
 */
#include "store/file/KeptFiles.h"

#include "store/file/Cargo.h"
#include "store/file/FileCopies.h"
#include "tests/support/TestSupport.h"

#include <sys/stat.h>

#include <filesystem>

#include <gtest/gtest.h>

namespace zl {
namespace {

namespace fs = std::filesystem;

// A book "b.dvb" with its safety copy and item-name file in "books/", one
// dated backup in "books/tvBackup/", and the folder reached also through a
// symbolic link "via/" and the book through a hard link.
class KeptFilesTest : public ::testing::Test {
protected:
    // Every file gets the same five bytes of text, so KeptFileAt cannot be telling the book apart
    // by its header; the book and its safety copy differ here only in name and place.
    void SetUp() override {
        fs::create_directories(fs::path(Books() + u"tvBackup"));
        fs::create_directories(fs::path(dir.File(u"other")));
        for (const std::u16string& file :
             {Book(), Books() + u"b.$$$", Items(), Books() + u"tvBackup/~b~240501.bak"})
            ASSERT_TRUE(test::WriteFileBytes(file, "bytes"));
        // The links come after the files: the hard link needs b.dvb to exist already, and via/
        // makes books/ reachable under a second folder name.
        fs::create_directory_symlink(fs::path(Books()), fs::path(dir.File(u"via")));
        fs::create_hard_link(fs::path(Book()), fs::path(dir.File(u"other/hard.dvb")));
    }
    // Ends in a separator, so file names are appended directly, and the bare value is itself the
    // folder case in the table below.
    std::u16string Books() const { return dir.File(u"books/"); }
    std::u16string Book() const { return Books() + u"b.dvb"; }
    std::u16string Items() const { return Books() + u"dv品名ファイル.dvf"; }
    // Binds the fixture's book and item-name file, so each case gives only the candidate path.
    KeptFile At(const std::u16string& path) const { return KeptFileAt(Book(), Items(), path); }

    test::TempDir dir;
};

TEST_F(KeptFilesTest, TheBooksFilesUnderAnyOfTheirNames) {
    struct Case {
        const char* what;
        std::u16string path;
        KeptFile kept;
    };
    // A backup only needs its name to fit: 240515 was never written yet counts, while another
    // stem, a five-digit date or a backup name outside tvBackup/ gives None. Names compare with
    // their case, so B.dvb is not the book.
    const Case cases[] = {
        {"book", Book(), KeptFile::Book},
        {"book through ..", Books() + u"tvBackup/../b.dvb", KeptFile::Book},
        {"book through .", Books() + u"./b.dvb", KeptFile::Book},
        {"book with a doubled separator", dir.File(u"books//b.dvb"), KeptFile::Book},
        {"book through a linked folder", dir.File(u"via/b.dvb"), KeptFile::Book},
        {"book through a hard link", dir.File(u"other/hard.dvb"), KeptFile::Book},
        {"safety copy", Books() + u"b.$$$", KeptFile::SafetyCopy},
        {"safety copy through a linked folder", dir.File(u"via/b.$$$"), KeptFile::SafetyCopy},
        {"item-name file", Items(), KeptFile::ItemFile},
        {"item-name file through ..", dir.File(u"other/../books/dv品名ファイル.dvf"),
         KeptFile::ItemFile},
        {"a backup made", Books() + u"tvBackup/~b~240501.bak", KeptFile::DatedBackup},
        {"a backup not made yet", Books() + u"tvBackup/~b~240515.bak", KeptFile::DatedBackup},
        {"a backup through a linked folder", dir.File(u"via/tvBackup/~b~240515.bak"),
         KeptFile::DatedBackup},
        {"another book's backup", Books() + u"tvBackup/~c~240501.bak", KeptFile::None},
        {"a backup's name elsewhere", dir.File(u"other/~b~240501.bak"), KeptFile::None},
        {"a backup's name with five digits", Books() + u"tvBackup/~b~24050.bak", KeptFile::None},
        {"another file beside the book", Books() + u"b.pdf", KeptFile::None},
        {"the book's name in another folder", dir.File(u"other/b.dvb"), KeptFile::None},
        {"the book's name in another case", Books() + u"B.dvb", KeptFile::None},
        {"the book's folder", Books(), KeptFile::None},
    };
    // The what text is streamed with each check, so a failing row names itself.
    for (const Case& c : cases)
        EXPECT_EQ(At(c.path), c.kept) << c.what;
}

// The safety copy is kept whether or not it is there (a book opened only for
// reading has none); without an item-name file no other file is taken for it.
TEST_F(KeptFilesTest, ASafetyCopyNotThereAndNoItemFile) {
    // Removed first, so the SafetyCopy result cannot come from a file found on disk.
    fs::remove(fs::path(Books() + u"b.$$$"));
    EXPECT_EQ(At(Books() + u"b.$$$"), KeptFile::SafetyCopy);
    // With an empty item-name path, even the real item-name file is None; with an empty book path,
    // so is the book itself.
    EXPECT_EQ(KeptFileAt(Book(), u"", Items()), KeptFile::None);
    EXPECT_EQ(KeptFileAt(u"", u"", Book()), KeptFile::None);
}

// Any book's files, open or not: a file is a book by its header (with a
// password or not, whatever its name), a safety copy or a dated backup by
// its name or the name of the file it leads to; nothing else is.
TEST(BookFileTest, BooksByTheirHeaderAndTheirCopiesByTheirNames) {
    test::TempDir dir;
    fs::create_directories(fs::path(dir.File(u"tvBackup")));
    const std::u16string book = dir.File(u"家計簿.dvb");
    const std::u16string locked = dir.File(u"秘密.dvb");
    for (const std::u16string* path : {&book, &locked}) {
        CARGO made;
        ASSERT_TRUE(made.Create(MString(*path), BookHeader::kMinRecordSize));
        std::string password = "Secret12";
        // The || short-circuits for the plain book, so only the locked one calls SetPassword, and
        // its result is still asserted.
        ASSERT_TRUE(path == &book || made.SetPassword(password));
        made.Close();
    }
    const std::string bytes = test::ReadFileBytes(book);
    // One byte in front moves the header off the file's start, and the table expects None for it;
    // the 60-byte prefix written as short.dvb is None too.
    std::string shifted = "X" + bytes;
    std::string newer = bytes;
    // The table still expects a Book for this file, so a header from a later version is not
    // refused.
    newer[83] = '\x7F'; // a version after this program's
    const std::pair<const char16_t*, std::string> files[] = {
        {u"as text.txt", bytes},
        {u"newer.dvb", newer},
        {u"shifted.dvb", shifted},
        {u"short.dvb", bytes.substr(0, 60)},
        {u"plain.$$$", "no book"},
        {u"tvBackup/~家計簿~240501.bak", "no book"},
        {u"~家計簿~240501.bak", "no book"},
        {u"tvBackup/~家計簿~2405.bak", "no book"},
        {u"tvBackup/家計簿.bak", "no book"},
    };
    for (const auto& [name, content] : files)
        ASSERT_TRUE(test::WriteFileBytes(dir.File(name), content));
    // copy.txt leads to plain.$$$ and is a SafetyCopy by that name; link.pdf leads to the
    // unprotected book and is a Book by its header.
    fs::create_symlink(fs::path(dir.File(u"plain.$$$")), fs::path(dir.File(u"copy.txt")));
    fs::create_symlink(fs::path(book), fs::path(dir.File(u"link.pdf")));
    // A pipe named like a book is expected to be None.
    ASSERT_EQ(::mkfifo(fs::path(dir.File(u"pipe.dvb")).c_str(), 0600), 0);

    // Unlike KeptFileAt, any stem counts for a backup inside tvBackup/; missing.$$$ is a
    // SafetyCopy though absent, while missing.dvb is None, having no header to read.
    const std::pair<const char16_t*, BookFile> cases[] = {
        {u"家計簿.dvb", BookFile::Book},
        {u"秘密.dvb", BookFile::Book},
        {u"as text.txt", BookFile::Book},
        {u"newer.dvb", BookFile::Book},
        {u"link.pdf", BookFile::Book},
        {u"plain.$$$", BookFile::SafetyCopy},
        {u"missing.$$$", BookFile::SafetyCopy},
        {u"copy.txt", BookFile::SafetyCopy},
        {u"tvBackup/~家計簿~240501.bak", BookFile::DatedBackup},
        {u"tvBackup/~他~240515.bak", BookFile::DatedBackup},
        {u"~家計簿~240501.bak", BookFile::None},
        {u"tvBackup/~家計簿~2405.bak", BookFile::None},
        {u"tvBackup/家計簿.bak", BookFile::None},
        {u"shifted.dvb", BookFile::None},
        {u"short.dvb", BookFile::None},
        {u"missing.dvb", BookFile::None},
        {u"pipe.dvb", BookFile::None},
        {u"tvBackup", BookFile::None},
    };
    for (const auto& [name, kind] : cases)
        EXPECT_EQ(BookFileAt(dir.File(name)), kind) << test::Utf8(name);
    EXPECT_EQ(BookFileAt(u""), BookFile::None);
}

TEST(ResolvedPathTest, FollowsLinksAndDropsDots) {
    test::TempDir dir;
    fs::create_directories(fs::path(dir.File(u"a/b")));
    fs::create_directory_symlink(fs::path(dir.File(u"a/b")), fs::path(dir.File(u"l")));
    // The reference form has no trailing separator, as the last check appends /x.txt to it.
    const std::u16string real = ResolvedPath(dir.File(u"a/b"));
    EXPECT_EQ(ResolvedPath(dir.File(u"l/")), real);
    EXPECT_EQ(ResolvedPath(dir.File(u"a/./b/../b")), real);
    // The folder none does not exist, yet the .. after it is dropped and x.txt is appended to the
    // resolved folder with one separator.
    EXPECT_EQ(ResolvedPath(dir.File(u"l/none/../x.txt")), real + u"/x.txt");
}

} // namespace
} // namespace zl
