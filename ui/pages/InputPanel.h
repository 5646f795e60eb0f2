#pragma once

#include "ui/widgets/ColorSchemes.h"

#include <QFrame>

class QFont;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QToolButton;

namespace zl {

class dzCARGO;

// The entry page's input panel: item name, account, shop, amount, quantity,
// memo and the input button.
class InputPanel : public QFrame {
    Q_OBJECT
public:
    // The pop-ups (quick search, memo history) float over `popupHost`.
    InputPanel(QWidget* popupHost, QWidget* parent = nullptr);

    void SetBook(dzCARGO* book) { book_ = book; }
    // The input button adds to the day (daily page) or to the receipt.
    void SetDailyMode(bool daily);
    void HidePopups();
    void ApplyAppearance(const ColorScheme& scheme, const QFont& font);

private:
    dzCARGO* book_ = nullptr;
    QFrame* fields_;
    QLineEdit* goodsEdit_;
    QPushButton* selectGoodsButton_;
    QPushButton* searchButton_;
    QLineEdit* moneyEdit_;
    QPushButton* moneyButton_;
    QLineEdit* valueEdit_;
    QPushButton* valueButton_;
    QToolButton* calcButton_;
    QLineEdit* memoEdit_;
    QPushButton* memoButton_;
    QPushButton* accountButton_;
    QPushButton* shopButton_;
    QPushButton* tagButton_;
    QPushButton* inputButton_;
    QLabel* noticeLabel_;
    QListWidget* memoHistory_;
    QFrame* goodsListPanel_;
};

} // namespace zl
