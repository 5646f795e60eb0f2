#pragma once

#include "ui/widgets/PageCommands.h"

#include <QDialog>

#include <array>
#include <vector>

class QLabel;
class QPushButton;

namespace zl {

class Grid;
class M_TAG;
class dzCARGO;

// The texts of one fixed charge's row in the list, column by column; the
// first (the row number) is left to the list.
std::array<QString, 11> FixedChargeRowTexts(dzCARGO& book, M_TAG& charge);

// The fixed charges of the book: created and edited through the entry
// editor, deleted, switched on and off and their automatic entry switched
// by a click on their check boxes. It works on the book directly.
class TSetFixedChargeForm : public QDialog, public PageCommands {
    Q_OBJECT
public:
    static constexpr int kActiveColumn = 1;
    static constexpr int kAutomaticColumn = 4;
    static constexpr int kNewTag = 0;
    static constexpr int kEditTag = 10;

    explicit TSetFixedChargeForm(dzCARGO& book, QWidget* parent = nullptr);

    // The charge a grid row shows; null for none.
    M_TAG* ChargeAt(int row) const;

    // --- handlers ---
    void FillGrid();
    void GridClick();
    void GridMouseDown(int col, int row);
    void Button1Click(int tag);
    void RemoveAccountSpBtnClick();
    void LblHelpClick();

    // --- the window's edit commands on the list ---
    EditCommandState EditState() const override;
    QWidget* CommandControl() const override;
    void EditCommand() override { Button1Click(kEditTag); }
    void RemoveCommand() override { RemoveAccountSpBtnClick(); }

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FitColumns();
    void PaintCell(QPainter& painter, const struct GridCell& cell) const;
    M_TAG* SelectedCharge() const;

    dzCARGO& book_;
    std::vector<M_TAG*> charges_;
    Grid* grid_;                // Grid
    QPushButton* newButton_;    // Button1
    QPushButton* editButton_;   // BtnEdit
    QPushButton* removeButton_; // BtnRemove
    QPushButton* closeButton_;  // BtnClose
    QLabel* helpLabel_;         // LblHelp
    QLabel* noteLabel_;         // LblNote
};

// The fixed charges of the open book, modal.
void ShowFixedChargesDialog(QWidget* owner);

} // namespace zl
