#pragma once

#include "lib/PackedDate.h"
#include "store/book/LedgerRows.h"
#include "store/records/BookChanges.h"
#include "ui/pages/Page.h"
#include "ui/widgets/Hints.h"

#include <optional>

#include <QList>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QTableView;
class QToolBar;
class QToolButton;
class QVBoxLayout;

namespace zl {

class LedgerModel;
class ListTbl;
class M_TAG;
class SummaryGrid;
class TNode;

// The tables page: the summary tables, the ledger lists and the search.
// A ledger list shows the entries of the account, tag, shop or category
// chosen in the selection box for the shown fiscal year or accounting
// month, collected again whenever the book changes.
class TablesPage : public Page, public BookListener {
    Q_OBJECT
public:
    // The list modes (the mode buttons' tags).
    enum Mode : int {
        kAccountMode = 0,
        kDailyMode = 1,
        kSixMonthMode = 2,
        kTwelveMonthMode = 3,
        kSearchMode = 4,
        kTagMode = 5,
        kShopMode = 6,
        kCategoryMode = 7,
    };

    explicit TablesPage(QWidget* parent = nullptr);
    ~TablesPage() override;

    void SetBook(dzCARGO* book) override;
    void BookGone() override { SetBook(nullptr); }
    // The entry search's phrase history: loaded from the book once while
    // empty (`save` false), or written into it and emptied (`save` true).
    void StoreSearchWords(bool save);
    const std::vector<std::u16string>& SearchWords() const { return searchWords_; }
    // The search mode shown with the search field focused (the window's
    // search command).
    void ShowSearchMode();
    int CaptionMode() const override;
    // The yearly or the monthly span down, its use counted from here.
    void ShowSpan(bool month);
    // Whether the monthly span was used more often than the yearly one
    // since ShowSpan (a tie is the year's).
    bool SpanUsedMore() const;
    void Enter() override;
    void CurrentDateChanged() override;
    void ApplyAppearance(const ColorScheme& scheme, const QFont& font) override;
    void resizeEvent(QResizeEvent* event) override;
    void BookChanged(const BookChange& change) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    Grid* ActiveGrid() const override;

    // The window's commands on the entry of the ledger list shown; the
    // summary tables offer only the daily entry.
    EditCommandState EditState() const override;
    QWidget* CommandControl() const override;
    void UndoCommand() override;
    void CopyCommand() override;
    void PasteCommand() override;
    void EditCommand() override;
    TNode* HistoryItem() const override;
    void RemoveCommand() override;
    void CalcBalanceCommand() override;
    // The account cash book in the account mode; the other lists have no
    // report of their own yet.
    bool Prints() const override { return true; }
    std::optional<Report> PrintedReport() override;
    // The title of the print job of the list shown ("印刷中" where none prints).
    std::u16string PrintJobTitle() const;
    // The list export of an account's or a shop's ledger.
    bool Exports() const override;
    void ExportCommand(QWidget& window) override;

