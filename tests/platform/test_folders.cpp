#include "platform/Folders.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QString>

namespace zl::platform {
namespace {

QString Q(const std::u16string& s) {
    return QString::fromStdU16String(s);
}
std::string Utf8(const std::u16string& s) {
    return Q(s).toStdString();
}

void MakeFolders(const std::u16string& root, const std::vector<std::u16string>& folders) {
    for (const std::u16string& folder : folders)
        ASSERT_TRUE(QDir().mkpath(Q(root + folder))) << Q(folder).toStdString();
}

// The program's folder and the folders and files laid out around it: where
// its shipped data is found, relative to the scratch root ("" for none).
TEST(ShippedDataFolder, FoundBesideTheBuildOrUnderTheInstallPrefix) {
    struct Case {
        const char* layout;
        std::u16string program;
        std::vector<std::u16string> folders;
        std::vector<std::u16string> files;
        std::u16string found;
    };
    const std::u16string cache = u"CMakeCache.txt";
    const Case cases[] = {
        {"the build folder", u"build/", {u"build/resources"}, {}, u"build/resources/"},
        {"an installed program",
         u"P/bin/",
         {u"P/bin", u"P/share/zemlark"},
         {},
         u"P/share/zemlark/"},
        {"a build folder wins over a share folder",
         u"P/bin/",
         {u"P/bin/resources", u"P/share/zemlark"},
         {},
         u"P/bin/resources/"},
        {"a share folder of another program", u"P/bin/", {u"P/share/other"}, {}, u""},
        {"files, not folders",
         u"P/bin/",
         {u"P/bin", u"P/share"},
         {u"P/bin/resources", u"P/share/zemlark"},
         u""},
        {"a test program of the build",
         u"build/tests/ui/",
         {u"build/tests/ui", u"build/resources"},
         {u"build/" + cache},
         u"build/resources/"},
        {"a program three levels down the build",
         u"build/a/b/c/",
         {u"build/a/b/c", u"build/resources"},
         {u"build/" + cache},
         u"build/resources/"},
        {"four levels down is not the build's",
         u"build/a/b/c/d/",
         {u"build/a/b/c/d", u"build/resources"},
         {u"build/" + cache},
         u""},
        {"resources above, but no build folder",
         u"build/tests/ui/",
         {u"build/tests/ui", u"build/resources"},
         {},
         u""},
        {"the nearest build folder has no resources",
         u"outer/inner/tests/",
         {u"outer/inner/tests", u"outer/resources"},
         {u"outer/" + cache, u"outer/inner/" + cache},
         u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout);
        test::TempDir root;
        MakeFolders(root.Path(), c.folders);
        for (const std::u16string& file : c.files)
            ASSERT_TRUE(test::WriteFileBytes(root.File(file), "x")) << Utf8(file);
        const std::u16string expected = c.found.empty() ? u"" : root.Path() + c.found;
        EXPECT_EQ(Utf8(ShippedDataFolderOf(root.File(c.program))), Utf8(expected));
    }
}

// A program whose folder cannot be named finds nothing, not the working
// folder's "resources/".
TEST(ShippedDataFolder, NoProgramFolderFindsNothing) {
    EXPECT_TRUE(ShippedDataFolderOf(u"").empty());
}

// This test program lies in the build folder, which keeps no path of its
// own in the program: it finds the master item-name file from where it is.
TEST(ShippedDataFolder, ABuildsTestFindsTheBuildsResourcesFromWhereItIs) {
    const QByteArray given = qgetenv("ZEMLARK_RESOURCE_DIR");
    qunsetenv("ZEMLARK_RESOURCE_DIR");
    const std::u16string folder = ResourceFolder();
    if (!given.isEmpty())
        qputenv("ZEMLARK_RESOURCE_DIR", given);
    EXPECT_TRUE(QFileInfo::exists(Q(folder + u"dv品名ファイル.msr"))) << Utf8(folder);
    EXPECT_TRUE(QDir(Q(folder)).isAbsolute());
}

} // namespace
} // namespace zl::platform
