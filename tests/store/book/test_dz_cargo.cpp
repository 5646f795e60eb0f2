/*
 * Checks dzCARGO, the book object. It covers creating a book with its default records, closing it
 * and reloading it from disk, finding the item-name tree beside it, storing view and book settings
 * records, the dated backup on close, and a few standalone rules. Most tests go through the
 * fixture's CreateAndClose and Load, so what they check is what survived a write and a read. The
 * fixture fixes the clock at 1 May 2024 and uses a Responder that answers message boxes as each
 * test expects, so dated file names and prompts come out the same on every run.
 */
#include "lib/ByteOrder.h"
#include "lib/FilePaths.h"
#include "lib/Tree.h"
#include "platform/Clock.h"
#include "store/book/dzCargo.h"
#include "store/file/SafetyCopy.h"
#include "store/format/DvData.h"
#include "store/format/EventBody.h"
#include "store/format/RecordBodies.h"
#include "store/format/RecordKind.h"
#include "store/records/BodyAccess.h"
#include "tests/store/MasterTree.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace zl {
namespace {

using platform::MessageAnswer;

std::vector<M_TAG*> RecordsOfKind(dzCARGO& book, std::int32_t kind) {
    // The walk follows FindFirstOfKind and FindNextOfKind, so the vector keeps the records' list
    // order and tests can index it.
    std::vector<M_TAG*> found;
    for (M_TAG* n = book.Records().FindFirstOfKind(kind); n != nullptr;
         n = book.Records().FindNextOfKind(kind, n))
        found.push_back(n);
    return found;
}

std::u16string NamedText(M_TAG* node) {
    return NamedRecordText(ReadRecordBody(node));
}

class BookTest : public ::testing::Test {
protected:
    test::TempDir dir;
    test::Responder responder;
    platform::FixedClock clock{platform::MakeLocalTime(2024, 5, 1)};
    // path is declared after dir because its initializer calls dir.File, and members are
    // initialized in declaration order.
    std::u16string path = dir.File(u"家計簿.dvb");

