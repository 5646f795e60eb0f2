#pragma once

#include "platform/Clock.h"
#include "store/book/dzCargo.h"
#include "store/format/DvData.h"
#include "tests/store/MasterTree.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace zl::test {

// A book made by the create path on the master item tree: 現金支払,
// メインの金融機関 and クレジットカード paid from the bank.
class NewBookTest : public ::testing::Test {
protected:
    TempDir dir;
    Responder responder;
    platform::FixedClock clock{platform::MakeLocalTime(2024, 5, 1)};
    dzCARGO book;
    M_TAG* cash = nullptr;
    M_TAG* bank = nullptr;
    M_TAG* card = nullptr;

    void SetUp() override {
        ASSERT_TRUE(LoadMasterTree(book, dir));
        ASSERT_TRUE(book.CreateBook(MString(dir.File(u"book.dvb"))));
        ASSERT_EQ(book.Accounts().AccountCount(), 3);
        cash = book.Accounts().Accounts()[0];
        bank = book.Accounts().Accounts()[1];
        card = book.Accounts().Accounts()[2];
    }
    void TearDown() override { book.Close(); }

    // The book saved and closed, then opened again as `reopened`.
    void SaveAndReopen(dzCARGO& reopened) {
        ASSERT_TRUE(book.SaveBook(false));
        book.Close();
        ASSERT_TRUE(LoadMasterTree(reopened, dir));
        ASSERT_EQ(reopened.Open(MString(dir.File(u"book.dvb"))), 1);
        ASSERT_TRUE(reopened.LoadBook());
    }

    // A detached ledger record of the body: kind, value, key3 and sort key
    // from it, the income flag from the item's kind (and for the
    // balance-adjustment item, which a new book does not have yet).
    std::unique_ptr<M_TAG> MakeEntry(const DvData& data) {
        auto node = TagList::MakeDetached();
        const auto bytes = data.ToBytes();
        node->AttachBody({bytes.begin(), bytes.end()});
        node->SetSortKey(AsSortKey(data.date));
        node->SetKind(data.itemId);
        node->SetValue(data.amount);
        node->SetKey3(data.quantity);
        const TNode* item = book.ItemTree().FindById(data.itemId);
        if (data.itemId == BookAccounts::kBalanceAdjustItemId ||
            (item != nullptr && item->Kind() == 1))
            node->SetFlag2(kTagIncome, true);
        return node;
    }
};

} // namespace zl::test
