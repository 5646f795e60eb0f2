/*
 * Builds the entry page. Two checkable buttons switch a stacked widget between the daily and the
 * receipt sub-page, and the input panel beneath them is shared by both. The panel reports its adds
 * through hooks set here: a daily add reaches DailyPage::EntryAdded and a receipt line reaches
 * ReceiptPage::LineAdded. Every sub-page switch made here ends in InputPageControlChange. That
 * function emits commandsChanged, syncs the buttons, sets the panel's daily or receipt mode and
 * enters the shown sub-page. On the daily sub-page the window's commands go to the shared
 * entry-grid functions. On the receipt sub-page only edit and remove act, and they work on the
 * pending receipt lines.
 */
#include "ui/pages/EntryPage.h"

#include "lib/AppUtils.h"
#include "print/PrintJob.h"
#include "store/book/dzCargo.h"
#include "ui/dialogs/Calculator.h"
#include "ui/dialogs/EntryEditor.h"
#include "ui/pages/DailyPage.h"
#include "ui/pages/EntryGridCommands.h"
#include "ui/pages/InputPanel.h"
#include "ui/pages/ReceiptPage.h"
#include "ui/widgets/Controls.h"
#include "ui/widgets/DateNavigation.h"
#include "ui/widgets/Grid.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QPointer>
#include <QShortcut>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace zl {