    // A book made by the create path and closed.
    void CreateAndClose() {
        dzCARGO book;
        // Only this helper loads the master tree before creating; tests that call CreateBook
        // directly make a book without it.
        ASSERT_TRUE(test::LoadMasterTree(book, dir));
        ASSERT_TRUE(book.CreateBook(MString(path)));
        book.Close();
    }
    // Opens and loads the book at the path.
    std::unique_ptr<dzCARGO> Load() {
        auto book = std::make_unique<dzCARGO>();
        // Open returns 1 on success, which every reload here expects before LoadBook reads the
        // records.
        EXPECT_EQ(book->Open(MString(path)), 1);
        EXPECT_TRUE(book->LoadBook());
        return book;
    }
};

TEST_F(BookTest, NewBookHasDefaultSettingsAndNoSettingsRecord) {
    dzCARGO book;
    ASSERT_TRUE(book.CreateBook(MString(path)));
    EXPECT_EQ(book.GetViewSettings().ToBytes(), ViewSettings{}.ToBytes());
    EXPECT_EQ(book.GetBookSettings(), BookSettings::Defaults());
    EXPECT_TRUE(RecordsOfKind(book, RecordKind::Settings).empty());
    // A new book's year start has month 4 with day and year both 0.
    EXPECT_EQ(DateMonth(book.YearStartDate()), 4);
    EXPECT_EQ(DateDay(book.YearStartDate()), 0);
    EXPECT_EQ(DateYear(book.YearStartDate()), 0);
    EXPECT_EQ(book.CurrentDate(), PackDate(2024, 5, 1));
    // A book publishes pointers to its own settings objects as the current ones for the rest of
    // the program.
    EXPECT_EQ(CurrentViewSettings(), &book.GetViewSettings());
    EXPECT_EQ(CurrentBookSettings(), &book.GetBookSettings());

    const auto titles = RecordsOfKind(book, RecordKind::MailTitle);
    ASSERT_EQ(titles.size(), 2u);
    EXPECT_EQ(NamedText(titles[0]), u"★お買い物リストを送ります★");
    EXPECT_EQ(NamedText(titles[1]), u"★帰りに買ってきてください★");
    book.Close();
}

TEST_F(BookTest, PublishedSettingsEndWithTheBook) {
    {
        dzCARGO book;
        ASSERT_TRUE(book.CreateBook(MString(path)));
        ASSERT_NE(CurrentViewSettings(), nullptr);
        book.Close();
    }
    // After the book is closed and destroyed, both published pointers are null again, so nothing
    // is left pointing into a freed book.
    EXPECT_EQ(CurrentViewSettings(), nullptr);
    EXPECT_EQ(CurrentBookSettings(), nullptr);
}

TEST_F(BookTest, NewBookDefaultEventMarker) {
    dzCARGO book;
    ASSERT_TRUE(book.CreateBook(MString(path)));
    const auto markers = RecordsOfKind(book, RecordKind::EventMarker);
    ASSERT_EQ(markers.size(), 1u);
    M_TAG* marker = markers[0];
    EXPECT_EQ(book.Calendar().GetEventMarker(), marker);
    const std::span<const std::uint8_t> body = ReadRecordBody(marker);
    EXPECT_EQ(EventDate(body), PackDate(1, 1, 4));
    EXPECT_EQ(EventName(body), u"ターゲットマーカー");
    // The marker's sort key is built with EventKey from its date and kind, like any event's.
    EXPECT_EQ(marker->sortKey, EventKey(PackDate(1, 1, 4), RecordKind::EventMarker));
    // Made first, and every event follows it.
    EXPECT_LT(marker->id, RecordsOfKind(book, RecordKind::MailTitle)[0]->id);
    EXPECT_LT(marker->sortKey, RecordsOfKind(book, RecordKind::NationalHoliday)[0]->sortKey);
    book.Close();
}

TEST_F(BookTest, NewBookDefaultHolidays) {
    CreateAndClose();
    auto book = Load();
    // These counts are checked after a save and reload, so the default holiday set survives on
    // disk.
    EXPECT_EQ(RecordsOfKind(*book, RecordKind::NationalHoliday).size(), 32u);
    EXPECT_EQ(RecordsOfKind(*book, RecordKind::OtherHoliday).size(), 11u);
    EXPECT_EQ(RecordsOfKind(*book, RecordKind::Observance).size(), 19u);
    EXPECT_EQ(RecordsOfKind(*book, RecordKind::SolarTerm).size(), 23u);
    const DayInfo info = book->Calendar().DayInfoOf(PackDate(2026, 5, 6));
    ASSERT_EQ(info.holidayCount, 1);
    EXPECT_EQ(info.holidays[0], SubstituteHoliday());
    EXPECT_EQ(book->Calendar().GetEventMarker(),
              RecordsOfKind(*book, RecordKind::EventMarker).at(0));
    EXPECT_EQ(RecordsOfKind(*book, RecordKind::EventMarker).size(), 1u);
    book->Close();
}

TEST_F(BookTest, NewBookDefaultAccounts) {
    CreateAndClose();
    auto book = Load(); // loading builds the account lists
    ASSERT_EQ(book->Accounts().AccountCount(), 3);
    const std::int32_t kinds[] = {RecordKind::CashAccount, RecordKind::BankAccount,
                                  RecordKind::CreditCardAccount};
    const std::u16string_view names[] = {u"現金支払", u"メインの金融機関", u"クレジットカード"};
    for (int i = 0; i < 3; ++i) {
        M_TAG* account = book->Accounts().Accounts()[i];
        EXPECT_EQ(account->kind, kinds[i]);
        EXPECT_EQ(book->Accounts().GetAccountName(account->id), names[i]);
        // Only the first two accounts carry the reserved flag; the credit card does not.
        EXPECT_EQ((account->flags2 & kTagReservedAccount) != 0, i < 2);
    }
    const AccountBody card = *book->Accounts().GetAccountBody(book->Accounts().Accounts()[2]->id);
    // The card account links to the bank account by id, and its terms are the packed defaults.
    EXPECT_EQ(card.link, book->Accounts().Accounts()[1]->id);
    EXPECT_EQ(card.cardTerms, CardTerms{}.Pack());
    EXPECT_EQ(book->Accounts().CountAccountOrderRecords(), 3);
    book->Close();
}

TEST_F(BookTest, NewBookDefaultTagsAndShopGroups) {
    dzCARGO book;
    ASSERT_TRUE(book.CreateBook(MString(path)));
    std::vector<std::u16string> tags;
    for (M_TAG* tag : book.Shops().TagArray())
        tags.push_back(NamedText(tag));
    EXPECT_EQ(tags, (std::vector<std::u16string>{u"医療費", u"仕事経費"}));

    const std::vector<std::u16string> groups = {
        u"スーパー", u"ドラッグストア", u"コンビニ、100均", u"ホームセンター",
        u"服屋さん", u"電器屋さん",     u"お食事処",        u"病院・調剤薬局"};
    ASSERT_EQ(book.Shops().ShopArray().size(), groups.size());
    for (std::size_t i = 0; i < groups.size(); ++i) {
        M_TAG* group = book.Shops().ShopArray()[i];
        const std::span<const std::uint8_t> body(ReadRecordBody(group).data(), group->BodySize());
        EXPECT_EQ(NamedText(group), groups[i]);
        // Each group's body holds 1 at offset 56 and its 1-based group number at 58, which is why
        // the eighth group makes HighestGroupNumber 8.
        EXPECT_EQ(GetU16(body, 56), 1u) << i;
        EXPECT_EQ(GetI16(body, 58), static_cast<std::int16_t>(i + 1));
    }
    EXPECT_EQ(book.Shops().HighestGroupNumber(), 8);
    // Mail titles, then tags, then groups.
    EXPECT_LT(RecordsOfKind(book, RecordKind::MailTitle).back()->id,
              book.Shops().TagArray()[0]->id);
    EXPECT_LT(book.Shops().TagArray()[1]->id, book.Shops().ShopArray()[0]->id);
    book.Close();
}

// An item-name tree file of the revision beside the book.
void WriteTreeFile(const std::u16string& at, std::int32_t revision) {
    Tree tree;
    tree.Root()->AppendChild(tree.NewNode(u"食費", 40000001));
    // Where the new book's account items live.
    tree.Root()->AppendChild(tree.NewNode(u"貯蓄・投資", 40000032));
    // The revision is what a load compares against the revision the book has on record for its
    // item file.
    tree.SetRevision(revision);
    ASSERT_TRUE(tree.WriteFile(MString(at)));
}

TEST_F(BookTest, LoadFindsTheItemFileAndPublishesTheTree) {
    CreateAndClose();
    WriteTreeFile(dir.File(u"dv品名ファイル.dvf"), 5);
    auto book = Load();
    ASSERT_TRUE(book->ItemTree().Loaded());
    EXPECT_NE(book->ItemTree().FindByText(u"食費"), nullptr);
    // Loading publishes the book's tree as the current one; it goes back to null only after Close
    // and destruction.
    EXPECT_EQ(CurrentTree(), &book->ItemTree());
    book->Close();
    book.reset();
    EXPECT_EQ(CurrentTree(), nullptr);
}

TEST_F(BookTest, LoadTellsOfAnOlderItemFile) {
    CreateAndClose();
    const std::u16string treePath = dir.File(u"dv品名ファイル.dvf");
    WriteTreeFile(treePath, 5);
    {
        auto book = Load(); // the book's record says revision 0: the tree is newer
        // This stores the tree's identity, revision 5, in the book, so a later load can compare
        // revisions.
        book->StoreItemFileIdentity();
        book->Close();
    }
    WriteTreeFile(treePath, 3);
    responder.Expect(MessageAnswer::Ok, u"古いバージョンの品名ファイルを使用しようとしています。");
    auto book = Load();
    // A pending count of 0 means the expected warning about the older revision 3 was actually
    // shown.
    EXPECT_EQ(responder.Pending(), 0u);
    book->Close();
}

TEST_F(BookTest, LoadWithoutItemFileKeepsTheBooksRecordOfIt) {
    CreateAndClose();
    const std::u16string treePath = dir.File(u"dv品名ファイル.dvf");
    WriteTreeFile(treePath, 5);
    std::uint32_t revision = 0;
    {
        auto book = Load();
        book->StoreItemFileIdentity();
        revision = book->Header().ItemTreeIdentity()[2];
        book->Close();
    }
    ASSERT_EQ(revision, 5u);
    // With the tree file gone, the load asks nothing and leaves the tree unloaded, but keeps the
    // stored revision.
    std::filesystem::remove(std::filesystem::path(test::Utf8(treePath)));
    {
        auto book = Load(); // no tree, no question
        EXPECT_FALSE(book->ItemTree().Loaded());
        book->Close();
    }
    WriteTreeFile(treePath, 5);
    // The revision matches the stored 5, so no prompt is expected and the record stays at 5.
    auto book = Load(); // the same revision as before: nothing to tell
    EXPECT_EQ(book->Header().ItemTreeIdentity()[2], 5u);
    book->Close();
}

TEST_F(BookTest, LoadBuildsShopAndTagArrays) {
    CreateAndClose();
    auto book = Load();
    EXPECT_EQ(book->Shops().ShopArray().size(), 8u);
    EXPECT_EQ(book->Shops().TagArray().size(), 2u);
    EXPECT_EQ(book->Shops().HighestGroupNumber(), 8);
    // Group 3 by number is the third default group, showing that names are looked up by group
    // number.
    EXPECT_EQ(book->Shops().GetGroupName(3, RecordKind::Shop), u"コンビニ、100均");
    book->Close();
}

TEST_F(BookTest, CreateAsksBeforeReplacingAFile) {
    test::WriteFileBytes(path, "keep me");
    {
        // Answering No must leave the existing file untouched and the book closed.
        responder.Expect(MessageAnswer::No, u"既に存在しています。\n上書きしてよろしいですか？");
        dzCARGO book;
        EXPECT_FALSE(book.CreateBook(MString(path)));
        EXPECT_FALSE(book.IsOpen());
    }
    EXPECT_EQ(test::ReadFileBytes(path), "keep me");
    ASSERT_EQ(responder.Asked().size(), 1u);
    // The question uses the stop icon and quotes the full path of the file.
    EXPECT_EQ(responder.Asked()[0].icon, platform::MessageIcon::Stop);
    EXPECT_NE(responder.Asked()[0].text.find(path), std::u16string::npos);

    // Answering Yes this time lets the create replace the file's contents.
    responder.Expect(MessageAnswer::Yes, u"上書きしようとしているファイル名：\n");
    dzCARGO book;
    EXPECT_TRUE(book.CreateBook(MString(path)));
    book.Close();
    EXPECT_NE(test::ReadFileBytes(path), "keep me");
}

// A new book's view settings once loaded: the defaults, with the item tax
// classes set by the first load.
ViewSettings ViewsOfALoadedNewBook(const ViewSettings& loaded) {
    ViewSettings expected;
    // The first load sets receiptFlags to 2. changed is copied from the loaded settings, so the
    // comparison ignores that flag.
    expected.receiptFlags = 2;
    expected.changed = loaded.changed;
    return expected;
}

TEST_F(BookTest, LoadOfACreatedBookAddsTheAnchorOnce) {
    CreateAndClose();
    {
        auto book = Load();
        M_TAG* start = book->Records().SearchStart();
        // The first load of a created book adds an anchor record and starts searches from it
        // rather than from the head.
        ASSERT_NE(start, book->Records().Head());
        EXPECT_EQ(start->kind, RecordKind::Anchor);
        EXPECT_EQ(RecordsOfKind(*book, RecordKind::MailTitle).size(), 2u);
        EXPECT_EQ(book->GetViewSettings(), ViewsOfALoadedNewBook(book->GetViewSettings()));
        book->Close(); // the first close also stores the item states
    }
    std::int32_t slots = 0;
    {
        auto book = Load();
        slots = book->Records().SlotCount();
        book->Close();
    }
    auto again = Load();
    // Equal slot counts on later loads show the anchor, and anything else the first load adds, is
    // not added again.
    EXPECT_EQ(again->Records().SlotCount(), slots);
    EXPECT_EQ(again->Records().SearchStart()->kind, RecordKind::Anchor);
    again->Close();
}

TEST_F(BookTest, CloseMakesTheDatedBackup) {
    CreateAndClose();
    auto book = Load();
    book->Close();
    // The backup name ends in the clock's date as 240501 and goes into tvBackup beside the book;
    // the .$$$ temporary file must be gone after close.
    EXPECT_TRUE(std::filesystem::exists(
        std::filesystem::path(test::Utf8(dir.File(u"tvBackup/~家計簿~240501.bak")))));
    EXPECT_FALSE(
        std::filesystem::exists(std::filesystem::path(test::Utf8(dir.File(u"家計簿.$$$")))));
}

// Linux takes paths of 4,095 bytes: a book 1,000 characters deep in its
// folders keeps its safety copy, its item-name file and its backups.
TEST_F(BookTest, ABookBehindALongPathOpensSavesBacksUpAndReopens) {
    constexpr std::int32_t kFood = 40001201;
    std::u16string folder = dir.Path();
    // Each folder name is 80 three-byte characters plus a slash, and names are added until the
    // path reaches 1,000 UTF-16 units.
    while (folder.size() < 1000)
        folder += std::u16string(80, u'帳') + u"/"; // 241 bytes a name
    ASSERT_TRUE(std::filesystem::create_directories(std::filesystem::path(test::Utf8(folder))));
    path = folder + u"家計簿.dvb";
    const std::u16string treeFile = folder + u"dv品名ファイル.dvf";
    ASSERT_TRUE(test::WriteFileBytes(
        treeFile, test::ReadFileBytes(platform::ResourceFolder() + u"dv品名ファイル.msr")));
    {
        dzCARGO book;
        // The tree is loaded before the book is created, so SetItemFilePath can record it.
        ASSERT_TRUE(book.ItemTree().Load(MString(treeFile), false));
        ASSERT_TRUE(book.CreateBook(MString(path)));
        EXPECT_TRUE(book.SetItemFilePath(treeFile)) << "kept as its name alone";
        book.Close();
    }
    // The first opening adds an entry and saves, and the second confirms it survived, together
    // with the safety copy and the backups.
    for (int opening = 1; opening <= 2; ++opening) {
        SCOPED_TRACE(opening);
        dzCARGO book;
        ASSERT_EQ(book.Open(MString(path)), 1);
        EXPECT_FALSE(book.ReferenceMode());
        // The item file is given by bare name and must resolve in the book's own deep folder.
        ASSERT_NE(book.LoadItemFile(u"dv品名ファイル.dvf"), CARGO::kNoItemFileLoaded);
        ASSERT_TRUE(book.LoadBook());
        EXPECT_TRUE(
            std::filesystem::exists(std::filesystem::path(test::Utf8(SafetyCopyPath(path)))));
        if (opening == 1) {
            DvData entry;
            entry.date = PackDate(2024, 5, 1);
            entry.itemId = kFood;
            entry.accountId = book.Accounts().Accounts()[0]->id;
            entry.entryFlags = DvData::kByUser;
            entry.quantity = 1;
            entry.amount = 1200;
            ASSERT_NE(book.Ledger().AddEntry(nullptr, entry, u"牛乳", true), nullptr);
            EXPECT_TRUE(book.SaveBook(false));
        }
        // Exactly one food record on both openings shows the save wrote it once and the reload
        // read it back.
        EXPECT_EQ(RecordsOfKind(book, kFood).size(), 1u);
        book.Close();
    }
    EXPECT_FALSE(
        std::filesystem::is_empty(std::filesystem::path(test::Utf8(folder + u"tvBackup"))));
}

TEST_F(BookTest, ViewSettingsRecordByteForByte) {
    CreateAndClose();
    ViewSettings stored;
    {
        auto book = Load();
        ViewSettings& v = book->GetViewSettings();
        v.fiscalStartMonth = 1;
        v.closingDay = 25;
        v.colorScheme = 2;
        v.receiptSerial = 77;
        v.changed = 1;
        // Saving writes the settings record and clears changed.
        book->SaveViewSettings(false);
        EXPECT_EQ(v.changed, 0);
        stored = v;

        const auto records = RecordsOfKind(*book, RecordKind::Settings);
        ASSERT_EQ(records.size(), 1u);
        M_TAG* record = records[0];
        EXPECT_EQ(record->sortKey, RecordKind::Settings);
        EXPECT_EQ(record->value, RecordKind::ViewSettingsValue);
        const std::span<const std::uint8_t> body(ReadRecordBody(record).data(), record->BodySize());
        // The record body holds 30 at offset 0 and 132 at offset 60, with the settings bytes
        // themselves starting at offset 4.
        EXPECT_EQ(GetU32(body, 0), 30u);
        EXPECT_EQ(GetU32(body, 60), 132u);
        const auto bytes = stored.ToBytes();
        EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), body.begin() + 4));
        book->Close();
    }
    auto book = Load();
    EXPECT_EQ(book->GetViewSettings(), stored);
    // After reloading, the stored fiscal start month 1 and closing day 25 show up as
    // YearStartDate's month and day.
    EXPECT_EQ(DateMonth(book->YearStartDate()), 1);
    EXPECT_EQ(DateDay(book->YearStartDate()), 25);
    book->Close();
}

