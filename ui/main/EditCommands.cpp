#include "ui/main/EditCommands.h"

#include "lib/AppUtils.h"
#include "store/book/dzCargo.h"
#include "store/records/BodyAccess.h"
#include "ui/dialogs/MCalc.h"
#include "ui/dialogs/dzEditGoods.h"
#include "ui/main/dzMain.h"
#include "ui/pages/CalendarPage.h"
#include "ui/pages/DailyPage.h"
#include "ui/pages/EntryPage.h"
#include "ui/pages/ReceiptPage.h"
#include "ui/pages/TablesPage.h"
#include "ui/widgets/Grid.h"

#include <QAction>
#include <QApplication>
#include <QItemSelectionModel>
#include <QTabWidget>
#include <QTableView>

namespace zl {
namespace {

// The time code of a balance setting.
constexpr int kBalanceSettingTime = 1020;
// Copy-buffer kinds: events up to this one, ledger entries from kFirstLedgerKind.
constexpr std::int32_t kLastEventKind = 12;
constexpr std::int32_t kFirstLedgerKind = 1023;
constexpr const char16_t* kRemoveQuestion = u"削除してよろしいですか？\n\n品名：";
constexpr const char16_t* kEntryMemoJoint = u"、";
constexpr int kUndoMode = 0;
constexpr int kPasteMode = 1;

bool IsEntryGrid(const EditCommands::Target& target) {
    return target.kind == EditCommands::Target::kDayGrid ||
           target.kind == EditCommands::Target::kLedgerList;
}

} // namespace

EditCommands::EditCommands(TWTallvaneForm& form, const Actions& actions, const Pages& pages)
    : QObject(&form), form_(form), actions_(actions), pages_(pages) {
    const std::pair<QAction*, void (EditCommands::*)()> commands[] = {
        {actions_.undo, &EditCommands::ActionUndoExecute},
        {actions_.copy, &EditCommands::ActionCopyExecute},
        {actions_.paste, &EditCommands::ActionPasteExecute},
        {actions_.edit, &EditCommands::ActionEditExecute},
        {actions_.remove, &EditCommands::ActionRemoveExecute},
        {actions_.calcBalance, &EditCommands::ActionCalcBalanceExecute},
        {actions_.moveUp, &EditCommands::ActionMoveUpExecute},
        {actions_.moveDown, &EditCommands::ActionMoveDownExecute}};
    for (const auto& [action, command] : commands) {
        action->setProperty("built", true);
        connect(action, &QAction::triggered, this, command);
    }
    connect(qApp, &QApplication::focusChanged, this, [this] { UpdateEditActions(); });
    connect(form_.MainPage, &QTabWidget::currentChanged, this, [this] { UpdateEditActions(); });
    if (pages_.calendar != nullptr)
        connect(pages_.calendar, &CalendarPage::editActionsChanged, this,
                &EditCommands::UpdateEditActions);
    if (pages_.tables != nullptr)
        connect(pages_.tables->LedgerGrid(), &QAbstractItemView::doubleClicked, this, [this] {
            if (actions_.edit->isEnabled())
                ActionEditExecute();
        });
    UpdateEditActions();
}

EditCommands::~EditCommands() {
    if (book_ != nullptr)
        book_->RemoveListener(this);
}

void EditCommands::SetBook(dzCARGO* book) {
    if (book_ != nullptr && book_ != book)
        book_->RemoveListener(this);
    book_ = book;
    if (book_ != nullptr)
        book_->AddListener(this);
    UpdateEditActions();
}

void EditCommands::BookChanged(const BookChange&) {
    UpdateEditActions();
}

// ---------------------------------------------------------------- the target

EditCommands::Target EditCommands::CurrentTarget() const {
    Target target;
    if (book_ == nullptr)
        return target;
    Page* page = form_.CurrentPage();
    if (page != nullptr && page == pages_.entry) {
        DailyPage* daily = pages_.entry->Daily();
        if (page->ActiveGrid() == daily->DayGrid()) {
            target.kind = Target::kDayGrid;
            target.control = daily->DayGrid();
            target.row = std::max(0, daily->DayGrid()->Row());
            target.entry = daily->EntryOfRow(target.row);
        } else {
            Grid* lines = pages_.entry->Receipt()->LineGrid();
            target.kind = Target::kReceiptLines;
            target.control = lines;
            target.row = std::max(0, lines->Row());
            target.entry = book_->PendingReceiptLines().Get(target.row);
        }
    } else if (page != nullptr && page == pages_.tables) {
        if (pages_.tables->IsLedgerMode()) {
            QTableView* list = pages_.tables->LedgerGrid();
            target.kind = Target::kLedgerList;
            target.control = list;
            target.row = list->currentIndex().isValid() ? list->currentIndex().row() + 1 : 0;
            target.entry = pages_.tables->CurrentEntry();
        } else {
            target.kind = Target::kSummaryTables;
            target.control = page->ActiveGrid();
        }
    } else if (page != nullptr && page == pages_.calendar) {
        target.kind = Target::kCalendar;
        target.control = pages_.calendar->ActiveGrid();
        target.entry = pages_.calendar->SelectedPlan();
    }
    return target;
}

// Whether the grid has the keyboard: itself or one of its panes, also while
// a menu of the window is open.
bool EditCommands::HasFocus(const Target& target) const {
    if (target.control == nullptr)
        return false;
    QWidget* focused = target.control->window()->focusWidget();
    return focused != nullptr &&
           (focused == target.control || target.control->isAncestorOf(focused));
}

void EditCommands::WatchSelection() {
    const Target target = CurrentTarget();
    auto* view = qobject_cast<QAbstractItemView*>(target.control);
    QObject* selection = view != nullptr ? view->selectionModel() : nullptr;
    if (selection == watchedSelection_)
        return;
    disconnect(selectionConnection_);
    watchedSelection_ = selection;
    if (selection != nullptr)
        selectionConnection_ = connect(view->selectionModel(), &QItemSelectionModel::currentChanged,
                                       this, &EditCommands::UpdateEditActions);
}

// ---------------------------------------------------------------- enabling

void EditCommands::UpdateEditActions() {
    const Target target = CurrentTarget();
    WatchSelection();
    actions_.edit->setEnabled(book_ != nullptr);
    for (QAction* action : {actions_.copy, actions_.remove, actions_.moveUp, actions_.moveDown})
        action->setEnabled(false);
    actions_.calcBalance->setVisible(false);
    actions_.calcBalance->setEnabled(false);
    actions_.paste->setEnabled(book_ != nullptr && !book_->CopyBuffer().IsEmpty());
    actions_.undo->setEnabled(book_ != nullptr && !book_->UndoBuffer().IsEmpty());
    if (book_ == nullptr)
        return;

    if (IsEntryGrid(target) && target.entry != nullptr) {
        const bool searchList = target.kind == Target::kLedgerList &&
                                pages_.tables->CurrentMode() == TablesPage::kSearchMode;
        actions_.remove->setEnabled(!searchList);
        if (DateTimeCode(static_cast<PackedDate>(target.entry->sortKey)) != kBalanceSettingTime) {
            for (QAction* action : {actions_.moveUp, actions_.moveDown, actions_.copy})
                action->setEnabled(true);
        } else {
            actions_.calcBalance->setVisible(true);
            actions_.calcBalance->setEnabled(true);
            actions_.edit->setEnabled(false);
        }
    } else if (target.kind == Target::kCalendar && target.entry != nullptr) {
        actions_.copy->setEnabled(true);
        actions_.remove->setEnabled(true);
    } else if (target.kind == Target::kReceiptLines) {
        actions_.remove->setEnabled(true);
        actions_.undo->setEnabled(false);
        actions_.paste->setEnabled(false);
    }
    if (actions_.input != nullptr && target.kind != Target::kNone)
        actions_.input->setVisible(target.kind != Target::kDayGrid &&
                                   target.kind != Target::kReceiptLines);
}

// ---------------------------------------------------------------- the commands

void EditCommands::ActionEditExecute() {
    const Target target = CurrentTarget();
    switch (target.kind) {
    case Target::kDayGrid:
    case Target::kLedgerList:
        HideCalculator();
        if (ShowEditGoodsDialog(target.entry, TEditGoodsForm::kEntry) != nullptr)
            form_.UpdateWatchPanel();
        break;
    case Target::kReceiptLines:
        HideCalculator();
        if (target.entry != nullptr)
            ShowEditGoodsDialog(target.entry, TEditGoodsForm::kReceiptLine);
        break;
    case Target::kCalendar:
        // The plans dialog: the selected plan, or a new one when none is.
        emit pages_.calendar->planDialogRequested(target.entry);
        break;
    default:
        return;
    }
    UpdateEditActions();
    if (target.control != nullptr && target.control->isVisible())
        target.control->setFocus();
}

void EditCommands::ActionRemoveExecute() {
    const Target target = CurrentTarget();
    if (!HasFocus(target))
        return;
    if (target.kind == Target::kCalendar) {
        pages_.calendar->CalRemoveSpBtnClick();
        return;
    }
    RemoveEntry(target);
}

void EditCommands::RemoveEntry(const Target& target) {
    const bool entryGrid = IsEntryGrid(target);
    if (target.entry == nullptr || (!entryGrid && target.kind != Target::kReceiptLines))
        return;
    // The search results keep their entries (the list cannot lose one here).
    if (target.kind == Target::kLedgerList &&
        pages_.tables->CurrentMode() == TablesPage::kSearchMode)
        return;
    const std::u16string question =
        std::u16string(kRemoveQuestion) + book_->GetEntryItemName(ReadFullBody(target.entry));
    if (ShowMessageBox(question, u"Zemlark", kMessageAskYesNo) != 1)
        return;
    if (entryGrid) {
        book_->UserDeleteEntry(target.entry);
        form_.UpdateWatchPanel();
    } else {
        // A receipt line is not yet in the book: its removal is not undone.
        book_->PendingReceiptLines().Remove(target.row);
        book_->DeleteEntry(target.entry, false);
    }
    UpdateEditActions();
    if (target.control->isVisible())
        target.control->setFocus();
}

void EditCommands::ActionUndoExecute() {
    const Target target = CurrentTarget();
    if (!HasFocus(target) || !(IsEntryGrid(target) || target.kind == Target::kCalendar))
        return;
    book_->ApplyEditBuffer(nullptr, kUndoMode);
    UpdateEditActions();
}

void EditCommands::ActionCopyExecute() {
    const Target target = CurrentTarget();
    if (!HasFocus(target))
        return;
    if (target.entry != nullptr && (IsEntryGrid(target) || target.kind == Target::kCalendar))
        book_->StoreEditBuffer(target.entry, DataBuffer::kCopied);
    UpdateEditActions();
}

void EditCommands::ActionPasteExecute() {
    const Target target = CurrentTarget();
    if (!HasFocus(target))
        return;
    const std::int32_t buffered = book_->CopyBuffer().kind;
    if (target.kind == Target::kCalendar) {
        if (buffered > kLastEventKind || book_->CopyBuffer().IsEmpty())
            return;
        book_->ApplyEditBuffer(target.entry, kPasteMode);
    } else if (IsEntryGrid(target)) {
        if (buffered < kFirstLedgerKind)
            return;
        PasteEntry(target);
    }
    UpdateEditActions();
}

void EditCommands::PasteEntry(const Target& target) {
    M_TAG* onto = target.entry;
    // An entry from a statement keeps its memo in front of the pasted one.
    std::u16string importedMemo;
    if (const std::optional<DvData> body = ReadEntryBody(onto);
        body && body->entryFlags == DvData::kImported && body->memoId != 0)
        importedMemo = book_->GetString(body->memoId);
    if (!book_->ApplyEditBuffer(onto, kPasteMode))
        return;
    // Pasted into an account's ledger, the entry goes to the account shown.
    const std::int32_t shownAccount =
        target.kind == Target::kLedgerList ? pages_.tables->ShownAccountId() : 0;
    if (M_TAG* produced = book_->LastProducedRecord(); produced != nullptr && shownAccount != 0) {
        if (std::optional<DvData> body = ReadEntryBody(produced);
            body && body->accountId != shownAccount) {
            body->accountId = shownAccount;
            book_->ApplyEntryEdit(produced, *body, nullptr);
        }
    }
    if (!importedMemo.empty() && onto != nullptr) {
        const DvData now = ReadEntryBody(onto).value_or(DvData{});
        std::u16string memo = importedMemo;
        if (now.memoId != 0) {
            if (const std::u16string pasted = book_->GetString(now.memoId); !pasted.empty())
                memo += std::u16string(kEntryMemoJoint) + pasted;
        }
        book_->SetEntryMemo(onto, memo);
    }
}

void EditCommands::ActionCalcBalanceExecute() {
    const Target target = CurrentTarget();
    if (!IsEntryGrid(target) || target.entry == nullptr)
        return;
    if (book_->CalcBalanceAdjustment(target.entry) == nullptr) {
        // Nothing to adjust (the book has said why): offer to remove it.
        RemoveEntry(target);
        return;
    }
    UpdateEditActions();
}

void EditCommands::SelectDayEntry(M_TAG* entry) {
    DailyPage* daily = pages_.entry->Daily();
    Grid* grid = daily->DayGrid();
    for (int row = 1; row < grid->RowCount(); ++row) {
        if (daily->EntryOfRow(row) == entry) {
            grid->SetCurrentCell(std::max(0, grid->Col()), row);
            return;
        }
        if (daily->EntryOfRow(row) == nullptr)
            return;
    }
}

void EditCommands::ActionMoveUpExecute() {
    const Target target = CurrentTarget();
    if (target.kind != Target::kDayGrid || target.row < 2 || target.entry == nullptr)
        return;
    M_TAG* above = pages_.entry->Daily()->EntryOfRow(target.row - 1);
    if (above == nullptr || !book_->PlaceRecordBefore(target.entry, above))
        return;
    book_->PublishChanges();
    SelectDayEntry(target.entry);
    UpdateEditActions();
}

void EditCommands::ActionMoveDownExecute() {
    const Target target = CurrentTarget();
    if (target.kind != Target::kDayGrid || target.entry == nullptr)
        return;
    M_TAG* below = pages_.entry->Daily()->EntryOfRow(target.row + 1);
    if (below == nullptr || below->sortKey != target.entry->sortKey)
        return;
    book_->ResortRecordFrom(target.entry, below);
    book_->PublishChanges();
    SelectDayEntry(target.entry);
    UpdateEditActions();
}

} // namespace zl
