// The account list, the account editor, moving an account's data and the
// balance pop-up, opened from the window and driven through their controls.
#include "store/book/dzCargo.h"
#include "store/records/BodyAccess.h"
#include "tests/ui/PasswordTestSupport.h"
#include "tests/ui/TypedAmounts.h"
#include "tests/ui/WatchedProgress.h"
#include "tests/ui/WindowWithBook.h"
#include "tools/BookMaker.h"
#include "ui/dialogs/AccountDialogs.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

namespace zl {
namespace {

using platform::MessageAnswer;
using test::Control;
using test::Q;

constexpr std::int32_t kFood = 40001201;   // 食料品
constexpr std::int32_t kSalary = 40001101; // 給与, an income item

using Dated = std::vector<std::pair<PackedDate, std::int32_t>>;

// SetUp keeps the accounts at positions 0, 1 and 2 as cash, bank and card. Each test then names
// them by role rather than by position.
class AccountDialogsTest : public test::WindowWithBookTest {
protected:
    void SetUp() override {
        WindowWithBookTest::SetUp();
        cash = Account(0);
        bank = Account(1);
        card = Account(2);
    }
    // Opens the account list from the settings page's button; `drive` runs
    // while it is shown, then the list is closed.
    void WithAccountList(const std::function<void(TAccountListForm&)>& drive) {
        // The step is registered before the button is clicked, because that click is what shows
        // the list.
        test::ModalSteps steps({[drive](QWidget& widget) {
            auto* list = qobject_cast<TAccountListForm*>(&widget);
            // A failed ASSERT here returns only from this step, so drive and the close are skipped
            // if the shown widget is of another kind.
            ASSERT_NE(list, nullptr);
            drive(*list);
            QTest::mouseClick(Control<QPushButton>(*list, "BtnClose"), Qt::LeftButton);
        }});
        auto* button = Control<QPushButton>(*form, "BitBtn2");
        // A disabled button would ignore the click, the list would never show, and drive would
        // never run.
        ASSERT_TRUE(button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
    }
    static void SelectRow(TAccountListForm& list, M_TAG* account) {
        const auto& rows = list.Rows();
        // Rows are matched by pointer, so the account must be the very M_TAG the list holds.
        const auto at = std::find(rows.begin(), rows.end(), account);
        ASSERT_NE(at, rows.end());
        // Grid rows sit one past their Rows() position. For example, rows[1] is clicked in grid
        // row 2, column 3.
        ClickCell(*Control<Grid>(list, "Grid"), 3, static_cast<int>(at - rows.begin()) + 1);
    }
    // Presses the list's button whose dialog `drive` answers once it shows.
    template <typename Dialog>
    static void OpenFromList(TAccountListForm& list, const char* button,
                             std::function<void(Dialog&)> drive) {
        // The zero-delay timer runs after the click has opened the dialog, so activeModalWidget is
        // the dialog by then and not the list.
        QTimer::singleShot(0, [drive] {
            auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            drive(*dialog);
        });
        QTest::mouseClick(Control<QPushButton>(list, button), Qt::LeftButton);
    }
    // The field is emptied through a selection and Delete, then typed key by key, so the field's
    // own key handling sees each character.
    static void Type(QLineEdit* edit, const QString& text) {
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
    }
    // The balance pop-up's rows: name, balance, change.
    std::vector<std::array<QString, 3>> Balances() {
        std::vector<std::array<QString, 3>> rows;
        test::ModalSteps steps({[&rows](QWidget& widget) {
            auto* shown = qobject_cast<TShowAccountForm*>(&widget);
            ASSERT_NE(shown, nullptr);
            EXPECT_EQ(shown->windowTitle(), Q(u"口座残高一覧(2024/05/15現在)"));
            auto* grid = Control<Grid>(*shown, "Grid");
            // Reading starts at row 1, so row 0 is left out; columns 1 to 3 give name, balance and
            // change.
            for (int r = 1; r < grid->RowCount(); ++r)
                rows.push_back({grid->Text(1, r), grid->Text(2, r), grid->Text(3, r)});
            QTest::mouseClick(Control<QPushButton>(*shown, "SpeedButton1"), Qt::LeftButton);
        }});
        test::Action(*form, "ActionViewValance")->trigger();
        return rows;
    }
    // The const_cast is needed because Totals() is reached through a non-const book. The 4/25
    // salary counts for a 4/26 date but not for 4/1, so a balance covers only entries dated before
    // `date`.
    std::int64_t BalanceBefore(const dzCARGO& book, M_TAG* account, PackedDate date) {
        return static_cast<std::int64_t>(
            const_cast<dzCARGO&>(book).Totals().GetAccountBalance(account->value, date));
    }
    // Walks the entry list from the node after the target marker up to, but not including, the
    // tail. It collects the dated entries whose kind is the card's value and that carry
    // kTagEstimate, pairing each entry's sortKey as a date with its value.
    Dated CardPayments() {
        Dated found;
        for (M_TAG* n = Book().GetTargetMarker()->next; n != nullptr && n != Book().GetTailRecord();
             n = n->next)
            if (IsDatedEntry(*n) && n->kind == card->value && (n->flags & kTagEstimate) != 0)
                found.emplace_back(static_cast<PackedDate>(n->sortKey), n->value);
        return found;
    }

    M_TAG* cash = nullptr;
    M_TAG* bank = nullptr;
    M_TAG* card = nullptr;
};

TEST_F(AccountDialogsTest, AnInitialBalanceShiftsEveryLaterBalanceByTheSameAmount) {
    Add(PackDate(2024, 4, 25), kSalary, bank, 200000);
    Add(PackDate(2024, 5, 2), kFood, bank, 3000);
    Add(PackDate(2024, 5, 10), kFood, bank, 2000);
    Add(PackDate(2024, 5, 3), kFood, cash, 1000);
    const PackedDate days[] = {PackDate(2024, 4, 1), PackDate(2024, 4, 26), PackDate(2024, 5, 3),
                               PackDate(2024, 6, 1)};
    std::vector<std::int64_t> before;
    for (PackedDate day : days)
        before.push_back(BalanceBefore(Book(), bank, day));
    // The 5/3 figure takes in the 5/2 bank entry but not the 5/3 cash one, since that one belongs
    // to another account.
    EXPECT_EQ(before, (std::vector<std::int64_t>{0, 200000, 197000, 195000}));

    // By hand: the bank 200,000 - 3,000 - 2,000, this month -5,000; cash -1,000.
    std::vector<std::array<QString, 3>> shown = Balances();
    ASSERT_EQ(shown.size(), 6u);
    EXPECT_EQ(shown[1], (std::array<QString, 3>{Q(u"メインの金融機関"), "195,000 ", "-5,000 "}));
    EXPECT_EQ(shown[0][1], QStringLiteral("-1,000 "));
    // 194,000 is the bank's 195,000 plus cash's -1,000, and -6,000 is -5,000 plus -1,000.
    EXPECT_EQ(shown[5], (std::array<QString, 3>{Q(u"総資産"), "194,000 ", "-6,000 "}));

    WithAccountList([this](TAccountListForm& list) {
        SelectRow(list, bank);
        OpenFromList<TEditAccountForm>(list, "BtnEdit", [this](TEditAccountForm& editor) {
            // For an existing bank account, the type and the credit settings cannot be changed.
            EXPECT_FALSE(Control<QComboBox>(editor, "CmbType")->isEnabled());
            EXPECT_FALSE(Control<QWidget>(editor, "GrpCredit")->isEnabled());
            auto* balance = Control<QLineEdit>(editor, "EditBalance");
            EXPECT_EQ(balance->text(), QStringLiteral("0"));
            // A value the field cannot take is told and keeps the dialog open.
            Type(balance, QStringLiteral("2000000001"));
            // The expected message is queued before the click, since the message box shows from
            // inside it; Ok closes only the message box.
            responder.Expect(MessageAnswer::Ok, u"±20億を超える数値");
            QTest::mouseClick(Control<QPushButton>(editor, "BtnSet"), Qt::LeftButton);
            EXPECT_TRUE(editor.isVisible());
            Type(balance, QStringLiteral("50000"));
            QTest::mouseClick(Control<QPushButton>(editor, "BtnSet"), Qt::LeftButton);
        });
    });
    // Even 4/1, before any entry, moves from 0 to 50,000, so an initial balance counts before
    // every date.
    for (std::size_t i = 0; i < std::size(days); ++i)
        EXPECT_EQ(BalanceBefore(Book(), bank, days[i]), before[i] + 50000) << i;
    // 195,000 plus the 50,000 initial balance.
    EXPECT_EQ(Balances()[1][1], QStringLiteral("245,000 "));
}

// An initial balance takes an amount as every amount field does, a minus
// included.
TEST_F(AccountDialogsTest, AnInitialBalanceTakesAnAmountAsEveryAmountFieldDoes) {
    // Each typed amount gets a fresh editor on the bank, so one case's text cannot leak into the
    // next. The lambda keeps what the field shows before Set is pressed, and Set must close the
    // editor.
    const auto typeBalance = [this](const QString& typed) {
        TEditAccountForm editor(Book());
        editor.SetAccount(bank);
        editor.show();
        auto* balance = Control<QLineEdit>(editor, "EditBalance");
        balance->setFocus();
        balance->selectAll();
        test::TypeKeys(balance, typed);
        const QString kept = balance->text();
        QTest::mouseClick(Control<QPushButton>(editor, "BtnSet"), Qt::LeftButton);
        EXPECT_FALSE(editor.isVisible());
        return kept;
    };
    for (const test::TypedAmount& t : test::kTypedAmounts) {
        SCOPED_TRACE(test::Trace(t));
        EXPECT_EQ(typeBalance(QString::fromUtf16(t.typed)), QString::fromUtf16(t.kept));
        // What is stored is the amount the typed text stands for, not the text itself.
        EXPECT_EQ(Book().Accounts().GetAccountBody(bank->id)->initialBalance, t.amount);
    }
}

TEST_F(AccountDialogsTest, ACardsNewTermsMoveItsEstimatedPayments) {
    Add(PackDate(2024, 4, 10), kFood, card, 800);
    Add(PackDate(2024, 4, 20), kFood, card, 500);
    // Closing at the month end, paid at the end of the next month.
    EXPECT_EQ(CardPayments(), (Dated{{PackDate(2024, 5, 31), 1300}}));
    WithAccountList([this](TAccountListForm& list) {
        SelectRow(list, card);
        EXPECT_EQ(Control<Grid>(list, "Grid")->Text(4, 3),
                  Q(u"引落口座:メインの金融機関 引落日:翌月月末 締日:月末"));
        OpenFromList<TEditAccountForm>(list, "BtnEdit", [](TEditAccountForm& editor) {
            EXPECT_TRUE(Control<QWidget>(editor, "GrpCredit")->isEnabled());
            // Indices 15 and 10 pick closing on the 15th and payment on the 10th of the next
            // month, as the grid line below shows.
            Control<QComboBox>(editor, "CmbClose")->setCurrentIndex(15);
            Control<QComboBox>(editor, "CmbDay")->setCurrentIndex(10);
            Control<QComboBox>(editor, "CmbMove")->setCurrentIndex(0);
            SaveShot(editor, "account-edit.png");
            QTest::mouseClick(Control<QPushButton>(editor, "BtnSet"), Qt::LeftButton);
        });
        EXPECT_EQ(Control<Grid>(list, "Grid")->Text(4, 3),
                  Q(u"引落口座:メインの金融機関 引落日:翌月10日 締日:15日"));
    });
    // 4/10 closes on 4/15 and is paid on 5/10; 4/20 closes on 5/15, paid 6/10.
    EXPECT_EQ(CardPayments(), (Dated{{PackDate(2024, 5, 10), 800}, {PackDate(2024, 6, 10), 500}}));
}

TEST_F(AccountDialogsTest, MovingAllDataOfAnAccountKeepsTheSumAcrossAReopen) {
    M_TAG* sub =
        Book().Accounts().CreateAccount(u"サブ銀行", RecordKind::BankAccount, 0, nullptr, nullptr);
    ASSERT_NE(sub, nullptr);
    // The lists are rebuilt after the account is created directly in the store, before the dialog
    // lists it.
    Book().Accounts().BuildAccountLists();
    Book().Accounts().SetInitialBalance(sub, 10000);
    Book().Accounts().SetInitialBalance(bank, 5000);
    Add(PackDate(2024, 4, 5), kFood, sub, 4000);
    Add(PackDate(2024, 5, 5), kSalary, sub, 30000);
    Add(PackDate(2024, 5, 2), kFood, bank, 3000);
    const PackedDate after = PackDate(2024, 6, 1);
    // By hand: the sub bank 10,000 - 4,000 + 30,000; the bank 5,000 - 3,000.
    EXPECT_EQ(BalanceBefore(Book(), sub, after), 36000);
    EXPECT_EQ(BalanceBefore(Book(), bank, after), 2000);
    // The ids are kept because the reopened book has M_TAG pointers of its own, found again by id.
    const std::int32_t subId = sub->id;
    const std::int32_t bankId = bank->id;

    // The move shows its progress and offers no cancel: the book changes
    // from its first step on, so an Escape or a close of the window is
    // refused and the move ends whole. Its window is up from the first step
    // to the last and steps while the book is written, so that the window
    // paints all through the move and its save.
    std::vector<int> shown;
    int stepsWhileWriting = 0;
    // Starting at -1, this can match the last shown value only if the callback ran.
    int shownAtEnd = -1;
    {
        // Runs at each progress step. It checks the caption and the missing cancel, records the
        // value and the maximum, and counts the steps taken while the book's save is in progress.
        test::WatchedProgress watched([&](QProgressDialog& progress, std::int64_t) {
            test::ExpectNoCancel(progress, QStringLiteral("口座のデータを移動しています…"));
            shown.push_back(progress.value());
            shownAtEnd = progress.maximum();
            if (Book().Header().SaveInProgress())
                ++stepsWhileWriting;
        });
        WithAccountList([&](TAccountListForm& list) {
            SelectRow(list, sub);
            SaveShot(list, "accounts.png");
            // Two messages are expected in order: a Yes to the source-to-destination question,
            // then an Ok to the report of what moved.
            responder
                .Expect(MessageAnswer::Yes,
                        u"サブ銀行(移動元)\n 　　　↓\n メインの金融機関(移動先)")
                .Expect(MessageAnswer::Ok);
            OpenFromList<TConvAccountForm>(list, "Button2", [this](TConvAccountForm& choose) {
                auto* ok = Control<QPushButton>(choose, "BtnOk");
                // OK stays disabled until a destination is chosen; the source is preset from the
                // selected row.
                EXPECT_FALSE(ok->isEnabled());
                auto* dest = Control<QComboBox>(choose, "CmbDest");
                dest->setCurrentIndex(dest->findText(Q(u"メインの金融機関")));
                EXPECT_TRUE(ok->isEnabled());
                EXPECT_EQ(Control<QComboBox>(choose, "CmbSrc")->currentText(), Q(u"サブ銀行"));
                QTest::mouseClick(ok, Qt::LeftButton);
            });
        });
    }
    // The move ends telling what it moved: the two entries of the sub bank.
    ASSERT_EQ(responder.Pending(), 0u);
    EXPECT_EQ(responder.Asked().back().text,
              u"「サブ銀行」口座のデータを「メインの金融機関」口座に移動しました。\n\n"
              u"移動した入出金データ：2件");
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.front(), 0);
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
    EXPECT_EQ(shown.back(), shownAtEnd);
    EXPECT_GT(stepsWhileWriting, 0);
    // 38,000 is 2,000 plus the sub bank's 36,000, and the sub bank is left at 0.
    EXPECT_EQ(BalanceBefore(Book(), bank, after), 38000);
    EXPECT_EQ(BalanceBefore(Book(), sub, after), 0);