TEST_F(BookTest, StoringUnchangedSettingsWritesNothing) {
    CreateAndClose();
    auto book = Load();
    book->GetViewSettings().showHints = 0;
    book->GetViewSettings().changed = 1;
    book->SaveViewSettings(false);
    ASSERT_TRUE(book->SaveBook(true));
    // SaveBook(true) leaves the safety copy byte-identical to the book file.
    EXPECT_EQ(test::ReadFileBytes(book->GetSafetyCopyPath()), test::ReadFileBytes(path));
    M_TAG* record = RecordsOfKind(*book, RecordKind::Settings).at(0);
    ASSERT_EQ(record->flags & kTagDirty, 0);

    book->SaveViewSettings(false);
    EXPECT_EQ(record->flags & kTagDirty, 0);
    // Even a forced store leaves the record clean when its bytes would not change.
    book->SaveViewSettings(true); // forced, but the record holds the same bytes
    EXPECT_EQ(record->flags & kTagDirty, 0);
    book->Close();
}

TEST_F(BookTest, WindowPlacement) {
    CreateAndClose();
    {
        auto book = Load();
        book->SetWindowPlacement(600, 800, 10, 20, 0);
        const ViewSettings& v = book->GetViewSettings();
        EXPECT_EQ(v.windowHeight, 600);
        EXPECT_EQ(v.windowWidth, 800);
        EXPECT_EQ(v.windowTop, 10);
        EXPECT_EQ(v.windowLeft, 20);
        book->Close();
    }
    {
        auto book = Load();
        const ViewSettings before = book->GetViewSettings();
        EXPECT_EQ(before.windowWidth, 800);
        // A minimised placement, state 1 with off-screen coordinates, changes nothing and leaves
        // the record clean.
        book->SetWindowPlacement(0, 0, -32000, -32000, 1); // minimised
        EXPECT_EQ(book->GetViewSettings(), before);
        EXPECT_EQ(RecordsOfKind(*book, RecordKind::Settings).at(0)->flags & kTagDirty, 0);
        // The maximised state 2 and its size are stored and survive the reload.
        book->SetWindowPlacement(1040, 1928, 0, 0, 2); // maximised
        book->Close();
    }
    auto book = Load();
    EXPECT_EQ(book->GetViewSettings().windowState, 2);
    EXPECT_EQ(book->GetViewSettings().windowWidth, 1928);
    book->Close();
}