    int CurrentMode() const { return mode_; }
    PackedDate ViewPeriodDate() const { return viewPeriodDate_; }
    // The ledger list (shown in the ledger modes) and its current entry.
    bool IsLedgerMode() const;
    QTableView* LedgerGrid() const { return listGrid_; }
    M_TAG* CurrentEntry() const;
    // The account whose ledger is shown; 0 in the other modes.
    std::int32_t ShownAccountId() const;
    // The caption of the shown list (PnlListTitle) and the list itself.
    QString ListTitle() const;
    const LedgerModel& Ledger() const { return *ledgerModel_; }
    // The page's tool bar, where the main window adds its list actions.
    QToolBar* ToolBar() const { return toolBar_; }
    // Fills the ledger's pop-up menu with the window's commands, in order;
    // a null entry stands for a separator.
    void SetMenuActions(const QList<QAction*>& commands);

signals:
    // A day of the daily table was chosen: the book's current date is that
    // day and its daily entry page should be shown.
    void dailyEntryRequested();
    // A row of the summary tables was clicked that has no rows below it.
    void nodePointed(TNode* node);
    // An entry of the ledger list was double-clicked: the window's edit
    // command is asked for.
    void entryEditRequested();
    // 前期間 or 次期間 in the year view: the window moves the book's current
    // date a fiscal year back (-1) or on (1), caption and list alike.
    void yearStepRequested(int step);

private:
    void BuildToolBar();
    void BuildFindBar(QVBoxLayout* column);
    void RefreshViewPage();
    void ShowSummaryTable();
    void BtnLevelClick();
    void ShowRow(bool last);
    void DayChosen(PackedDate day);
    void BtnListClick(QToolButton* sender);
    void ShowViewMode();
    void FillMonthCombo();
    void FillShopGroupBox();
    void SizeBoxRows();
    int FillShopSelBox(std::int32_t key);
    void CmbShopGroupClick(int index);
    void ListGridMouseDown(const QPoint& at);
    std::optional<CellHint> ListGridHint(const QPoint& at);
    void FillListSelBox();
    void ShowSelectedList(M_TAG* select);
    void FillSelectedList(M_TAG* select);
    void FillSearchList(M_TAG* select);
    // The entry search: one search of the text as a new row of the box, the
    // search buttons (their Tag the mode), the phrase history under the field.
    void SearchEntries(std::u16string_view text, int mode);
    void BtnFindClick(QWidget* sender);
    void BtnFindClearClick();
    void EditFindRightButtonClick();
    void HistoryRowChosen();
    void HideHistory();
    void ShowListTotals(const ListTbl& list, M_TAG* select);
    bool CurrentChoice(LedgerChoice& choice);
    int ClosingDayFor(const LedgerChoice& choice);
    void ListGridFixedCellClick(int column);
    void LayOutListColumns();
    void BtnViewYearClick();
    void BtnViewMonthClick();
    void ComboViewMonthClick(int index);
    void StepMonth(int step);
    void SetPeriodFromCombo(int index);
    std::int32_t CurrentCategoryOfBox();

    QListWidget* selectionBox_;
    QComboBox* shopGroupBox_;
    QMenu* popupMenu_;
    QToolButton* dailyButton_;
    QToolButton* sixMonthsButton_;
    QToolButton* twelveMonthsButton_;
    QToolButton* ledgerButton_;
    QToolButton* findButton_;
    QToolButton* groupButton_;
    QToolButton* shopButton_;
    QToolButton* categoryButton_;
    QToolButton* yearButton_;
    QToolButton* monthButton_;
    QComboBox* monthCombo_;
    QToolButton* previousPeriodButton_;
    QToolButton* nextPeriodButton_;
    QLabel* listTitle_;
    QLabel* totalPanel_;
    QLineEdit* findEdit_;
    QPushButton* newFindButton_;
    QPushButton* addFindButton_;
    QPushButton* narrowFindButton_;
    QPushButton* clearFindButton_;
    QListWidget* historyList_;
    QLabel* findLink_;
    QToolBar* toolBar_;
    QToolButton* levelButton_;
    QToolButton* topButton_;
    QToolButton* bottomButton_;
    QWidget* listBar_;
    QWidget* findBar_;
    QLabel* tablePanel_;
    SummaryGrid* viewGrid_;
    QTableView* listGrid_;
    LedgerModel* ledgerModel_;

    // A list is being filled (the book may publish a change meanwhile, as
    // when it makes its scan marker); a change seen then is shown after it.
    bool filling_ = false;
    bool changedWhileFilling_ = false;
    int mode_ = -1;
    int boxMode_ = -1;
    PackedDate viewPeriodDate_ = 0;
    bool rowChosen_ = false;  // the list's current row is one the user chose
    bool placingRow_ = false; // the page is setting the list's current row
    int viewClosingDay_ = 0;
    // The category last clicked in the summary tables (its item id): the
    // category list opens on it.
    std::int32_t currentCategoryId_ = 0;
    // The account whose ledger was shown last (its record id).
    std::int32_t currentAccountId_ = 0;
    // The shop whose list was shown last (its record id).
    std::int32_t currentShopId_ = 0;
    // The list sort state of each mode: the column, negative for the reverse order.
    std::array<int, 8> sortStates_{};
    std::vector<std::u16string> searchWords_;
};

} // namespace zl
