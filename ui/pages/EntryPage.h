#pragma once

#include "lib/PackedDate.h"
#include "ui/pages/Page.h"

#include <cstdint>

class QStackedWidget;
class QToolButton;

namespace zl {

class DailyPage;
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
    Grid* ActiveGrid() const override;
    void ApplyAppearance(const ColorScheme& scheme, const QFont& font) override;

    // The daily sub-page shown (the entry commands of the menus).
    void ShowDailyInput();
    bool DailyInputShown() const;
    // The receipt sub-page shown, as a click on its button does.
    void ShowReceiptInput();
    // The daily sub-page's caption (the accounting month and period).
    void SetDailyCaption(const QString& caption);
    // The sub-pages, for the edit commands on their grids.
    DailyPage* Daily() const { return dailyPage_; }
    ReceiptPage* Receipt() const { return receiptPage_; }

signals:
    // The page asks the window to show another date.
    void dateRequested(PackedDate date);

private:
    void InputPageControlChange();
    void ShowSubPage(QWidget* page);
    void ShowReceiptAccountShop(std::int32_t account, std::int32_t shop);

    QToolButton* dailyButton_;
    QToolButton* receiptButton_;
    QStackedWidget* subPages_;
    DailyPage* dailyPage_;
    ReceiptPage* receiptPage_;
    InputPanel* inputPanel_;
};

} // namespace zl