    // The book is closed and read back from `path`, so the checks below see only what the move
    // wrote to disk.
    CloseBookAtExit();
    std::string error;
    std::unique_ptr<dzCARGO> reopened = BookMaker::OpenBookFile(path, error);
    ASSERT_NE(reopened, nullptr) << error;
    M_TAG* reopenedBank = reopened->Accounts().FindAccount(bankId);
    M_TAG* reopenedSub = reopened->Accounts().FindAccount(subId);
    ASSERT_NE(reopenedBank, nullptr);
    ASSERT_NE(reopenedSub, nullptr);
    EXPECT_EQ(BalanceBefore(*reopened, reopenedBank, after), 38000);
    EXPECT_EQ(BalanceBefore(*reopened, reopenedSub, after), 0);
    // The initial balance is 15,000, which is 5,000 plus the sub bank's 10,000, so the move adds
    // the source's initial balance to the destination's.
    EXPECT_EQ(reopened->Accounts().GetAccountBody(bankId)->initialBalance, 15000);
    reopened->Close();
}

TEST_F(AccountDialogsTest, ABankThatPaysACardIsNotDeleted) {
    WithAccountList([this](TAccountListForm& list) {
        SelectRow(list, bank);
        // The bank is the card's payment account, as the card's grid line shows, so removal is
        // refused.
        responder.Expect(MessageAnswer::Ok,
                         u"削除できません。この口座は使用されています。\n\n※クレジットまたは、"
                         u"ローンの引落口座に指定されています。");
        QTest::mouseClick(Control<QPushButton>(list, "BtnRemove"), Qt::LeftButton);
        // All three rows stay.
        EXPECT_EQ(list.Rows().size(), 3u);
    });
    // The same object is still found, so nothing was removed or rebuilt.
    EXPECT_EQ(Book().Accounts().FindAccount(bank->id), bank);
}

TEST_F(AccountDialogsTest, ANewAccountComesFirstAndReservedOnesStayShown) {
    WithAccountList([this](TAccountListForm& list) {
        OpenFromList<TEditAccountForm>(list, "BtnCreateNew", [](TEditAccountForm& editor) {
            // Type index 1 gives an electronic money account, as the kind check below confirms.
            Control<QComboBox>(editor, "CmbType")->setCurrentIndex(1);
            // Picking a card name fills the untyped name.
            auto* kinds = Control<QComboBox>(editor, "CmbKind");
            EXPECT_TRUE(kinds->isEnabled());
            kinds->setCurrentIndex(kinds->findText(QStringLiteral("Suica")));
            EXPECT_EQ(Control<QLineEdit>(editor, "EditName")->text(), QStringLiteral("Suica"));
            Type(Control<QLineEdit>(editor, "EditBalance"), QStringLiteral("3000"));
            QTest::mouseClick(Control<QPushButton>(editor, "BtnSet"), Qt::LeftButton);
        });
        // The new account is listed first, ahead of the three existing ones.
        ASSERT_EQ(list.Rows().size(), 4u);
        M_TAG* suica = list.Rows().front();
        EXPECT_EQ(suica->kind, RecordKind::ElectronicMoneyAccount);
        EXPECT_EQ(CurrentBook()->Accounts().GetAccountBody(suica->id)->initialBalance, 3000);
        // The reserved cash account keeps showing; the card can be hidden.
        auto* grid = Control<Grid>(list, "Grid");
        // Grid row 2 is cash and row 4 is the card; the first click is meant to have no effect on
        // cash.
        ClickCell(*grid, TAccountListForm::kShownColumn, 2);
        // The wait goes past the double-click interval, so the second click counts as a separate
        // click.
        QTest::qWait(QApplication::doubleClickInterval() + 50);
        ClickCell(*grid, TAccountListForm::kShownColumn, 4);
    });
    M_TAG* suica = Book().Accounts().Accounts().front();
    EXPECT_EQ(Book().Accounts().GetAccountName(suica->id), u"Suica");
    // Cash stays visible and the card is hidden; the new account leads the book's own account
    // order.
    EXPECT_EQ(Book().Accounts().VisibleAccounts(), (std::vector<M_TAG*>{suica, cash, bank}));
}

} // namespace
} // namespace zl