EntryPage::EntryPage(QWidget* parent) : Page(parent) {
    setObjectName(QStringLiteral("TabSheetInput"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(2, 2, 2, 2);
    auto* switches = new QHBoxLayout;
    dailyButton_ = MakeSpeedButton(this, "SpBtnSInput", u"日別入力", true);
    dailyButton_->setToolTip(QText(u"このボタンを押すか、下の各費目をクリックして入力できます。"));
    receiptButton_ = MakeSpeedButton(this, "SpBtnRInput", u"レシート入力", true);
    // Auto-exclusive buttons uncheck each other, so checking one of them always clears the other.
    dailyButton_->setAutoExclusive(true);
    receiptButton_->setAutoExclusive(true);
    dailyButton_->setChecked(true);
    switches->addWidget(dailyButton_);
    switches->addWidget(receiptButton_);
    switches->addStretch();
    column->addLayout(switches);
    subPages_ = Named(new QStackedWidget(this), "InputPageControl");
    // The page is both the panel's popup host and its parent. Its popup lists are therefore
    // children of the whole page, which lets them open above the panel over the sub-pages.
    inputPanel_ = new InputPanel(this, this);
    dailyPage_ = new DailyPage(*inputPanel_, subPages_);
    receiptPage_ = new ReceiptPage(*inputPanel_, subPages_);
    subPages_->addWidget(dailyPage_);
    subPages_->addWidget(receiptPage_);
    column->addWidget(subPages_, 1);
    column->addWidget(inputPanel_);
    // The panel only calls these hooks. Routing each add to the sub-page that shows it is done
    // here, since the panel holds no sub-page pointers.
    inputPanel_->SetDailyAddHook([this](M_TAG* entry) { dailyPage_->EntryAdded(entry); });
    inputPanel_->SetReceiptAddHook([this](M_TAG* line) { receiptPage_->LineAdded(line); });
    // In receipt mode the panel's account and shop choices come back through this hook to label
    // the receipt sub-page.
    inputPanel_->SetReceiptLabelsHook(
        [this](std::int32_t account, std::int32_t shop) { ShowReceiptAccountShop(account, shop); });
    connect(dailyPage_, &DailyPage::dateRequested, this, &EntryPage::dateRequested);
    // A press on the button of the page already shown books an entry.
    connect(dailyButton_, &QToolButton::clicked, this, [this] {
        if (subPages_->currentWidget() == dailyPage_)
            dailyPage_->SpBtnSInputClick();
        else
            ShowSubPage(dailyPage_);
    });
    connect(receiptButton_, &QToolButton::clicked, this, [this] { ShowSubPage(receiptPage_); });
    // Current-cell moves in either sub-page's grid emit commandsChanged, so listeners hear of
    // every selection change.
    for (Grid* grid : {dailyPage_->DayGrid(), receiptPage_->LineGrid()})
        connect(grid->selectionModel(), &QItemSelectionModel::currentChanged, this,
                &Page::commandsChanged);
    AddDayKeys();
}

void EntryPage::AddDayKeys() {
    struct DayKey {
        QKeyCombination keys;
        bool backwards;
        bool plain;
    };
    // Keys without plain step to the next day that has entries. Plain keys step exactly one day.
    // Alt+PageUp and Alt+PageDown repeat the two Shift forms.
    for (const DayKey& key : {DayKey{Qt::ALT | Qt::Key_Left, true, false},
                              DayKey{Qt::ALT | Qt::Key_Right, false, false},
                              DayKey{Qt::ALT | Qt::SHIFT | Qt::Key_Left, true, true},
                              DayKey{Qt::ALT | Qt::SHIFT | Qt::Key_Right, false, true},
                              DayKey{Qt::ALT | Qt::Key_PageUp, true, true},
                              DayKey{Qt::ALT | Qt::Key_PageDown, false, true}}) {
        auto* shortcut = new QShortcut(QKeySequence(key.keys), this);
        // With this context the shortcuts fire while any child of the page has the focus, and
        // never elsewhere in the window.
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this,
                [this, key] { StepDayByKey(key.backwards, key.plain); });
    }
}

// The day refilled gives the day grid the focus; a key pressed in a field
// leaves it there, for the next entry.
void EntryPage::StepDayByKey(bool backwards, bool plain) {
    // The keys act only with a book and the daily sub-page shown; on the receipt sub-page they do
    // nothing.
    if (Book() == nullptr || !DailyInputShown())
        return;
    // The QPointer turns null if the focused widget is destroyed while the day is stepped. Focus
    // is therefore restored only to a widget that still exists and is visible and enabled.
    const QPointer<QWidget> focused = QApplication::focusWidget();
    dailyPage_->StepToDayWithData(backwards, plain);
    if (focused != nullptr && focused->isVisible() && focused->isEnabled())
        focused->setFocus();
}

void EntryPage::SetBook(dzCARGO* book) {
    // The base page gets the book first, then both sub-pages, then the panel. The panel's SetBook
    // clears its chosen item and its captions.
    Page::SetBook(book);
    dailyPage_->SetBook(book);
    receiptPage_->SetBook(book);
    inputPanel_->SetBook(book);
    if (book == nullptr)
        dailyButton_->setChecked(true);
}

int EntryPage::CaptionMode() const {
    return kDateModeDay;
}

void EntryPage::Enter() {
    // Popups are hidden, then the switch logic runs again for the sub-page already shown, so
    // entering the page also enters that sub-page.
    inputPanel_->HidePopups();
    InputPageControlChange();
}

void EntryPage::Leave() {
    inputPanel_->HidePopups();
    dzCARGO* book = Book();
    // Pending receipt lines are not yet in the book. Leaving with some still pending only warns:
    // nothing is blocked or discarded.
    if (book != nullptr && book->Ledger().PendingReceiptLines().Count() > 0)
        ShowMessageBox(
            u"レシート入力データが残っています。\n\n一枚のレシートを全て入力したら、[レシート書込]"
            u"ボタンを押してください。\n書込まないとデータとして反映されません。",
            nullptr, kMessageInfo);
}

void EntryPage::CurrentDateChanged() {
    inputPanel_->HidePopups();
    // Only the daily sub-page follows the date; the receipt sub-page is not told of it.
    if (subPages_->currentWidget() == dailyPage_)
        dailyPage_->CurrentDateChanged();
}

Grid* EntryPage::ActiveGrid() const {
    // Whenever the daily sub-page is not shown, the receipt line grid counts as active.
    if (subPages_->currentWidget() == dailyPage_)
        return dailyPage_->DayGrid();
    return receiptPage_->LineGrid();
}

void EntryPage::ApplyAppearance(const ColorScheme& scheme, const QFont& font) {
    dailyPage_->ApplyAppearance(scheme, font);
    receiptPage_->ApplyAppearance(scheme, font);
    inputPanel_->ApplyAppearance(scheme, font);
}

void EntryPage::ShowDailyInput() {
    dailyButton_->setChecked(true);
    subPages_->setCurrentWidget(dailyPage_);
    InputPageControlChange();
}

bool EntryPage::DailyInputShown() const {
    return subPages_->currentWidget() == dailyPage_;
}

void EntryPage::ShowReceiptInput() {
    receiptButton_->setChecked(true);
    ShowSubPage(receiptPage_);
}

void EntryPage::SetDailyCaption(const QString& caption) {
    // The caption goes on both the sub-page title and its switch button.
    dailyPage_->setWindowTitle(caption);
    dailyButton_->setText(caption);
}

void EntryPage::ShowSubPage(QWidget* page) {
    subPages_->setCurrentWidget(page);
    InputPageControlChange();
}

void EntryPage::InputPageControlChange() {
    // commandsChanged is emitted before the sub-page is entered. The button sync below matters
    // when the switch came from code rather than a click.
    emit commandsChanged();
    const bool daily = subPages_->currentWidget() == dailyPage_;
    (daily ? dailyButton_ : receiptButton_)->setChecked(true);
    // The panel's mode is set before anything reads it. SetAccountShopCaptions branches on
    // DailyMode to decide where an account choice goes.
    inputPanel_->SetDailyMode(daily);
    if (daily) {
        dailyPage_->Enter();
        inputPanel_->ShowDailyAccountShop();
    } else if (Book() != nullptr) {
        inputPanel_->ShowReceiptAccountShop();
        receiptPage_->Enter();
    }
}

void EntryPage::ShowReceiptAccountShop(std::int32_t account, std::int32_t shop) {
    dzCARGO* book = Book();
    // An account below 1 or a shop of 0 gets an empty label, yet the ids themselves are still
    // passed to the sub-page.
    const QString accountName = book != nullptr && account >= 1
                                    ? QText(book->Accounts().GetAccountName(account))
                                    : QString();
    const auto shopName =
        book != nullptr && shop != 0 ? book->Shops().GetShopOrTagText(shop, 70) : std::nullopt;
    receiptPage_->SetAccountShopLabels(account, accountName, shop,
                                       shopName ? QText(*shopName) : QString());
}

// ---------------------------------------------------------------- commands

int EntryPage::SelectedRow() const {
    // A grid row of -1 (no current cell) is clamped to 0.
    return std::max(0, ActiveGrid()->Row());
}

M_TAG* EntryPage::SelectedEntry() const {
    if (Book() == nullptr)
        return nullptr;
    if (DailyInputShown())
        return dailyPage_->EntryOfRow(SelectedRow());
    // On the receipt sub-page, the selected row indexes the pending line list directly.
    return Book()->Ledger().PendingReceiptLines().Get(SelectedRow());
}

EditCommandState EntryPage::EditState() const {
    if (Book() == nullptr)
        return {};
    EditCommandState state;
    if (DailyInputShown()) {
        // On the daily grid every entry may be removed, so removable is always true here.
        state = EntryGridEditState(*Book(), SelectedEntry(), true);
    } else {
        // The pending lines are not in the book yet: nothing to copy or undo.
        state.edit = true;
        state.remove = true;
    }
    // dailyInput is cleared for both sub-pages, after EntryGridEditState has filled the rest.
    state.dailyInput = false;
    return state;
}

QWidget* EntryPage::CommandControl() const {
    return ActiveGrid();
}

void EntryPage::UndoCommand() {
    if (Book() != nullptr && DailyInputShown())
        UndoLastEdit(*Book());
}

void EntryPage::CopyCommand() {
    if (Book() != nullptr && DailyInputShown())
        CopyRecord(*Book(), SelectedEntry());
}

void EntryPage::PasteCommand() {
    if (Book() != nullptr && DailyInputShown())
        PasteEntry(*Book(), SelectedEntry(), 0);
}

TNode* EntryPage::HistoryItem() const {
    M_TAG* entry = SelectedEntry();
    // SelectedEntry is null without a book, so Book() is set whenever the lookup runs.
    return entry != nullptr ? Book()->ItemNames().GetEntryItem(entry) : nullptr;
}

void EntryPage::EditCommand() {
    if (Book() == nullptr)
        return;
    if (DailyInputShown()) {
        EditEntry(SelectedEntry());
    } else if (M_TAG* line = SelectedEntry()) {
        HideCalculator();
        // Receipt lines are edited in the goods dialog's receipt-line form, with the calculator
        // hidden first as EditEntry does.
        ShowEditGoodsDialog(line, TEditGoodsForm::kReceiptLine);
    }
}

void EntryPage::RemoveCommand() {
    if (Book() == nullptr)
        return;
    if (DailyInputShown())
        RemoveEntry(*Book(), SelectedEntry());
    else
        RemoveReceiptLine();
}

void EntryPage::RemoveReceiptLine() {
    M_TAG* line = SelectedEntry();
    // The same question as for a daily entry, built from the line's item name.
    if (line == nullptr || !ConfirmEntryRemoval(*Book(), line))
        return;
    // A receipt line is not yet in the book: its removal is not undone.
    Book()->Ledger().PendingReceiptLines().Remove(SelectedRow());
    Book()->Ledger().DeleteEntry(line, false);
}

void EntryPage::CalcBalanceCommand() {
    if (Book() != nullptr && DailyInputShown())
        AdjustBalance(*Book(), SelectedEntry());
}

void EntryPage::SelectDayEntry(M_TAG* entry) {
    Grid* grid = dailyPage_->DayGrid();
    // Rows are scanned from 1. The scan ends at the entry or at the first row with no entry, so
    // rows past such a row are never checked. The current column is kept, clamped to 0.
    for (int row = 1; row < grid->RowCount(); ++row) {
        M_TAG* shown = dailyPage_->EntryOfRow(row);
        if (shown == entry)
            grid->SetCurrentCell(std::max(0, grid->Col()), row);
        if (shown == entry || shown == nullptr)
            return;
    }
}

void EntryPage::MoveUpCommand() {
    // Row 1 has no row above it, and rows below 1 mean nothing is selected.
    if (Book() == nullptr || !DailyInputShown() || SelectedRow() < 2)
        return;
    M_TAG* entry = SelectedEntry();
    // The entry of the row above is the anchor. A null one, or a refused move, leaves the
    // selection where it is.
    if (MoveEntryUp(*Book(), entry, dailyPage_->EntryOfRow(SelectedRow() - 1)))
        SelectDayEntry(entry);
}

void EntryPage::MoveDownCommand() {
    if (Book() == nullptr || !DailyInputShown())
        return;
    M_TAG* entry = SelectedEntry();
    // Past the last entry EntryOfRow gives null, so MoveEntryDown refuses.
    if (MoveEntryDown(*Book(), entry, dailyPage_->EntryOfRow(SelectedRow() + 1)))
        SelectDayEntry(entry);
}

std::optional<Report> EntryPage::PrintedReport() {
    if (Book() == nullptr)
        return std::nullopt;
    // The printed report is built from the whole book, whichever sub-page is shown.
    return DailyCashBookReport(*Book());
}

} // namespace zl
