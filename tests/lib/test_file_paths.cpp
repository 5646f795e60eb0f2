/*
 * Checks the path and folder helpers, both on literal paths and on real files made in temporary
 * folders. The string helpers are checked from tables. UniqueFileName and ListFileNames are
 * checked by creating files with Touch and then asking which names are free or which names match.
 * The folder tests change shared state: the Documents folder, the per-user data folder and a
 * stored setting. The Documents test deletes that folder again at its end, and the shared-folder
 * test removes its setting.
 */
#include "lib/FilePaths.h"
#include "platform/Folders.h"
#include "platform/Settings.h"
#include "tests/support/TestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace zl {
namespace {
using std::nullopt;
using std::optional;
using std::u16string;

// Wraps a UTF-16 path for the std::filesystem calls that delete files and make folders outside the
// helpers under test.
std::filesystem::path Fs(const u16string& path) {
    return std::filesystem::path(path);
}

// Makes a one-byte file; the tests that call it care only that the file exists.
bool Touch(const u16string& path) {
    return test::WriteFileBytes(path, "x");
}

TEST(PathHelpers, SplitAndChangeExtension) {
    struct Case {
        const char16_t* path;
        const char16_t* dir;
        const char16_t* file;
        optional<u16string> base;
        optional<u16string> ext;
        // The expected path after changing the extension to "txt". The new extension keeps the
        // case it was given, while PathExtUpper reports the old extension in upper case.
        const char16_t* changed; // PathChangeExt(path, "txt")
    };
    const Case cases[] = {
        {u"a/b/c.csv", u"a/b/", u"c.csv", u"c", u"CSV", u"a/b/c.txt"},
        {u"a/b/c", u"a/b/", u"c", u"c", nullopt, u"a/b/c.txt"},
        {u"a/b/c.", u"a/b/", u"c.", u"c", u"", u"a/b/c.txt"},
        {u"a/b/", u"a/b/", u"", nullopt, nullopt, u"a/b/.txt"},
        {u"/home/u/.bashrc", u"/home/u/", u".bashrc", nullopt, u"BASHRC", u"/home/u/.txt"},
        {u"x/archive.tar.gz", u"x/", u"archive.tar.gz", u"archive.tar", u"GZ",
         u"x/archive.tar.txt"},
        {u"dir.d/file", u"dir.d/", u"file", u"file", nullopt, u"dir.d/file.txt"},
        {u"C:\\Users\\me\\家計簿.dvb", u"C:\\Users\\me\\", u"家計簿.dvb", u"家計簿", u"DVB",
         u"C:\\Users\\me\\家計簿.txt"},
        {u"a\\b/c.Dvf", u"a\\b/", u"c.Dvf", u"c", u"DVF", u"a\\b/c.txt"},
        {u"plain", u"", u"plain", u"plain", nullopt, u"plain.txt"},
    };
    for (const Case& c : cases) {
        // Labels any failure with the path in UTF-8, so the failing row can be found.
        SCOPED_TRACE(test::Utf8(c.path));
        EXPECT_EQ(PathDirPart(c.path), c.dir);
        EXPECT_EQ(PathFileName(c.path), c.file);
        EXPECT_EQ(PathBaseName(c.path), c.base);
        EXPECT_EQ(PathExtUpper(c.path), c.ext);
        EXPECT_EQ(PathChangeExt(c.path, u"txt"), optional<u16string>(c.changed));
    }
}

TEST(PathHelpers, ChangedPathKeepsTheSystemsLengthLimit) {
    // 4,088 bytes of folder: "ab.abcd" fills the 4,095 bytes, one more passes them.
    const u16string folder = u"/" + u16string(4086, u'd') + u"/";
    EXPECT_EQ(PathChangeExt(folder + u"ab.csv", u"abcd")->size(), kMaxPathBytes);
    // One more byte makes 4,096 bytes, and the call returns no path at all rather than a shortened
    // one.
    EXPECT_EQ(PathChangeExt(folder + u"ab.csv", u"abcde"), nullopt);
    // Kana take three bytes each.
    const u16string kana = u"/" + u16string(1360, u'か') + u"/";
    EXPECT_TRUE(PathChangeExt(kana + u"a.csv", u"dvf").has_value());     // 4,087 bytes
    EXPECT_EQ(PathChangeExt(kana + u"abcdefgh.csv", u"dvfxy"), nullopt); // 4,096 bytes
}

TEST(UniqueFileName, SkipsNamesThatExist) {
    test::TempDir dir;
    const u16string tree = dir.File(u"dv品名ファイル.dvf");
    // A free name comes back unchanged, including the case of its extension.
    EXPECT_EQ(UniqueFileName(tree), tree); // nothing there yet

    ASSERT_TRUE(Touch(tree));
    // On a clash, a number from 1 upward goes before the extension and the extension is
    // upper-cased. Numbers whose names already exist are skipped.
    EXPECT_EQ(UniqueFileName(tree), dir.File(u"dv品名ファイル(1).DVF"));
    ASSERT_TRUE(Touch(dir.File(u"dv品名ファイル(1).DVF")));
    EXPECT_EQ(UniqueFileName(tree), dir.File(u"dv品名ファイル(2).DVF"));

    const u16string bare = dir.File(u"notes");
    ASSERT_TRUE(Touch(bare));
    // With no extension the number is still followed by a dot, giving notes(1). with an empty
    // extension.
    EXPECT_EQ(UniqueFileName(bare), dir.File(u"notes(1)."));
}

TEST(UniqueFileName, ANumberIsTakenByItsNameWithTheExtensionAsWritten) {
    test::TempDir dir;
    ASSERT_TRUE(Touch(dir.File(u"ユーザーの通帳.dvb")));
    ASSERT_TRUE(Touch(dir.File(u"ユーザーの通帳(1).dvb")));
    // A lower-case (1).dvb file takes number 1, even though the name built for that number would
    // end in .DVB.
    EXPECT_EQ(UniqueFileName(dir.File(u"ユーザーの通帳.dvb")), dir.File(u"ユーザーの通帳(2).DVB"));
}

TEST(UniqueFileName, FailsRatherThanOverwrite) {
    test::TempDir dir;
    ASSERT_TRUE(Touch(dir.File(u"b.dvb")));
    // Takes numbers 1 to 1023. With all of them used, the result is nullopt, not the original name
    // and not a number 1024.
    for (int n = 1; n <= 1023; ++n)
        ASSERT_TRUE(Touch(dir.File(u"b(" + test::U16(std::to_string(n)) + u").DVB")));
    EXPECT_EQ(UniqueFileName(dir.File(u"b.dvb")), nullopt);

    std::filesystem::remove(Fs(dir.File(u"b(1023).DVB")));
    // Freeing only the last number shows that the search still reaches 1023.
    EXPECT_EQ(UniqueFileName(dir.File(u"b.dvb")), dir.File(u"b(1023).DVB"));
}

TEST(ListFileNames, WildcardCharactersInNamesAreLiteral) {
    test::TempDir dir;
    // The characters *, [, ] and ? show that the prefix is matched as plain text. The names
    // ~ab~x~240501.bak and ~ab~240501.txt are near misses for the ab prefix.
    for (const char16_t* name :
         {u"~ab~240502.bak", u"~ab~240501.bak", u"~a*~240501.bak", u"~a[b]~240501.bak",
          u"~a?~240501.bak", u"~ab~x~240501.bak", u"~ab~240501.txt"})
        ASSERT_TRUE(Touch(dir.File(name)));
    // A folder with a matching name, to show that only files are listed.
    std::filesystem::create_directory(Fs(dir.File(u"~ab~240509.bak")));

    const auto backupsOf = [&](const u16string& base) {
        // As the expected lists show, the third field limits the length between prefix and suffix.
        // A length of 6 fits the six-digit middles but not the eight-character x~240501.
        return ListFileNames(dir.Path(), FileNameMatch{u"~" + base + u"~", u".bak", 6});
    };
    EXPECT_EQ(backupsOf(u"ab"), (std::vector<u16string>{u"~ab~240501.bak", u"~ab~240502.bak"}));
    EXPECT_EQ(backupsOf(u"a*"), (std::vector<u16string>{u"~a*~240501.bak"}));
    EXPECT_EQ(backupsOf(u"a[b]"), (std::vector<u16string>{u"~a[b]~240501.bak"}));
    EXPECT_EQ(backupsOf(u"a?"), (std::vector<u16string>{u"~a?~240501.bak"}));
    // No name starts with ~a~, so the whole prefix must match, not just its first characters.
    EXPECT_TRUE(backupsOf(u"a").empty());
    EXPECT_TRUE(ListFileNames(dir.File(u"missing/"), FileNameMatch{}).empty());
}

TEST(ListFileNames, SortsWithoutRegardToCase) {
    test::TempDir dir;
    for (const char16_t* name : {u"c.txt", u"B.txt", u"a.txt", u"skip.csv"})
        ASSERT_TRUE(Touch(dir.File(name)));
    // With no length given, any middle passes, and only the suffix filters out skip.csv.
    EXPECT_EQ(ListFileNames(dir.Path(), FileNameMatch{u"", u".txt", nullopt}),
              (std::vector<u16string>{u"a.txt", u"B.txt", u"c.txt"}));
}

TEST(Folders, DataFolderFallsBackToWritableFolders) {
    const u16string docs = platform::DocumentsFolder();
    ASSERT_FALSE(docs.empty());
    // Deletes the Documents folder the platform reports, so the fallback path is used below; the
    // folder is made again further down.
    std::filesystem::remove_all(Fs(docs));

    // No Documents folder: the per-user data folder, made for the purpose.
    EXPECT_EQ(DocumentsFolder(), nullopt);
    // Asking to create a subfolder does not bring back a missing Documents folder.
    EXPECT_EQ(DocumentsSubfolder(u"Tallvane", true), nullopt);
    const u16string own = DataFolder(u"Tallvane");
    EXPECT_EQ(own, platform::AppDataFolder() + u"Tallvane/");
    EXPECT_TRUE(platform::DirectoryExists(own));

    ASSERT_TRUE(std::filesystem::create_directories(Fs(docs)));
    EXPECT_EQ(DocumentsFolder(), docs);
    // Once Documents exists it is preferred over the per-user folder, even before the named
    // subfolder is made.
    EXPECT_EQ(DataFolder(u"Tallvane"), docs); // the named folder is not made here
    EXPECT_EQ(DocumentsSubfolder(u"Tallvane", false), nullopt);
    EXPECT_EQ(DocumentsSubfolder(u"Tallvane", true), docs + u"Tallvane/");
    EXPECT_EQ(DataFolder(u"Tallvane"), docs + u"Tallvane/");
    EXPECT_EQ(DataFolder(nullopt), docs);
    std::filesystem::remove_all(Fs(docs));
}

TEST(Folders, SubfoldersAreMadeOneLevelDeep) {
    test::TempDir dir;
    // The result ends with a slash whether or not the parent had one.
    EXPECT_EQ(EnsureSubfolder(dir.Path(), u"tvBackup"), dir.File(u"tvBackup/"));
    const u16string noSlash = dir.Path().substr(0, dir.Path().size() - 1);
    EXPECT_EQ(EnsureSubfolder(noSlash, u"csvFile"), dir.File(u"csvFile/"));
    // Only one level is made. A missing parent, an empty parent or a parent that is a file each
    // gives nullopt.
    EXPECT_EQ(EnsureSubfolder(dir.File(u"no/such"), u"x"), nullopt);
    EXPECT_EQ(EnsureSubfolder(u"", u"tvBackup"), nullopt);
    ASSERT_TRUE(Touch(dir.File(u"file")));
    EXPECT_EQ(EnsureSubfolder(dir.File(u"file"), u"x"), nullopt);

    // Expects no Notice folder beforehand. With false the folder is only looked up; with true it
    // is made.
    EXPECT_EQ(AppDataFolder(u"Notice", false), nullopt);
    EXPECT_EQ(AppDataFolder(u"Notice", true), platform::AppDataFolder() + u"Notice/");
    EXPECT_EQ(AppDataFolder(u"Notice", false), platform::AppDataFolder() + u"Notice/");
}

TEST(Folders, PublicDocumentsOnlyWhenConfigured) {
    EXPECT_EQ(PublicDocumentsFolder(), nullopt);
    test::TempDir shared;
    const u16string noSlash = shared.Path().substr(0, shared.Path().size() - 1);
    platform::SettingsStore::WriteString(u"SharedDocumentsFolder", noSlash);
    EXPECT_EQ(PublicDocumentsFolder(), shared.Path());
    platform::SettingsStore::WriteString(u"SharedDocumentsFolder", shared.File(u"gone"));
    // A setting that names a missing folder counts as no folder.
    EXPECT_EQ(PublicDocumentsFolder(), nullopt);
    platform::SettingsStore::Remove(u"SharedDocumentsFolder");
}

} // namespace
} // namespace zl
