#pragma once

#include "lib/PackedDate.h"
#include "ui/pages/Page.h"

#include <cstdint>

class QStackedWidget;
class QToolButton;

namespace zl {

class DailyPage;
class M_TAG;
class InputPanel;
class ReceiptPage;

// The entry page: the daily and the receipt sub-page over the input panel
// they share.
class EntryPage : public Page {
    Q_OBJECT
public:
    explicit EntryPage(QWidget* parent = nullptr);

    void SetBook(dzCARGO* book) override;
    int CaptionMode() const override;
    void Enter() override;
    void Leave() override;
    void CurrentDateChanged() override;
    void MonthViewChanged() override { ShowDailyInput(); }
    Grid* ActiveGrid() const override;
    void ApplyAppearance(const ColorScheme& scheme, const QFont& font) override;

    // The window's commands on the day grid or on the receipt's pending lines.
    EditCommandState EditState() const override;
    QWidget* CommandControl() const override;
    void UndoCommand() override;
    void CopyCommand() override;
    void PasteCommand() override;
    void EditCommand() override;
    TNode* HistoryItem() const override;
    void RemoveCommand() override;
    void CalcBalanceCommand() override;
    void MoveUpCommand() override;
    void MoveDownCommand() override;
    // The daily cash book of the current day.
    bool Prints() const override { return true; }
    std::optional<Report> PrintedReport() override;

    // The daily sub-page shown (the entry commands of the menus).
    void ShowDailyInput();
    bool DailyInputShown() const;
    // The receipt sub-page shown, as a click on its button does.
    void ShowReceiptInput();
    // The daily sub-page's caption (the accounting month and period).
    void SetDailyCaption(const QString& caption);
    // The daily sub-page (the window follows its watch panel notice).
    DailyPage* Daily() const { return dailyPage_; }
    ReceiptPage* Receipt() const { return receiptPage_; }
    // The input panel the two sub-pages share (the notice line is on it).
    InputPanel* Panel() const { return inputPanel_; }

signals:
    // The page asks the window to show another date.
    void dateRequested(PackedDate date);

private:
    // Alt+Left and Alt+Right step the daily sub-page's day as Left and Right
    // do in its day grid (Shift: a plain day), wherever the focus is on the
    // page: no field takes them. Alt+PageUp and Alt+PageDown are the plain
    // day too, for desktops that keep Shift+Alt and the arrows for themselves.
    void AddDayKeys();
    void StepDayByKey(bool backwards, bool plain);
    void InputPageControlChange();
    void ShowSubPage(QWidget* page);
    void ShowReceiptAccountShop(std::int32_t account, std::int32_t shop);
    // The selected row of the shown grid (1 the first entry; 0 none) and
    // its entry or pending receipt line.
    int SelectedRow() const;
    M_TAG* SelectedEntry() const;
    void SelectDayEntry(M_TAG* entry);
    void RemoveReceiptLine();

    QToolButton* dailyButton_;
    QToolButton* receiptButton_;
    QStackedWidget* subPages_;
    DailyPage* dailyPage_;
    ReceiptPage* receiptPage_;
    InputPanel* inputPanel_;
};

} // namespace zl
