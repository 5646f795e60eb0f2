/*
 * Drives the entry editor TEditGoodsForm over a book made by BookMaker, through its controls and
 * stubbed pickers. SetUp picks a plain user entry (positive quantity, no tax, no receipt serial)
 * and its item; most tests open the form on that entry, on a new one, or on one MakeEntry builds
 * from it. Each test then checks what OK writes into the record body, which message a refusal
 * shows (answered by the responder), the undo buffer, or the calculator's link to the editor. A
 * fixed clock and the book's current date of 2024/05/01 keep dates stable. TearDown clears the
 * stubbed choosers so none reaches the next test.
 */
#include "lib/Tree.h"
#include "platform/Clock.h"
#include "store/book/dzCargo.h"
#include "store/format/FixedChargeRecord.h"
#include "store/records/BodyAccess.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/FindControl.h"
#include "tests/ui/TypedAmounts.h"
#include "tools/BookMaker.h"
#include "ui/dialogs/Calculator.h"
#include "ui/dialogs/EntryChoosers.h"
#include "ui/dialogs/EntryEditor.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace zl {
namespace {

using platform::MessageAnswer;

// The view's length is passed on explicitly, so the text needs no terminator.
QString Q(std::u16string_view text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

// The entry editor over a generated book.
class EntryEditorTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        book = BookMaker::MakeOpenBook(path, 400, error);
        ASSERT_NE(book, nullptr) << error;
        // New entries take this date, as the number cases check on the stored body.
        book->SetCurrentDate(PackDate(2024, 5, 1));
        plain = FindEntry([](const DvData& body) {
            return body.entryFlags == DvData::kByUser && body.quantity > 0 &&
                   body.includedTax == 0 && body.receiptSerial == 0;
        });
        ASSERT_NE(plain, nullptr);
        item = book->ItemNames().GetEntryItem(plain);
    }
    // The choosers are process-wide, so a stub one test installs would otherwise answer the next
    // test's picker.
    void TearDown() override { SetEntryChoosers({}); }

    // Walks the records after the target marker and returns the first dated entry whose body the
    // predicate accepts, or null. Entries whose date code is 1020 are skipped.
    template <typename Pred> M_TAG* FindEntry(Pred pred) {
        for (M_TAG* r = book->GetTargetMarker()->next; r != nullptr; r = r->next) {
            if (!IsDatedEntry(*r) || DateTimeCode(static_cast<PackedDate>(r->sortKey)) == 1020)
                continue;
            if (const std::optional<DvData> body = ReadEntryBody(r); body && pred(*body))
                return r;
        }
        return nullptr;
    }
    // An unreadable record gives a default body, so comparisons fail instead of the optional being
    // dereferenced while empty.
    DvData Body(M_TAG* record) { return ReadEntryBody(record).value_or(DvData{}); }
    // An entry of the item with the body's amount, quantity and tax.
    M_TAG* MakeEntry(std::int32_t amount, std::int32_t quantity, std::int32_t tax) {
        // The plain entry's body is the template, so the item, date and account stay valid; the
        // memo is cleared and a null record makes ApplyEntryEdit create a new entry.
        DvData body = Body(plain);
        body.amount = amount;
        body.quantity = quantity;
        body.includedTax = tax;
        body.memoId = 0;
        return book->Ledger().ApplyEntryEdit(nullptr, body, nullptr);
    }
    // The record is set before the mode. The tests pass a TEditGoodsForm constant or an item's id
    // as the mode.
    std::unique_ptr<TEditGoodsForm> Open(M_TAG* record, int mode) {
        auto form = std::make_unique<TEditGoodsForm>(*book);
        form->SetRecord(record);
        form->SetMode(mode);
        form->show();
        return form;
    }
    template <typename T = QWidget> T* Control(TEditGoodsForm& form, const char* name) {
        return test::Control<T>(form, name);
    }
    void Type(TEditGoodsForm& form, const char* name, const QString& text) {
        auto* edit = Control<QLineEdit>(form, name);
        edit->setText(text);
        // QLineEdit::setText clears the modified flag, so it is set again to make the form treat
        // the text as typed.
        edit->setModified(true);
    }
    void Click(TEditGoodsForm& form, const char* name) {
        QTest::mouseClick(Control<QAbstractButton>(form, name), Qt::LeftButton);
    }