TEST_F(BookTest, BookSettingsObjectAndOtherSettingsRecords) {
    CreateAndClose();
    BookSettings colours = BookSettings::Defaults();
    colours.daysOff = 0x11;
    colours.background[13] = 0x123456;
    colours.customColors[15] = 0xABCDEF;
    {
        auto book = Load();
        // A settings record of another value, before the real ones.
        ASSERT_NE(book->CreateNamedRecord(u"stray", RecordKind::Settings, 131), nullptr);
        const auto bytes = colours.ToBytes();
        ASSERT_NE(book->CreateObject(bytes, RecordKind::Settings, RecordKind::BookSettingsValue),
                  nullptr);
        book->Close();
    }
    auto book = Load();
    EXPECT_EQ(book->GetBookSettings(), colours);
    EXPECT_EQ(book->GetViewSettings(), ViewsOfALoadedNewBook(book->GetViewSettings()));
    EXPECT_EQ(CurrentBookSettings(), &book->GetBookSettings());
    book->Close();
}

TEST_F(BookTest, LoadTakesTheSettingsRecordThatIsStored) {
    CreateAndClose();
    ViewSettings stored;
    {
        auto book = Load();
        // Two view records: the store writes the first, so the load must read it.
        for (int i = 0; i < 2; ++i)
            ASSERT_NE(
                book->CreateNamedRecord(u" ", RecordKind::Settings, RecordKind::ViewSettingsValue),
                nullptr);
        book->GetViewSettings().startPage = 41;
        book->SaveViewSettings(true);
        stored = book->GetViewSettings();
        book->Close();
    }
    auto book = Load();
    EXPECT_EQ(book->GetViewSettings(), stored);
    book->Close();
}

