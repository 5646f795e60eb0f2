#pragma once

#include "store/book/ShoppingList.h"
#include "store/records/BookChanges.h"
#include "ui/pages/Page.h"

#include <vector>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QPainter;
class QPushButton;

namespace zl {

struct GridCell;

// The shopping list page: expense items proposed from the book's purchases
// (or browsed in the item list), each with a tick; the ticked ones make the
// list to send, with each item's bottom price and a short memo; the list
// goes out as a mail through the desktop's mail program.
class ShoppingPage : public Page, public BookListener {
    Q_OBJECT
public:
    static constexpr int kHelpTopic = 630;

    explicit ShoppingPage(QWidget* parent = nullptr);
    ~ShoppingPage() override;

    void SetBook(dzCARGO* book) override;
    void BookGone() override { SetBook(nullptr); }
    int CaptionMode() const override { return 1; }
    void Enter() override { RefreshShoppingPage(); }
    void Leave() override;
    void ApplyAppearance(const ColorScheme& scheme, const QFont& font) override;

    // Showing the page: titles, addresses, the list and the book's default
    // extraction.
    void RefreshShoppingPage();
    // Runs the extraction of the chosen condition.
    void ShoppingRadioGroupClick();
    // Fills the list to send from the list marks.
    void BuildMailList();
    // Sends the list through the desktop's mail program; when none answers,
    // the mail goes to the clipboard and the user is told.
    void BitBtn1Click();

    // The window's edit command opens the memo of the current list row.
    EditCommandState EditState() const override;
    QWidget* CommandControl() const override;
    void EditCommand() override;

protected:
    void BookChanged(const BookChange& change) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // --- controls ---
    QGroupBox* conditionGroup_; // ShoppingRadioGroup
    QButtonGroup* conditions_;
    QGroupBox* choiceBox_;               // SelectShopingBox
    QFrame* categoryPanel_;              // PnlBuyItem
    QComboBox* categoryCombo_;           // BuyItemsComboBox
    Grid* choiceGrid_;                   // SelectShopingGrid
    QPushButton* selectAllButton_;       // BuySelectAllBtn
    QPushButton* clearAllButton_;        // BuyAllClearBtn
    QPushButton* addToListButton_;       // AddListSpBtn
    QPushButton* newListButton_;         // SpBtnNewList
    Grid* listGrid_;                     // ShopingListGrid
    QPushButton* clearListButton_;       // SpeedButton11
    QPushButton* updateListButton_;      // SpeedButton14
    QComboBox* titleBox_;                // MailTitleBox
    QComboBox* addressBox_;              // MailAddressBox
    QPushButton* registerTitleButton_;   // RegistTitleBtn
    QPushButton* registerAddressButton_; // RegistMailBtn
    QCheckBox* withPricesCheck_;         // ShopBPriceCheck
    QCheckBox* addressInMailerCheck_;    // ShopAdress
    QPushButton* sendButton_;            // BitBtn1
    std::vector<QLabel*> labels_;

    void BuildChoicePanel(QWidget* panel);
    void BuildListPanel(QWidget* panel);
    void FillMailBox(QComboBox* box, std::int32_t kind, std::u16string_view emptyText);
    bool Browsing() const;
    void UseCandidateTexts(bool on);
    void StartShoppingItemBrowse();
    void BuyItemsComboBoxChange();
    void ShowCandidates();
    void LayOutChoiceGrid();
    void LayOutListGrid();
    TNode* ChoiceNode(int row) const;
    const ShoppingListRow* ListRow(int row) const;
    void SelectShopingGridClick(int col, int row);
    void ToggleFound(int row);
    void BuySelectAllBtnClick();
    void BuyAllClearBtnClick();
    void AddListSpBtnClick();
    void SpBtnNewListClick();
    void SpeedButton11Click();
    void SpeedButton14Click();
    void ShopingListGridClick(int col, int row);
    void EditMemo(int row);
    void CommitShoppingListEdit(int row, const QString& text);
    void RegistMailText(QComboBox* box, QPushButton* button, std::int32_t kind);
    void DrawChoiceCell(QPainter& painter, const GridCell& cell);
    void DrawListCell(QPainter& painter, const GridCell& cell);
    void DrawTick(QPainter& painter, const GridCell& cell, bool ticked);

    std::vector<ShoppingCandidate> candidates_;
    std::vector<ShoppingListRow> listRows_;
    TNode* browsedCategory_ = nullptr;
    bool changingBook_ = false; // the page's own edits: the list is refilled by the page
};

} // namespace zl
