#include "platform/Folders.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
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

// The program's folder and the folders laid out around it: where its
// shipped data is found, relative to the scratch root ("" for none).
TEST(ShippedDataFolder, FoundBesideTheBuildOrUnderTheInstallPrefix) {
    struct Case {
        const char* layout;
        std::u16string program;
        std::vector<std::u16string> folders;
        std::u16string file; // a plain file laid out too, when not empty
        std::u16string found;
    };
    const Case cases[] = {
        {"the build folder", u"build/", {u"build/resources"}, u"", u"build/resources/"},
        {"an installed program",
         u"P/bin/",
         {u"P/bin", u"P/share/zemlark"},
         u"",
         u"P/share/zemlark/"},
        {"a build folder wins over a share folder",
         u"P/bin/",
         {u"P/bin/resources", u"P/share/zemlark"},
         u"",
         u"P/bin/resources/"},
        {"a share folder of another program", u"P/bin/", {u"P/share/other"}, u"", u""},
        {"files, not folders", u"P/bin/", {u"P/share"}, u"P/share/zemlark", u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout);
        test::TempDir root;
        MakeFolders(root.Path(), c.folders);
        if (!c.file.empty()) {
            ASSERT_TRUE(QDir().mkpath(Q(root.File(u"P/bin"))));
            ASSERT_TRUE(test::WriteFileBytes(root.File(u"P/bin/resources"), "x"));
            ASSERT_TRUE(test::WriteFileBytes(root.File(c.file), "x"));
        }
        const std::u16string expected = c.found.empty() ? u"" : root.Path() + c.found;
        EXPECT_EQ(Utf8(ShippedDataFolderOf(root.File(c.program))), Utf8(expected));
    }
}

// A program whose folder cannot be named finds nothing, not the working
// folder's "resources/".
TEST(ShippedDataFolder, NoProgramFolderFindsNothing) {
    EXPECT_TRUE(ShippedDataFolderOf(u"").empty());
}

} // namespace
} // namespace zl::platform
