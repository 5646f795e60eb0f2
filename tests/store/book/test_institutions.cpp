/*
 * Tests institution records. AddDefaultInstitutions adds ten built-ins with their CSV column
 * layouts. SaveInstitution creates or rewrites a record from an InstitutionEdit, and
 * ReadInstitution and InstitutionAddress read it back. The tests also cover a save and reopen, and
 * deletion. Each test starts from the new book NewBookTest provides. Built-ins are picked by
 * position in InstitutionRecords, so the indexes used below rely on the order in the first test's
 * table.
 */
#include "store/book/Institutions.h"

#include "store/format/RecordKind.h"
#include "store/records/BodyAccess.h"
#include "tests/store/NewBookFixture.h"

#include <gtest/gtest.h>

namespace zl {
namespace {

using test::NewBookTest;

class InstitutionsTest : public NewBookTest {
protected:
    // Dereferences the result unchecked, so it assumes every record passed in reads as an
    // institution.
    InstitutionRecord Read(M_TAG* record) { return *ReadInstitution(record); }
};

// One built-in's expected name, origin character and layout values, in the order of the
// initializers below.
struct Layout {
    std::u16string_view name;
    int origin, startRow, dateForm, date, desc1, desc2, deposit, withdrawal, balance;
};

TEST_F(InstitutionsTest, TheBuiltInInstitutionsCarryTheirLayouts) {
    // clang-format off
    const Layout expected[] = {
        {u"ゆうちょ銀行",      '*', 7,  1, 0, 4, 5,  2,  3,  6},
        {u"三菱UFJ銀行",       '*', 0,  0, 0, 2, 15, 4,  3,  5},
        {u"三井住友銀行",      '*', 0,  0, 0, 3, 15, 2,  1,  4},
        {u"みずほ銀行",        '*', 10, 0, 1, 4, 15, 3,  2,  15},
        {u"楽天銀行",          '*', 0,  1, 0, 3, 15, 1,  1,  2},
        {u"PayPay銀行",        '*', 0,  2, 0, 7, 15, 9,  8,  10},
        {u"住信SBIネット銀行", '*', 0,  0, 0, 1, 5,  3,  2,  4},
        {u"ソニー銀行",        '*', 0,  3, 0, 1, 2,  3,  4,  5},
        {u"新生銀行",          '*', 8,  0, 0, 2, 1,  4,  3,  5},
        {u"楽天カード",        '+', 0,  0, 0, 1, 15, 15, 7,  15},
    };
    // clang-format on
    ASSERT_EQ(AddDefaultInstitutions(book), 10);
    // Records come back in the order they were added, which the table follows row by row.
    const std::vector<M_TAG*> records = InstitutionRecords(book);
    ASSERT_EQ(records.size(), std::size(expected));
    for (std::size_t i = 0; i < records.size(); ++i) {
        SCOPED_TRACE(i);
        const InstitutionRecord got = Read(records[i]);
        const Layout& want = expected[i];
        EXPECT_EQ(got.name, want.name);
        EXPECT_EQ(got.origin, want.origin);
        EXPECT_EQ(got.startRow, want.startRow);
        // Every built-in is a CSV layout.
        EXPECT_EQ(got.fileType, InstitutionRecord::kCsv);
        EXPECT_EQ(got.dateForm, want.dateForm);
        EXPECT_EQ(got.dateColumn, want.date);
        EXPECT_EQ(got.description1Column, want.desc1);
        EXPECT_EQ(got.description2Column, want.desc2);
        EXPECT_EQ(got.depositColumn, want.deposit);
        EXPECT_EQ(got.withdrawalColumn, want.withdrawal);
        EXPECT_EQ(got.balanceColumn, want.balance);
        // Each built-in stores its address twice under two string ids, which hold equal text.
        EXPECT_NE(got.homeUrlId, got.loginUrlId);
        EXPECT_EQ(book.GetString(got.homeUrlId), book.GetString(got.loginUrlId));
        EXPECT_TRUE(InstitutionAddress(book, got).starts_with(u"https://"));
    }
}

TEST_F(InstitutionsTest, InstitutionsAndTheirAddressesSurviveASaveAndReopen) {
    AddDefaultInstitutions(book);
    InstitutionEdit edit;
    edit.name = u"わたしの信用金庫";
    edit.address = u"https://shinkin.example.jp/login";
    edit.startLine = 1;
    edit.columns = {1, 2, 0, 4, 5, 6};
    ASSERT_NE(SaveInstitution(book, nullptr, edit), nullptr);
    ASSERT_TRUE(book.SaveBook(false));
    book.Close();

    dzCARGO reopened;
    ASSERT_TRUE(test::LoadMasterTree(reopened, dir));
    // Reopening goes through a fresh object, with the master tree loaded first; Open is expected
    // to return 1.
    ASSERT_EQ(reopened.Open(MString(dir.File(u"book.dvb"))), 1);
    ASSERT_TRUE(reopened.LoadBook());
    const std::vector<M_TAG*> records = InstitutionRecords(reopened);
    // The ten built-ins plus the one saved above.
    ASSERT_EQ(records.size(), 11u);
    // The user-made institution was saved last, so it is the last record.
    const InstitutionRecord mine = *ReadInstitution(records.back());
    EXPECT_EQ(mine.name, u"わたしの信用金庫");
    EXPECT_EQ(mine.origin, InstitutionRecord::kUserMade);
    EXPECT_EQ(mine.startRow, 0);
    EXPECT_EQ(mine.dateColumn, 0);
    EXPECT_EQ(mine.description2Column, 15);
    EXPECT_EQ(mine.balanceColumn, 5);
    EXPECT_EQ(InstitutionAddress(reopened, mine), u"https://shinkin.example.jp/login");
    // The first built-in's address also survives the reopen.
    EXPECT_EQ(InstitutionAddress(reopened, *ReadInstitution(records[0])),
              u"https://www.jp-bank.japanpost.jp/");
    reopened.Close();
}

TEST_F(InstitutionsTest, ANewInstitutionWithoutASampleSkipsNothingAndHasNoColumns) {
    InstitutionEdit edit;
    edit.name = u"新しい銀行";
    M_TAG* record = SaveInstitution(book, nullptr, edit);
    ASSERT_NE(record, nullptr);
    // Pins the raw bytes at offsets 46 to 51 that a record saved without a sample gets. The two
    // reads after that go through the reader.
    const std::span<std::uint8_t> body = ReadFullBody(record);
    EXPECT_EQ(static_cast<std::int8_t>(body[47]), -2);
    EXPECT_EQ(body[48], 0x01);
    EXPECT_EQ(body[49], 0xFF);
    EXPECT_EQ(body[50], 0xFF);
    EXPECT_EQ(body[51], 0xFF);
    EXPECT_EQ(body[46], '(');
    EXPECT_EQ(Read(record).LinesToSkip(), 0);
    EXPECT_EQ(Read(record).loginUrlId, 0);
}

TEST_F(InstitutionsTest, AnEmptyNameSavesNothing) {
    InstitutionEdit edit;
    // With no name nothing is stored, and null is returned.
    EXPECT_EQ(SaveInstitution(book, nullptr, edit), nullptr);
    EXPECT_TRUE(InstitutionRecords(book).empty());
}

TEST_F(InstitutionsTest, SavingABuiltInKeepsItsOriginDateFormAndUntypedAddress) {
    AddDefaultInstitutions(book);
    // The sixth built-in, whose date form is spread over three columns.
    M_TAG* payPay = InstitutionRecords(book)[5];
    const InstitutionRecord before = Read(payPay);
    InstitutionEdit edit;
    edit.name = u"PayPay銀行(家族)";
    // Start line is one past the stored start row, so the row stays unchanged.
    edit.startLine = before.startRow + 1;
    edit.columns = {1, 8, 0, 10, 9, 11};
    // Editing a record rewrites it in place and returns the same record.
    ASSERT_EQ(SaveInstitution(book, payPay, edit), payPay);
    const InstitutionRecord after = Read(payPay);
    EXPECT_EQ(after.name, u"PayPay銀行(家族)");
    // Origin and date form aren't part of the edit, so they keep the built-in's values.
    EXPECT_EQ(after.origin, InstitutionRecord::kBuiltInBank);
    EXPECT_EQ(after.dateForm, InstitutionRecord::kDateInThreeColumns);
    // With no address typed, the login address keeps its string id.
    EXPECT_EQ(after.loginUrlId, before.loginUrlId);
    EXPECT_EQ(InstitutionAddress(book, after), u"https://www.paypay-bank.co.jp/");

    // A typed address replaces only the login address; the home address string stays as it was.
    edit.address = u"https://login.example.jp/";
    SaveInstitution(book, payPay, edit);
    EXPECT_EQ(InstitutionAddress(book, Read(payPay)), u"https://login.example.jp/");
    EXPECT_EQ(book.GetString(Read(payPay).homeUrlId), u"https://www.paypay-bank.co.jp/");
}

TEST_F(InstitutionsTest, TheFirstColumnForTheSecondDescriptionReadsBackAsNone) {
    InstitutionEdit edit;
    edit.name = u"銀行";
    // Second description column 1 is stored as 0, which HasDescription2 reads as none.
    edit.columns = {1, 2, 1, 3, 4, 5};
    const InstitutionRecord saved = Read(SaveInstitution(book, nullptr, edit));
    EXPECT_EQ(saved.description2Column, 0);
    EXPECT_FALSE(saved.HasDescription2());
}

TEST_F(InstitutionsTest, AnOfxInstitutionHasNoLayout) {
    AddDefaultInstitutions(book);
    M_TAG* record = InstitutionRecords(book)[0];
    InstitutionEdit edit;
    edit.name = u"OFXの銀行";
    // Saving as non-CSV clears every layout byte from offset 47 to 51 to zero.
    edit.csv = false;
    SaveInstitution(book, record, edit);
    const std::span<std::uint8_t> body = ReadFullBody(record);
    for (std::size_t offset = 47; offset <= 51; ++offset)
        EXPECT_EQ(body[offset], 0) << offset;
}

TEST_F(InstitutionsTest, DeletingAnInstitutionDeletesItsAddresses) {
    AddDefaultInstitutions(book);
    M_TAG* record = InstitutionRecords(book)[2];
    const InstitutionRecord institution = Read(record);
    // Deleting the third built-in leaves nine records and also removes both of its address
    // strings.
    ASSERT_TRUE(DeleteInstitution(book, record));
    EXPECT_EQ(InstitutionRecords(book).size(), 9u);
    EXPECT_EQ(book.FindStringRecord(institution.homeUrlId), nullptr);
    EXPECT_EQ(book.FindStringRecord(institution.loginUrlId), nullptr);
}

} // namespace
} // namespace zl
