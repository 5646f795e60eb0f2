#pragma once

#include "ui/pages/Page.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QToolButton;

namespace zl {

// The tables page: the summary tables, the account ledgers and the search.
// Its controls are shown disabled until the tables are built.
class TablesPage : public Page {
    Q_OBJECT
public:
    explicit TablesPage(QWidget* parent = nullptr);

    int CaptionMode() const override;
    void ApplyAppearance(const ColorScheme& scheme, const QFont& font) override;

private:
    QListWidget* selectionBox_;
    QToolButton* dailyButton_;
    QToolButton* sixMonthsButton_;
    QToolButton* twelveMonthsButton_;
    QToolButton* ledgerButton_;
    QToolButton* findButton_;
    QToolButton* groupButton_;
    QToolButton* yearButton_;
    QToolButton* monthButton_;
    QLabel* listTitle_;
    QLineEdit* findEdit_;
    QPushButton* newFindButton_;
    QLabel* findLink_;
    Grid* viewGrid_;
    Grid* listGrid_;
};

} // namespace zl
