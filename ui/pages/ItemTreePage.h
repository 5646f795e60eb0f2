#pragma once

#include "store/records/BookChanges.h"
#include "ui/pages/Page.h"

class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolBar;
class QToolButton;

namespace zl {

class ItemTreeModel;
class ItemTreeView;
class TNode;

// The item-name tree page: the book's tree of item names over a model, the
// tool buttons that add, delete, move, re-level and hide items, dragging,
// the chosen item's name and lock, and which tree file the book uses.
// Leaving the page rebuilds the category list the other pages show; a change
// of the items from elsewhere while it is shown shows the tree again.
class ItemTreePage : public Page, private BookListener {
    Q_OBJECT
public:
    explicit ItemTreePage(QWidget* parent = nullptr);
    ~ItemTreePage() override;

    void SetBook(dzCARGO* book) override;
    void BookChanged(const BookChange& change) override;
    void BookGone() override;
    void Enter() override;
    void Leave() override;
    void ApplyAppearance(const ColorScheme& scheme, const QFont& font) override;

    // --- the window's commands ---
    EditCommandState EditState() const override;
    QWidget* CommandControl() const override;
    void RemoveCommand() override;
    void MoveUpCommand() override;
    void MoveDownCommand() override;

    ItemTreeModel& Model() const { return *model_; }
    TNode* SelectedNode() const;
    // Selects the node's row, opening its ancestors.
    void SelectNode(const TNode* node);

    // --- handlers ---
    void RefreshItemTreePage();
    void ShowNodeProperties();
    void PopAddTreeNodeClick();
    void PopAddChildTreeNodeClick();
    void ItemTreeViewDeleteClick();
    void UpTreeNodeClick();
    void DownTreeNodeClick();
    void LeftTreeNodeClick();
    void RightTreeNodeClick();
    void ItemVisibleSpBtnClick();
    void SpBtnSaveTreeFileClick();
    void ItemNameCngBtnClick();
    void CheckLockClick();
    void BtnSelectTreeFileClick();
    void BtnClearTreeFileClick();
    // The right button on an item: its data move to an item the user picks.
    void ReassignWithPicker(TNode* node, QPoint screenPos);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildToolBar();
    QGroupBox* BuildPropertyBox();
    QGroupBox* BuildFileBox();
    QGroupBox* BuildLegendBox();
    // The count of listed item names under the tree.
    void ShowNodeCount();
    void ShowTreeFile();
    void FocusNameEdit();
    // The category list and node numbers the other pages use, and the notice.
    void PublishTreeChanges();

    ItemTreeModel* model_;
    QToolBar* toolBar_;
    QToolButton* saveButton_;
    QToolButton* addButton_;
    QToolButton* addChildButton_;
    QToolButton* deleteButton_;
    QToolButton* upButton_;
    QToolButton* downButton_;
    QToolButton* outdentButton_;
    QToolButton* indentButton_;
    QToolButton* visibleButton_;
    QToolButton* helpButton_;
    QFrame* treePanel_;
    QLabel* waitPanel_;
    ItemTreeView* treeView_;
    QGroupBox* propertyBox_;
    QLineEdit* nodeNameEdit_;
    QCheckBox* systemCheck_;
    QPushButton* registerNameButton_;
    QCheckBox* privateCheck_;
    QRadioButton* userRadio_;
    QRadioButton* defaultRadio_;
    QCheckBox* lockCheck_;
    QGroupBox* fileBox_;
    QLabel* nodeCountLabel_;
    QLabel* treeNameLabel_;
    QPushButton* selectFileButton_;
    QPushButton* clearFileButton_;
    QLabel* userNamesLegend_;
    QLabel* usedChildLegend_;
    QLabel* usedNamesLegend_;
    bool showingProperties_ = false;
};

} // namespace zl