TEST_F(BookTest, TargetMarkerMadeOnce) {
    CreateAndClose();
    {
        auto book = Load();
        // The first load creates the target marker, and a second call returns the same record
        // instead of adding another.
        M_TAG* marker = book->GetTargetMarker();
        ASSERT_NE(marker, book->Records().Head());
        EXPECT_EQ(marker->kind, RecordKind::TargetMarker);
        EXPECT_EQ(marker->sortKey, RecordKind::TargetMarker);
        EXPECT_EQ(NamedText(marker), u"ターゲットマーカー");
        EXPECT_EQ(book->GetTargetMarker(), marker);
        book->Close();
    }
    auto book = Load();
    M_TAG* marker = book->GetTargetMarker();
    EXPECT_EQ(RecordsOfKind(*book, RecordKind::TargetMarker).size(), 1u);
    EXPECT_EQ(RecordsOfKind(*book, RecordKind::TargetMarker)[0], marker);
    // The tail record the book reports is the record list's own tail.
    EXPECT_EQ(book->GetTailRecord(), book->Records().Tail());
    book->Close();
}

TEST_F(BookTest, IndicatorRecordsFoundAtLoad) {
    CreateAndClose();
    {
        auto book = Load();
        EXPECT_EQ(book->IndicatorRecord(1), nullptr);
        // Records are created holding 1, then 0, at offset 8. On reload, IndicatorRecord(1) gives
        // the one holding 0 and IndicatorRecord(2) the one holding 1.
        for (std::uint16_t which : {1, 0}) {
            std::array<std::uint8_t, 64> data{};
            PutU16(data.data() + 8, which);
            ASSERT_NE(book->CreateUndatedRecord(RecordKind::Indicator, data), nullptr);
        }
        book->Close();
    }
    auto book = Load();
    M_TAG* first = book->IndicatorRecord(1);
    M_TAG* second = book->IndicatorRecord(2);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(GetU16(ReadRecordBody(first), 8), 0);
    EXPECT_EQ(GetU16(ReadRecordBody(second), 8), 1);
    book->Close();
}