    test::TempDir dir;
    std::u16string path = dir.File(u"家計簿.dvb");
    test::Responder responder;
    platform::FixedClock clock{platform::MakeLocalTime(2024, 5, 20)};
    std::unique_ptr<dzCARGO> book;
    M_TAG* plain = nullptr;
    TNode* item = nullptr;
};

// One row of the number table: the mode button changes how amount and quantity are read before
// they are typed.
struct NumberCase {
    const char* name;
    const char* modeButton; // clicked once before typing; null for none
    const char* amount;
    const char* quantity;
    // A refused case stores no record, so its stored quantity is 0 as well.
    std::int32_t storedAmount; // 0: refused
    std::int32_t storedQuantity;
    // The message text the responder expects with OK when the form refuses; null when no message
    // is shown.
    const char16_t* refusal;
};

class EntryEditorNumbers : public EntryEditorTest,
                           public ::testing::WithParamInterface<NumberCase> {};

TEST_P(EntryEditorNumbers, StoresOrRefuses) {
    const NumberCase& c = GetParam();
    auto form = Open(nullptr, item->id);
    EXPECT_EQ(Control<QLabel>(*form, "PnlTitle")->text(), Q(u" 家計簿データの新規作成"));
    ASSERT_TRUE(Control<QPushButton>(*form, "BtnOk")->isEnabled());
    if (c.modeButton != nullptr)
        Click(*form, c.modeButton);
    Type(*form, "EditMoney", QString::fromLatin1(c.amount));
    Type(*form, "EditValue", QString::fromLatin1(c.quantity));
    if (c.refusal != nullptr)
        responder.Expect(MessageAnswer::Ok, c.refusal);
    Click(*form, "BtnOk");
    // On refusal the dialog stays open, gives no record and leaves the undo buffer empty.
    if (c.storedAmount == 0) {
        EXPECT_TRUE(form->isVisible());
        EXPECT_EQ(form->Record(), nullptr);
        EXPECT_EQ(book->EditBuffers().UndoBuffer().action, DataBuffer::kEmpty);
        return;
    }
    ASSERT_NE(form->Record(), nullptr);
    const DvData body = Body(form->Record());
    EXPECT_EQ(body.amount, c.storedAmount);
    EXPECT_EQ(body.quantity, c.storedQuantity);
    EXPECT_EQ(body.date, PackDate(2024, 5, 1));
    EXPECT_EQ(body.entryFlags, DvData::kByUser);
    EXPECT_NE(book->Accounts().FindAccount(body.accountId), nullptr);
    // The new entry can be undone.
    EXPECT_EQ(book->EditBuffers().UndoBuffer().action, DataBuffer::kCreated);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, EntryEditorNumbers, ::testing::Values(
    NumberCase{"UnitPriceTimesQuantity", "BtnMoney", "198", "3", 594, 3, nullptr},
    NumberCase{"AmountByUnitPrice", "BtnValue", "1000", "300", 1000, 3, nullptr},
    NumberCase{"LimitAccepted", nullptr, "2000000000", "1", 2000000000, 1, nullptr},
    NumberCase{"BeyondLimitRefused", nullptr, "2000000001", "1", 0, 0, u"±20億を超える数値"},
    NumberCase{"ProductBeyondLimit", "BtnMoney", "100000000", "30", 0, 0,
               u"±20億を超える金額となる数値は入力できません。"},
    NumberCase{"QuantityBelowOne", "BtnValue", "100", "300", 0, 0, u"数量の最小単位は1です。"},
    NumberCase{"ZeroQuantity", nullptr, "100", "0", 0, 0, u"数値が0"}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST_F(EntryEditorTest, AnOutsideTaxIsShownApartAndStoredInTheAmount) {
    // A stored amount of 1080 with 80 tax included; the editor shows 1000 in the amount and 80 in
    // the tax field.
    M_TAG* taxed = MakeEntry(1080, 1, 80);
    ASSERT_NE(taxed, nullptr);
    auto form = Open(taxed, TEditGoodsForm::kEntry);
    EXPECT_TRUE(Control(*form, "PnlTax")->isVisible());
    EXPECT_EQ(Control<QLineEdit>(*form, "EditMoney")->text(), QStringLiteral("1000"));
    EXPECT_EQ(Control<QLineEdit>(*form, "EditTax")->text(), QStringLiteral("80"));
    EXPECT_EQ(Control<QPushButton>(*form, "BtnMoney")->text(), Q(u"税別"));
    // Lets the event loop run briefly before the screenshot is grabbed.
    QTest::qWait(30);
    ASSERT_TRUE(form->grab().save(QCoreApplication::applicationDirPath() +
                                  QStringLiteral("/entry-editor.png")));
    // A tax not below the amount is refused.
    Type(*form, "EditTax", QStringLiteral("1000"));
    Click(*form, "BtnOk");
    // After the refusal the form still holds the same record and stays open; the stored amount is
    // checked only after the valid retry.
    EXPECT_EQ(form->Record(), taxed);
    EXPECT_TRUE(form->isVisible());
    Type(*form, "EditTax", QStringLiteral("80"));
    Click(*form, "BtnOk");
    ASSERT_EQ(form->Record(), taxed);
    EXPECT_EQ(Body(taxed).amount, 1080);
    EXPECT_EQ(Body(taxed).includedTax, 80);
}

TEST_F(EntryEditorTest, AnEstimateStaysOneUnlessConfirmed) {
    for (const bool confirm : {false, true}) {
        // Quantity -1 marks an estimate; each pass makes a fresh one, so the two passes don't
        // affect each other.
        M_TAG* estimate = MakeEntry(5000, -1, 0);
        ASSERT_NE(estimate, nullptr);
        auto form = Open(estimate, TEditGoodsForm::kEntry);
        EXPECT_EQ(Control<QLabel>(*form, "PnlTitle")->text(),
                  Q(u" 家計簿データの編集(概算額の確定)"));
        auto* fix = Control<QCheckBox>(*form, "CheckFix");
        EXPECT_TRUE(fix->isVisible());
        // The estimate opens showing quantity 1 with the confirm box checked. Unchecked, OK stores
        // the new amount but keeps quantity -1; checked, it stores 1.
        EXPECT_TRUE(fix->isChecked());
        EXPECT_EQ(Control<QLineEdit>(*form, "EditValue")->text(), QStringLiteral("1"));
        fix->setChecked(confirm);
        Type(*form, "EditMoney", QStringLiteral("5400"));
        Click(*form, "BtnOk");
        EXPECT_EQ(Body(estimate).amount, 5400);
        EXPECT_EQ(Body(estimate).quantity, confirm ? 1 : -1);
    }
}

TEST_F(EntryEditorTest, AnEditCanBeUndoneAndAChangeSurvivesAReopen) {
    const DvData before = Body(plain);
    const std::int32_t id = plain->id;
    auto form = Open(plain, TEditGoodsForm::kEntry);
    EXPECT_EQ(Control<QLabel>(*form, "PnlTitle")->text(), Q(u" 家計簿データの編集"));
    Type(*form, "EditMoney", QStringLiteral("4321"));
    Type(*form, "EditMemo", Q(u"編集したメモ"));
    Click(*form, "BtnOk");
    ASSERT_EQ(form->Record(), plain);
    EXPECT_EQ(Body(plain).amount, 4321);
    EXPECT_EQ(book->GetString(Body(plain).memoId), u"編集したメモ");
    EXPECT_EQ(book->EditBuffers().UndoBuffer().action, DataBuffer::kChanged);
    // Applying the undo buffer puts the amount back to what it was before the edit.
    ASSERT_TRUE(book->EditBuffers().ApplyEditBuffer(nullptr, 0));
    EXPECT_EQ(Body(plain).amount, before.amount);

    auto again = Open(plain, TEditGoodsForm::kEntry);
    Type(*again, "EditMoney", QStringLiteral("777"));
    Click(*again, "BtnOk");
    ASSERT_TRUE(book->SaveBook(true));
    book->Close();
    // The book is closed and freed before the file is reopened, and the entry is then found again
    // by the id saved earlier.
    book.reset();
    std::string error;
    std::unique_ptr<dzCARGO> reopened = BookMaker::OpenBookFile(path, error);
    ASSERT_NE(reopened, nullptr) << error;
    M_TAG* record = reopened->Records().FindById(id);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(ReadEntryBody(record)->amount, 777);
    reopened->Close();
}

TEST_F(EntryEditorTest, CancelGivesNothingAndChangesNothing) {
    const DvData before = Body(plain);
    auto form = Open(plain, TEditGoodsForm::kEntry);
    Type(*form, "EditMoney", QStringLiteral("1"));
    Click(*form, "BtnCancel");
    EXPECT_EQ(form->Record(), nullptr);
    // Cancel leaves no record, rejects the dialog and leaves the body equal to before.
    EXPECT_EQ(form->result(), QDialog::Rejected);
    EXPECT_EQ(Body(plain), before);
}

// Where a user's key goes: a shown pop-up, else the focus.
QWidget* KeyTarget() {
    if (QWidget* popup = QApplication::activePopupWidget())
        return popup->focusWidget() != nullptr ? popup->focusWidget() : popup;
    return QApplication::focusWidget();
}

// Screen coordinates let rectangles of the calculator window and the editor's buttons be compared
// directly.
QRect GlobalRect(const QWidget& widget) {
    return QRect(widget.mapToGlobal(QPoint(0, 0)), widget.size());
}

TEST_F(EntryEditorTest, TheCalculatorGoesWithTheEditorAndSendsNothingAfterIt) {
    // With this style bit set, focusing the amount field shows the shared calculator aimed at that
    // field.
    book->GetViewSettings().inputStyle |= TEditGoodsForm::kCalculatorOn;
    auto form = Open(plain, TEditGoodsForm::kEntry);
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    Control<QLineEdit>(*form, "EditMoney")->setFocus();
    // QPointer turns null if the calculator is deleted, so the later checks accept either a hidden
    // or a deleted calculator.
    QPointer<TMCalcForm> calc = &Calculator();
    ASSERT_TRUE(calc->isVisible());
    EXPECT_EQ(calc->Target(), Control<QLineEdit>(*form, "EditMoney"));
    for (const char* name : {"BtnOk", "BtnCancel"})
        EXPECT_FALSE(GlobalRect(*calc).intersects(GlobalRect(*Control<QPushButton>(*form, name))))
            << name;

    // Escape closes the calculator first, then the editor.
    QTest::keyClick(KeyTarget(), Qt::Key_Escape);
    EXPECT_FALSE(calc->isVisible());
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(KeyTarget(), Control(*form, "EditMoney"));
    QTest::keyClick(KeyTarget(), Qt::Key_Escape);
    EXPECT_FALSE(form->isVisible());

    // An editor closed under its calculator takes the calculator along.
    form = Open(plain, TEditGoodsForm::kEntry);
    Control<QLineEdit>(*form, "EditMoney")->setFocus();
    calc = &Calculator();
    ASSERT_TRUE(calc->isVisible());
    // A pending key in the calculator must not outlive the editor. Once the form is rejected and
    // destroyed, the calculator is hidden with no target, and Return must reach nothing.
    QTest::keyClicks(calc, QStringLiteral("5"));
    form->reject();
    EXPECT_TRUE(calc == nullptr || !calc->isVisible());
    form.reset();
    EXPECT_FALSE(Calculator().isVisible());
    EXPECT_EQ(Calculator().Target(), nullptr);
    QTest::keyClick(&Calculator(), Qt::Key_Return); // reaches nothing that is gone
}

TEST_F(EntryEditorTest, ANewEntryNeedsAnItemFromThePicker) {
    auto form = Open(nullptr, TEditGoodsForm::kEntry);
    // A new entry has no item yet, so OK stays disabled until the picker supplies one.
    EXPECT_FALSE(Control<QPushButton>(*form, "BtnOk")->isEnabled());
    EXPECT_EQ(Control<QLineEdit>(*form, "EditGoods")->placeholderText(),
              Q(u"左・右のボタンで品名を選択"));
    // Only the middle chooser is stubbed; BtnSelectGoods calls it and always gets the fixture's
    // item.
    SetEntryChoosers({{}, [this](QWidget*, QPoint, TNode*) { return item; }, {}});
    Click(*form, "BtnSelectGoods");
    EXPECT_TRUE(Control<QPushButton>(*form, "BtnOk")->isEnabled());
    EXPECT_EQ(Control<QLineEdit>(*form, "EditGoods")->text(), Q(item->Text().View()));
}

TEST_F(EntryEditorTest, AClickOnTheItemNameOpensThePickerAndTheKeyboardFollows) {
    // Clears the 16 bit of the input style before the form opens, as the other typing tests here
    // do.
    book->GetViewSettings().inputStyle &= static_cast<std::uint8_t>(~16);
    auto form = Open(nullptr, TEditGoodsForm::kEntry);
    QApplication::setActiveWindow(form.get());
    int picked = 0;
    SetEntryChoosers({{},
                      [this, &picked](QWidget*, QPoint, TNode*) {
                          ++picked;
                          return item;
                      },
                      {}});
    // A single click on the item field must call the picker exactly once and then move the focus
    // to the amount field.
    QTest::mouseClick(Control(*form, "EditGoods"), Qt::LeftButton);
    EXPECT_EQ(picked, 1);
    EXPECT_EQ(Control<QLineEdit>(*form, "EditGoods")->text(), Q(item->Text().View()));
    EXPECT_EQ(QApplication::focusWidget(), Control(*form, "EditMoney"));
}

using test::TypeKeys;

TEST_F(EntryEditorTest, TheAmountTakesOnlyWhatItsReaderReads) {
    book->GetViewSettings().inputStyle &= static_cast<std::uint8_t>(~16);
    auto form = Open(nullptr, item->id);
    auto* money = Control<QLineEdit>(*form, "EditMoney");
    // Typed keys and what the field keeps: letters alone give nothing, full-width digits and
    // commas become 1200, "-1,500x" keeps -1500, and "12a3" keeps 123.
    const std::pair<QString, QString> typed[] = {
        {Q(u"食料"), QString()},
        {Q(u"１，２００"), QStringLiteral("1200")},
        {QStringLiteral("-1,500x"), QStringLiteral("-1500")},
        {QStringLiteral("12a3"), QStringLiteral("123")},
    };
    for (const auto& [keys, kept] : typed) {
        money->clear();
        TypeKeys(money, keys);
        EXPECT_EQ(money->text(), kept) << keys.toStdString();
    }
    // What the field kept is what OK stores.
    money->clear();
    // The same full-width keys typed again must be stored as 1200 when OK is pressed with quantity
    // 1.
    TypeKeys(money, Q(u"１，２００"));
    Type(*form, "EditValue", QStringLiteral("1"));
    Click(*form, "BtnOk");
    ASSERT_NE(form->Record(), nullptr);
    EXPECT_EQ(Body(form->Record()).amount, 1200);
}

// A fixed charge's amount takes an amount as every amount field does, a
// minus included.
TEST_F(EntryEditorTest, AFixedChargeTakesAnAmountAsEveryAmountFieldDoes) {
    book->GetViewSettings().inputStyle &= static_cast<std::uint8_t>(~16);
    SetEntryChoosers({{}, [this](QWidget*, QPoint, TNode*) { return item; }, {}});
    // Each table row gets a new fixed-charge form, its item picked through the stub, before the
    // amount keys are typed.
    for (const test::TypedAmount& t : test::kTypedAmounts) {
        SCOPED_TRACE(test::Trace(t));
        auto form = Open(nullptr, TEditGoodsForm::kFixedCharge);
        Click(*form, "BtnSelectGoods");
        auto* money = Control<QLineEdit>(*form, "EditMoney");
        money->setFocus();
        money->selectAll();
        TypeKeys(money, QString::fromUtf16(t.typed));
        EXPECT_EQ(money->text(), QString::fromUtf16(t.kept));
        Click(*form, "BtnOk");
        ASSERT_NE(form->Record(), nullptr);
        EXPECT_EQ(form->Record()->kind, RecordKind::FixedCharge);
        EXPECT_EQ(Body(form->Record()).amount, t.amount);
    }
}

TEST_F(EntryEditorTest, ARoughFixedChargeStoresANegativeQuantityAndItsSwitches) {
    SetEntryChoosers({{}, [this](QWidget*, QPoint, TNode*) { return item; }, {}});
    auto form = Open(nullptr, TEditGoodsForm::kFixedCharge);
    EXPECT_EQ(Control<QLabel>(*form, "PnlTitle")->text(), Q(u" 固定費データの編集"));
    // A fixed charge shows no date panel and keeps the memo disabled.
    EXPECT_FALSE(Control(*form, "PnlIptDate")->isVisible());
    EXPECT_FALSE(Control(*form, "EditMemo")->isEnabled());
    Click(*form, "BtnSelectGoods");
    // Month index 3 and day index 25 give month 3 and day 25 with no particular year in the stored
    // date. The other two controls set the bytes read back below.
    Control<QComboBox>(*form, "MonthComboBox")->setCurrentIndex(3);
    Control<QComboBox>(*form, "DayComboBox")->setCurrentIndex(25);
    Control<QComboBox>(*form, "MoveComboBox")->setCurrentIndex(1);
    Control<QRadioButton>(*form, "RadioRough")->setChecked(true);
    Control<QCheckBox>(*form, "CheckAuto")->setChecked(true);
    Type(*form, "EditMoney", QStringLiteral("12000"));
    Click(*form, "BtnOk");
    M_TAG* charge = form->Record();
    ASSERT_NE(charge, nullptr);
    EXPECT_EQ(charge->kind, RecordKind::FixedCharge);
    EXPECT_EQ(charge->value, item->id);
    const DvData body = Body(charge);
    // The rough choice stores quantity -1, and reopening shows 1 in the quantity field.
    EXPECT_EQ(body.quantity, -1);
    EXPECT_EQ(body.amount, 12000);
    EXPECT_EQ(body.entryFlags, DvData::kFixedCharge);
    EXPECT_EQ(body.date, PackDate(kNoParticularYear, 3, 25));
    // The body's statement word must equal the record's sort key, compared as unsigned 32-bit
    // values.
    EXPECT_EQ(static_cast<std::uint32_t>(body.statementWord),
              static_cast<std::uint32_t>(charge->sortKey));
    const std::span<const std::uint8_t> bytes = ReadFullBody(charge);
    // The switches are read straight from the body bytes at the FixedCharge offsets: amount kind
    // 0, and holiday shift, active and automatic each 1.
    EXPECT_EQ(bytes[FixedCharge::kAmountKindAt], 0);
    EXPECT_EQ(bytes[FixedCharge::kHolidayShiftAt], 1);
    EXPECT_EQ(bytes[FixedCharge::kActiveAt], 1);
    EXPECT_EQ(bytes[FixedCharge::kAutomaticAt], 1);

    // Opened again it shows what was stored.
    auto again = Open(charge, TEditGoodsForm::kFixedCharge);
    EXPECT_EQ(Control<QComboBox>(*again, "MonthComboBox")->currentIndex(), 3);
    EXPECT_EQ(Control<QComboBox>(*again, "DayComboBox")->currentIndex(), 25);
    EXPECT_TRUE(Control<QRadioButton>(*again, "RadioRough")->isChecked());
    EXPECT_EQ(Control<QLineEdit>(*again, "EditValue")->text(), QStringLiteral("1"));
}

} // namespace
} // namespace zl