TEST(BookMonthChange, ComparesAccountingMonthNumbers) {
    const struct {
        const char* name;
        PackedDate lastSave;
        PackedDate current;
        int closingDay;
        bool asks;
    } cases[] = {
        {"month end passed", PackDate(2024, 5, 31), PackDate(2024, 6, 1), 0, true},
        {"same month", PackDate(2024, 6, 1), PackDate(2024, 6, 30), 0, false},
        {"exactly twelve months", PackDate(2023, 6, 10), PackDate(2024, 6, 10), 0, false},
        {"closing day passed", PackDate(2024, 5, 24), PackDate(2024, 5, 27), 25, true},
        {"before the closing day", PackDate(2024, 5, 1), PackDate(2024, 5, 25), 25, false},
        {"saved later than today", PackDate(2024, 7, 1), PackDate(2024, 6, 1), 0, false},
        {"saved earlier the same day", PackDate(2024, 6, 1) | 200, PackDate(2024, 6, 1), 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Twelve months apart gives the same month number and no question; a save later than
        // today, or earlier the same day, asks nothing.
        EXPECT_EQ(dzCARGO::AccountingMonthChanged(c.lastSave, c.current, c.closingDay), c.asks);
    }
}

TEST(BookMonthChange, QuestionNamesTheAccountingMonth) {
    platform::FixedClock clock{platform::MakeLocalTime(2024, 5, 27)};
    dzCARGO book;
    book.GetViewSettings().closingDay = 25;
    const std::u16string q = book.FixedChargeQuestion();
    EXPECT_EQ(
        q.rfind(
            u"月(集計期間)が変わりました。\n\n今月分の固定費を自動記入しますか？\n記入対象期間：",
            0),
        0u);
    // With closing day 25 and today 27 May, the period runs from the 26th to 25 June.
    EXPECT_NE(q.find(u"24年05月26日～24年06月25日"), std::u16string::npos) << test::Utf8(q);
}

TEST_F(BookTest, AutomaticFixedChargeFound) {
    dzCARGO book;
    ASSERT_TRUE(book.CreateBook(MString(path)));
    EXPECT_FALSE(book.HasAutomaticFixedCharge());
    // Switched off, then on with its automatic entry off, then on with it on.
    for (auto [active, automatic] : {std::pair<std::uint8_t, std::uint8_t>{0, 1}, {1, 0}, {1, 1}}) {
        DvData body;
        body.date = PackDate(kNoParticularYear, 0, 27);
        body.entryFlags = DvData::kFixedCharge;
        body.extra40[0] = active;
        body.extra40[1] = automatic;
        const auto bytes = body.ToBytes();
        M_TAG* charge = book.NewRecord();
        charge->SetKind(RecordKind::FixedCharge);
        charge->SetSortKey(static_cast<std::int32_t>(body.date));
        charge->SetBody({bytes.begin(), bytes.end()});
        book.AddRecord(charge);
        // The check is true only when both the active byte and the automatic byte are non-zero.
        EXPECT_EQ(book.HasAutomaticFixedCharge(), active != 0 && automatic != 0);
    }
    book.Close();
}

TEST(BookObject, AtMostOneExists) {
    dzCARGO* book = MakeCurrentBook();
    ASSERT_NE(book, nullptr);
    EXPECT_EQ(CurrentBook(), book);
    // A second MakeCurrentBook returns nullptr and leaves the current book in place.
    EXPECT_EQ(MakeCurrentBook(), nullptr);
    EXPECT_EQ(CurrentBook(), book);
    DeleteCurrentBook();
    EXPECT_EQ(CurrentBook(), nullptr);
}

TEST(BookObject, BuffersAndLists) {
    dzCARGO book;
    EXPECT_EQ(&book.EditBuffers().BufferFor(DataBuffer::kCopied), &book.EditBuffers().CopyBuffer());
    EXPECT_EQ(&book.EditBuffers().BufferFor(DataBuffer::kSpare), &book.EditBuffers().SpareBuffer());
    // Changed, created and deleted all map to the one undo buffer, while copy and spare each have
    // their own.
    for (std::int32_t action : {DataBuffer::kChanged, DataBuffer::kCreated, DataBuffer::kDeleted})
        EXPECT_EQ(&book.EditBuffers().BufferFor(action), &book.EditBuffers().UndoBuffer());
    EXPECT_TRUE(book.EditBuffers().UndoBuffer().IsEmpty());
    book.Ledger().NewSearchList();
    book.Ledger().NewSearchList().header = 3;
    // Each NewSearchList call adds a list, and ClearSearchLists empties them all.
    EXPECT_EQ(book.Ledger().SearchListCount(), 2u);
    book.Ledger().ClearSearchLists();
    EXPECT_EQ(book.Ledger().SearchListCount(), 0u);
    // Two calls return the same object, so the list belongs to the book and is not rebuilt on each
    // call.
    EXPECT_EQ(&book.Shops().UsualGoodsList(), &book.Shops().UsualGoodsList());
}

} // namespace
} // namespace zl
