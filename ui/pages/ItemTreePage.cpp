/*
 * Edits a book's item-name tree: a tree view over ItemTreeModel, a toolbar of edit buttons, a
 * property box for the selected item, a box for choosing the tree file, and a legend. ItemTreeView
 * turns presses, drags and drops into model calls, and the page routes each button to one model
 * edit. The properties and command states are refreshed on the view's currentChanged and on the
 * model's nodeMoved. The page listens to its book: SetBook moves the listener and clears the
 * model, Enter fills it, and Leave clears it and publishes the tree. BookChanged skips the notices
 * the model's own edits cause and otherwise refills, keeping the selection by id.
 */
#include "ui/pages/ItemTreePage.h"

#include "lib/AppUtils.h"
#include "lib/Tree.h"
#include "platform/Folders.h"
#include "platform/gui/Desktop.h"
#include "store/book/dzCargo.h"
#include "ui/dialogs/FileDialogs.h"
#include "ui/dialogs/ItemPicker.h"
#include "ui/pages/ItemTreeModel.h"
#include "ui/widgets/Controls.h"
#include "ui/widgets/FormHelpers.h"
#include "ui/widgets/Hints.h"
#include "ui/widgets/ImageCollection.h"
#include "ui/widgets/Styling.h"

#include <QApplication>
#include <QCheckBox>
#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <functional>
#include <memory>

namespace zl {
namespace {

// Title of every message box on this page.
constexpr char16_t kCaption[] = u"Zemlark";
// Used both as the help button's tag and as the topic ShowContextHelp opens.
constexpr int kHelpTopic = 750;
// Names may be as long as what keeps them: a private item's record holds 20
// units, the tree file 127.
constexpr int kPrivateNameUnits = 20;
constexpr int kTreeNameUnits = kTreeMaxTextUnits;
// Prefix of the duplicate-name message; ItemNameCngBtnClick appends the found item's place.
constexpr char16_t kDuplicateName[] =
    u"修正しようとしている品名はすでに登録されています。\n\n登録先：";
// Appended to the file label when the held tree file is read-only; the save button is disabled
// then too.
constexpr char16_t kReadOnlyNote[] = u"\n\n　※書込禁止(他のユーザーが使用中のため更新できません)";
constexpr char16_t kFileCleared[] =
    u"品名ファイル指定を解除しました。\n\nファイル指定解除は次回から有効になります。";

// A protected item ticks the system box, leaves EditState at its default, and gets no
// duplicate-name message.
bool IsProtectedNode(const TNode& node) {
    return (node.flagsA & NodeFlagA::kProtected) != 0;
}

} // namespace

// The tree view of the page: a press picks the item and the drag mode, the
// state icon toggles hiding, a drop goes to the model's drop entry point.
class ItemTreeView : public QTreeView {
public:
    // The icon size is 40 wide so that each row's state icon and picture sit side by side; PartAt
    // splits that area in halves. The drop indicator is off because the model draws the drop
    // target through SetDropTarget.
    ItemTreeView(ItemTreePage& page, QWidget* parent) : QTreeView(parent), page_(page) {
        setHeaderHidden(true);
        setIndentation(20);
        setIconSize(QSize(40, 20));
        setEditTriggers(NoEditTriggers);
        setSelectionMode(SingleSelection);
        setDragEnabled(true);
        setAcceptDrops(true);
        setDropIndicatorShown(false);
        setDragDropMode(DragDrop);
        setAutoScroll(true);
        setAutoScrollMargin(14);
        // a drag resting over a closed item opens it
        setAutoExpandDelay(1000);
    }

    // Where on its row the point lies: its state icon, its picture, or elsewhere.
    enum class Part { None, StateIcon, Icon, Text };
    // Lays out a style option the way the view paints the row and asks the style for the
    // decoration rect. The left half, from 2 px before it, is the state icon; the right half, up
    // to 2 px past it, is the picture. Example: a decoration at x 30..69 gives None below 28,
    // StateIcon for 28..49, Icon for 50..70 and Text from 71.
    Part PartAt(QPoint pos) const {
        const QModelIndex at = indexAt(pos);
        if (!at.isValid())
            return Part::None;
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        option.rect = visualRect(at);
        // Both the decoration and the text features are set so the style places the decoration as
        // it does when painting.
        option.features |= QStyleOptionViewItem::HasDecoration;
        option.decorationSize = iconSize();
        option.text = at.data().toString();
        option.features |= QStyleOptionViewItem::HasDisplay;
        const QRect icons =
            style()->subElementRect(QStyle::SE_ItemViewItemDecoration, &option, this);
        if (pos.x() < icons.left() + icons.width() / 2)
            return pos.x() >= icons.left() - 2 ? Part::StateIcon : Part::None;
        return pos.x() < icons.right() + 2 ? Part::Icon : Part::Text;
    }

    // The drop a pointer at the position asks for, by the modes of the press.
    ItemDrop DropAt(QPoint pos) const {
        // A Shift press decides the drop whatever the pointer is over.
        if (reassignMode_)
            return ItemDrop::Reassign;
        const Part part = PartAt(pos);
        // Ctrl at the press or a pointer over either icon drops under the row; over the text it
        // drops after.
        return underMode_ || part == Part::StateIcon || part == Part::Icon ? ItemDrop::Under
                                                                           : ItemDrop::After;
    }

    // The model's drop arguments for a drop at the position.
    struct DropArguments {
        Qt::DropAction action = Qt::MoveAction;
        int row = -1;
        QModelIndex parent;
    };
    // Maps the drop to dropMimeData's convention. Reassign and Under both aim at the row itself
    // with row -1 and differ only by action. After aims at the next row of the same parent, so a
    // target at row 2 of P gives row 3 under P.
    DropArguments ArgumentsAt(QPoint pos) const {
        const QModelIndex target = indexAt(pos);
        switch (DropAt(pos)) {
        case ItemDrop::Reassign:
            return {Qt::LinkAction, -1, target};
        case ItemDrop::Under:
            return {Qt::MoveAction, -1, target};
        case ItemDrop::After:
            break;
        }
        return {Qt::MoveAction, target.row() + 1, target.parent()};
    }

protected:
    void mousePressEvent(QMouseEvent* event) override {
        const QPoint pos = event->position().toPoint();
        const QModelIndex at = indexAt(pos);
        // A press on the open/close mark only opens or closes the item.
        if (!at.isValid() || pos.x() < visualRect(at).left()) {
            QTreeView::mousePressEvent(event);
            return;
        }
        // The pressed row becomes current first, so the picker and the state toggle below act on
        // it.
        setCurrentIndex(at);
        if (event->button() == Qt::RightButton) {
            // Right presses open the reassign picker for items at depth 3 or more. Every right
            // press returns without the base press, so no drag starts from it.
            if (TNode* node = page_.Model().NodeAt(at); node != nullptr && node->depth >= 3)
                page_.ReassignWithPicker(node, event->globalPosition().toPoint());
            return;
        }
        if (event->button() == Qt::LeftButton) {
            // The modes are reset on each left press so that a modifier from an earlier drag does
            // not carry over.
            underMode_ = false;
            reassignMode_ = false;
            // A click on the state icon toggles hiding and skips the base press, so it starts no
            // drag.
            if (PartAt(pos) == Part::StateIcon) {
                page_.ItemVisibleSpBtnClick();
                return;
            }
            // Ctrl is tested first, so Ctrl+Shift means an under-drop.
            if (event->modifiers() & Qt::ControlModifier)
                underMode_ = true;
            else if (event->modifiers() & Qt::ShiftModifier)
                reassignMode_ = true;
        }
        QTreeView::mousePressEvent(event);
    }

    // Drags only the current row, with its decoration as the drag picture; the default action
    // follows the Shift mode. When exec returns the drag is over either way, so the drop highlight
    // is cleared.
    void startDrag(Qt::DropActions /*supported*/) override {
        const QModelIndex current = currentIndex();
        if (!current.isValid())
            return;
        auto* drag = new QDrag(this);
        drag->setMimeData(model()->mimeData({current}));
        drag->setPixmap(current.data(Qt::DecorationRole).value<QPixmap>());
        // The tree moves through the model's drop; nothing is removed here.
        drag->exec(Qt::MoveAction | Qt::LinkAction,
                   reassignMode_ ? Qt::LinkAction : Qt::MoveAction);
        page_.Model().SetDropTarget(nullptr);
    }

    void dragMoveEvent(QDragMoveEvent* event) override {
        // The base call only gives scrolling and auto-opening; its accept or ignore is overridden
        // below.
        QTreeView::dragMoveEvent(event); // scrolling and opening
        const QPoint pos = event->position().toPoint();
        const DropArguments drop = ArgumentsAt(pos);
        // Only drags from this same view over a row that the model accepts are taken, and only
        // such a row is drawn as the drop target.
        const bool accepted =
            event->source() == this && indexAt(pos).isValid() &&
            model()->canDropMimeData(event->mimeData(), drop.action, drop.row, 0, drop.parent);
        page_.Model().SetDropTarget(accepted ? page_.Model().NodeAt(indexAt(pos)) : nullptr);
        if (accepted) {
            event->setDropAction(drop.action);
            event->accept();
        } else {
            event->ignore();
        }
    }

    // A drag leaving the view leaves no item highlighted.
    void dragLeaveEvent(QDragLeaveEvent* event) override {
        page_.Model().SetDropTarget(nullptr);
        QTreeView::dragLeaveEvent(event);
    }

    // Replaces the base drop entirely: the highlight is cleared, foreign drags and drops off any
    // row are ignored, and the model gets the same arguments dragMoveEvent checked.
    void dropEvent(QDropEvent* event) override {
        page_.Model().SetDropTarget(nullptr);
        const QPoint pos = event->position().toPoint();
        if (event->source() != this || !indexAt(pos).isValid()) {
            event->ignore();
            return;
        }
        const DropArguments drop = ArgumentsAt(pos);
        model()->dropMimeData(event->mimeData(), drop.action, drop.row, 0, drop.parent);
        // Ctrl mode ends with the drop; Shift mode lasts until the next left press.
        underMode_ = false;
        event->setDropAction(Qt::CopyAction);
        event->accept();
    }

private:
    ItemTreePage& page_;
    // Set by a Ctrl press, cleared on every left press and after a drop.
    bool underMode_ = false;
    // Set by a Shift press, cleared on every left press.
    bool reassignMode_ = false;
};

// ---------------------------------------------------------------- building

ItemTreePage::ItemTreePage(QWidget* parent) : Page(parent), model_(new ItemTreeModel(this)) {
    setObjectName(QStringLiteral("TabSheetItem"));
    auto* row = new QHBoxLayout(this);
    treePanel_ = MakePanel(this, "tvPanel");
    auto* left = new QVBoxLayout(treePanel_);
    BuildToolBar();
    left->addWidget(toolBar_);
    // Shown only while RefreshItemTreePage fills the model.
    waitPanel_ =
        Named(new QLabel(QText(u"しばらくお待ちください...."), treePanel_), "WaitMessagePanel");
    waitPanel_->setAlignment(Qt::AlignCenter);
    waitPanel_->hide();
    left->addWidget(waitPanel_);
    // The view gets the page so it can reach the model and the page's handlers.
    treeView_ = Named(new ItemTreeView(*this, treePanel_), "ItemTreeView");
    treeView_->setModel(model_);
    left->addWidget(treeView_, 1);
    row->addWidget(treePanel_, 3);
    auto* right = new QVBoxLayout;
    right->addWidget(BuildPropertyBox());
    right->addWidget(BuildFileBox());
    right->addWidget(BuildLegendBox());
    right->addStretch();
    auto* side = new QWidget(this);
    side->setLayout(right);
    side->setMaximumWidth(380);
    row->addWidget(side, 2);

    // The properties and command states follow the current row.
    connect(treeView_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
        ShowNodeProperties();
        emit commandsChanged();
    });
    connect(treeView_, &QTreeView::collapsed, this, [this] { ShowNodeProperties(); });
    // SelectNode raises currentChanged only when the node is not already current, so the refresh
    // is called here as well.
    connect(model_, &ItemTreeModel::nodeMoved, this, [this](TNode* node) {
        SelectNode(node);
        ShowNodeProperties();
        emit commandsChanged();
    });
}

ItemTreePage::~ItemTreePage() {
    // Detaches the page from its book's listeners before it is destroyed.
    SetBook(nullptr);
}

void ItemTreePage::BuildToolBar() {
    toolBar_ = Named(new QToolBar(this), "ItemToolBar");
    const ImageList& icons = TImageForm::Instance().List(ImageListId::MainImgListMain16);
    // Each button is icon-only with a hint, and its click calls one page handler with no
    // arguments.
    auto add = [&](QToolButton*& button, const char* name, std::u16string_view text,
                   std::u16string_view hint, int icon, void (ItemTreePage::*handler)()) {
        button = MakeNavButton(toolBar_, name, text);
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
        button->setIcon(icons.Icon(icon));
        SetHint(button, hint);
        toolBar_->addWidget(button);
        connect(button, &QToolButton::clicked, this, handler);
    };
    add(saveButton_, "SpBtnSaveTreeFile", u"保存", u"品名ファイルを保存", 14,
        &ItemTreePage::SpBtnSaveTreeFileClick);
    toolBar_->addSeparator();
    add(addButton_, "ToolButton31", u"追加",
        u"品名を新規作成|選択している品名の次に新たな品名を作成します。作成する品名は選択品名と"
        u"同一グループになります。",
        38, &ItemTreePage::PopAddTreeNodeClick);
    add(addChildButton_, "ToolButton32", u"子を追加",
        u"子ノードに品名を新規作成|選択している品名の子ノードとして、新たな品名を作成します。", 39,
        &ItemTreePage::PopAddChildTreeNodeClick);
    add(deleteButton_, "ToolButton33", u"削除",
        u"品名を削除|ユーザー登録品名を削除します。削除する際に問い合わせ確認を行いませんので注"
        u"意してください。",
        44, &ItemTreePage::ItemTreeViewDeleteClick);
    toolBar_->addSeparator();
    add(upButton_, "ToolButton35", u"", u"順番を上げる", 40, &ItemTreePage::UpTreeNodeClick);
    add(downButton_, "ToolButton36", u"", u"順番を下げる", 41, &ItemTreePage::DownTreeNodeClick);
    add(outdentButton_, "ToolButton37", u"", u"一つ上の階層に移動", 42,
        &ItemTreePage::LeftTreeNodeClick);
    add(indentButton_, "ToolButton38", u"", u"一つ下の階層に移動", 43,
        &ItemTreePage::RightTreeNodeClick);
    add(visibleButton_, "ToolButton39", u"表示・非表示",
        u"表示・非表示切替|品名の表示・非表示を切り替えます。記帳データのある品名や予約されてい"
        u"る品名は非表示にできません。",
        46, &ItemTreePage::ItemVisibleSpBtnClick);
    toolBar_->addSeparator();
    // Built by hand because its click takes the topic and the button, and the button carries the
    // topic as its tag.
    helpButton_ = MakeNavButton(toolBar_, "ToolButton41", u"ヘルプ");
    helpButton_->setIcon(icons.Icon(47));
    helpButton_->setToolButtonStyle(Qt::ToolButtonIconOnly);
    SetHint(helpButton_, u"オンラインヘルプを表示します。");
    SetTagOf(helpButton_, kHelpTopic);
    toolBar_->addWidget(helpButton_);
    connect(helpButton_, &QToolButton::clicked, this,
            [this] { ShowContextHelp(kHelpTopic, helpButton_); });
}

QGroupBox* ItemTreePage::BuildPropertyBox() {
    propertyBox_ = Named(new QGroupBox(QText(u" 選択品名のプロパティ "), this), "ItemPropertyBox");
    auto* box = new QVBoxLayout(propertyBox_);
    box->addWidget(new QLabel(QText(u"品名"), propertyBox_));
    auto* nameRow = new QHBoxLayout;
    nodeNameEdit_ = Named(new QLineEdit(propertyBox_), "EditNodeName");
    // The limit changes per item in ShowNodeProperties.
    nodeNameEdit_->setMaxLength(kTreeNameUnits);
    nodeNameEdit_->setEnabled(false);
    nameRow->addWidget(nodeNameEdit_, 1);
    // Enabled only once the user edits the name; showing an item or renaming it disables it again.
    registerNameButton_ = MakeButton(propertyBox_, "ItemNameCngBtn", u"品名登録");
    nameRow->addWidget(registerNameButton_);
    box->addLayout(nameRow);
    box->addWidget(new QLabel(QText(u"半角40文字(漢字等で20文字)以内"), propertyBox_));
    systemCheck_ = Named(new QCheckBox(QText(u"システム予約"), propertyBox_), "ItemSysCheck");
    systemCheck_->setToolTip(QText(u"ユーザー変更不可"));
    privateCheck_ =
        Named(new QCheckBox(QText(u"プライベート品名"), propertyBox_), "PrivateCheckBox");
    // Only shows the private bit; ShowNodeProperties keeps it disabled.
    privateCheck_->setEnabled(false);
    userRadio_ = Named(new QRadioButton(QText(u"ユーザー登録品名"), propertyBox_), "ItemUserRadio");
    defaultRadio_ =
        Named(new QRadioButton(QText(u"デフォルト登録品名"), propertyBox_), "ItemDefRadio");
    lockCheck_ = Named(new QCheckBox(QText(u"この品名をロック"), propertyBox_), "CheckLock");
    for (QWidget* control : std::initializer_list<QWidget*>{systemCheck_, privateCheck_, userRadio_,
                                                            defaultRadio_, lockCheck_})
        box->addWidget(control);

    connect(nodeNameEdit_, &QLineEdit::textEdited, this,
            [this] { registerNameButton_->setEnabled(true); });
    // Enter in the name edit registers the name just like the button.
    connect(nodeNameEdit_, &QLineEdit::returnPressed, this, [this] { ItemNameCngBtnClick(); });
    connect(registerNameButton_, &QPushButton::clicked, this, [this] { ItemNameCngBtnClick(); });
    // Only user clicks reach this; CheckLockClick also ignores them while the properties are being
    // shown.
    connect(lockCheck_, &QCheckBox::clicked, this, [this] { CheckLockClick(); });
    // These only show the item's bits: a click puts them back.
    for (QAbstractButton* shown :
         std::initializer_list<QAbstractButton*>{systemCheck_, userRadio_, defaultRadio_})
        connect(shown, &QAbstractButton::clicked, this, [this] { ShowNodeProperties(); });
    // The filter handles Esc and the input method; see eventFilter.
    nodeNameEdit_->installEventFilter(this);
    return propertyBox_;
}

QGroupBox* ItemTreePage::BuildFileBox() {
    fileBox_ = Named(new QGroupBox(QText(u" 品名ファイルの設定 "), this), "GroupBox5");
    auto* box = new QVBoxLayout(fileBox_);
    nodeCountLabel_ = Named(new QLabel(QText(u"登録品名数："), fileBox_), "NodeVolLabel");
    treeNameLabel_ = Named(new QLabel(fileBox_), "TreeNameLabel");
    treeNameLabel_->setWordWrap(true);
    treeNameLabel_->setToolTip(
        QText(u"今開いている家計簿ファイルで使用している品名ファイルを表示しています。"));
    selectFileButton_ = MakeButton(fileBox_, "BtnSelectTreeFile", u"品名ファイルを指定", true);
    selectFileButton_->setToolTip(QText(
        u"品名ファイルを指定すると、今開いている家計簿ファイルでは常にその品名ファイルを使用す"
        u"るようになります。"));
    clearFileButton_ = MakeButton(fileBox_, "BtnClearTreeFile", u"ファイル指定を解除");
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(selectFileButton_);
    buttons->addWidget(clearFileButton_);
    box->addWidget(nodeCountLabel_);
    box->addWidget(treeNameLabel_);
    box->addLayout(buttons);
    connect(selectFileButton_, &QPushButton::clicked, this, [this] { BtnSelectTreeFileClick(); });
    connect(clearFileButton_, &QPushButton::clicked, this, [this] { BtnClearTreeFileClick(); });
    return fileBox_;
}

QGroupBox* ItemTreePage::BuildLegendBox() {
    auto* legend = Named(new QGroupBox(QText(u" 表示の説明 "), this), "GroupBoxLegend");
    auto* box = new QVBoxLayout(legend);
    const ImageList& states = TImageForm::Instance().List(ImageListId::MainImgListCtrl);
    auto* icons = new QHBoxLayout;
    // Image 8, 7 and 9 are HiddenStateIcon's shown, hidden and hidden-by-ancestor icons.
    for (const auto& [image, text] :
         {std::pair{8, u"表示"}, std::pair{7, u"非表示"}, std::pair{9, u"親ノードが非表示"}}) {
        auto* picture = new QLabel(legend);
        picture->setPixmap(states.Pixmap(image));
        icons->addWidget(picture);
        icons->addWidget(new QLabel(QText(text), legend));
    }
    icons->addStretch();
    box->addLayout(icons);
    usedNamesLegend_ = Named(new QLabel(QText(u"赤色：使用中の品名"), legend), "Label12");
    usedChildLegend_ = Named(
        new QLabel(QText(u"緑色：子ノードが使用中または予約されている品名"), legend), "Label15");
    userNamesLegend_ = Named(new QLabel(QText(u"青色：ユーザー登録品名"), legend), "Label6");
    for (QLabel* label : {usedNamesLegend_, usedChildLegend_, userNamesLegend_}) {
        label->setWordWrap(true); // a larger font takes more lines, never a cut
        box->addWidget(label);
    }
    return legend;
}

// The panel takes scheme color 10, and the register button keeps 2 px taller than the name edit.
// The legend colors are fixed whatever the scheme; only the font follows it.
void ItemTreePage::ApplyAppearance(const ColorScheme& c, const QFont& f) {
    SetBackground(treePanel_, c[10]);
    registerNameButton_->setFixedHeight(nodeNameEdit_->sizeHint().height() + 2);
    const std::pair<QLabel*, TColor> legends[] = {
        {usedNamesLegend_, 0xFF00FF}, {usedChildLegend_, 0x008000}, {userNamesLegend_, 0xFF0000}};
    for (const auto& [label, color] : legends) {
        label->setFont(f);
        SetTextColor(label, color);
    }
}

// ---------------------------------------------------------------- the book

void ItemTreePage::SetBook(dzCARGO* book) {
    // The listener must leave the old book before Page::SetBook replaces Book(). The model is only
    // cleared here; Enter fills it.
    if (Book() != nullptr)
        Book()->RemoveListener(this);
    Page::SetBook(book);
    if (book != nullptr)
        book->AddListener(this);
    model_->Clear();
    ShowNodeProperties();
}

void ItemTreePage::BookChanged(const BookChange& change) {
    // An empty model means the page is not showing the tree, and Enter reads it again anyway.
    if (model_->rowCount() == 0)
        return;
    // The page's own edit: the tree shows it already, the count follows it.
    if (model_->Editing()) {
        ShowNodeCount();
        return;
    }
    // The model's nodes may be gone when the items changed from elsewhere.
    if (!change.everything && !change.itemsChanged)
        return;
    // A refill rebuilds the nodes, so the selection is kept by id and looked up again; id 0
    // reselects nothing, and neither does an id that is gone.
    const TNode* selected = SelectedNode();
    const std::int32_t id = selected != nullptr ? selected->id : 0;
    RefreshItemTreePage();
    if (const TNode* again = id != 0 ? Book()->ItemTree().FindById(id) : nullptr)
        SelectNode(again);
}

// The model drops its nodes before the page forgets the book.
void ItemTreePage::BookGone() {
    model_->Clear();
    Page::SetBook(nullptr);
}

void ItemTreePage::Enter() {
    RefreshItemTreePage();
}

// Clearing first, then publishing, so the model holds no nodes while the tree is renumbered.
void ItemTreePage::Leave() {
    model_->Clear();
    PublishTreeChanges();
}

// Within one change scope, rebuilds the category array and renumbers the tree on every leave. The
// book hears itemsChanged only when the model reports an edit since the last call, and TakeEdited
// resets that.
void ItemTreePage::PublishTreeChanges() {
    dzCARGO* book = Book();
    if (book == nullptr)
        return;
    const dzCARGO::ChangeScope scope(*book);
    book->ItemNames().BuildCategoryArray();
    book->ItemTree().NumberNodes();
    if (model_->TakeEdited())
        book->PendingChange().itemsChanged = true;
}

void ItemTreePage::RefreshItemTreePage() {
    dzCARGO* book = Book();
    // With no book or an empty tree the model keeps what it had.
    if (book == nullptr || book->ItemTree().FirstTopNode() == nullptr)
        return;
    nodeNameEdit_->clear();
    waitPanel_->show();
    clearFileButton_->setEnabled(book->GetItemFilePath().has_value());
    model_->SetBook(book);
    waitPanel_->hide();
    // Opens and selects the top node; when its first child has a child of its own, that grandchild
    // is opened and selected instead.
    const QModelIndex top = model_->index(0, 0);
    treeView_->expand(top);
    treeView_->setCurrentIndex(top);
    if (const QModelIndex first = model_->index(0, 0, top); first.isValid()) {
        if (const QModelIndex below = model_->index(0, 0, first); below.isValid()) {
            treeView_->expand(below);
            treeView_->setCurrentIndex(below);
        }
    }
    ShowNodeCount();
    ShowTreeFile();
    ShowNodeProperties();
}

void ItemTreePage::ShowNodeCount() {
    // Also called during the model's own edits through BookChanged, so the count follows every add
    // and delete.
    nodeCountLabel_->setText(QText(u"登録品名数：") + QString::number(model_->ListedCount() - 5));
}

// Needs a book; only RefreshItemTreePage calls it, after its check.
void ItemTreePage::ShowTreeFile() {
    Tree& tree = Book()->ItemTree();
    const QString path = QText(tree.Path().View());
    // The path is cut in the middle to the label width less 24 px, but at least 80 px: a 200 px
    // label gives 176, a 90 px one 80.
    const int width = std::max(treeNameLabel_->width() - 24, 80);
    QString text = QText(u"\n 品名ファイル名:\n　") +
                   treeNameLabel_->fontMetrics().elidedText(path, Qt::ElideMiddle, width);
    const bool readOnly = tree.HeldFileReadOnly();
    if (readOnly)
        text += QText(kReadOnlyNote);
    treeNameLabel_->setText(text);
    saveButton_->setEnabled(!readOnly);
}

// ---------------------------------------------------------------- selection

TNode* ItemTreePage::SelectedNode() const {
    return model_->NodeAt(treeView_->currentIndex());
}

// A node with no index in the model is ignored. Its ancestors are opened first so that the row is
// visible to scroll to.
void ItemTreePage::SelectNode(const TNode* node) {
    const QModelIndex at = model_->IndexOf(node);
    if (!at.isValid())
        return;
    for (QModelIndex up = at.parent(); up.isValid(); up = up.parent())
        treeView_->expand(up);
    treeView_->setCurrentIndex(at);
    treeView_->scrollTo(at);
}

void ItemTreePage::ShowNodeProperties() {
    const TNode* node = SelectedNode();
    // Raised around the updates so that CheckLockClick does nothing meanwhile; both returns lower
    // it again.
    showingProperties_ = true;
    if (node == nullptr) {
        nodeNameEdit_->clear();
        nodeNameEdit_->setEnabled(false);
        registerNameButton_->setEnabled(false);
        for (QCheckBox* check : {systemCheck_, privateCheck_, lockCheck_})
            check->setChecked(false);
        lockCheck_->setEnabled(false);
        showingProperties_ = false;
        return;
    }
    // A private item's record limits its name to fewer units than the tree file does.
    nodeNameEdit_->setMaxLength(node->IsPrivate() ? kPrivateNameUnits : kTreeNameUnits);
    nodeNameEdit_->setText(QText(node->Text().View()));
    registerNameButton_->setEnabled(false);
    systemCheck_->setChecked(IsProtectedNode(*node));
    const bool user = IsUserItem(*node);
    (user ? userRadio_ : defaultRadio_)->setChecked(true);
    nodeNameEdit_->setEnabled(user);
    privateCheck_->setChecked(node->IsPrivate());
    lockCheck_->setChecked(node->IsLocked());
    // Only user items that are neither account nodes nor provisional can be locked.
    const bool lockable = user && (node->flagsB & NodeFlagB::kAccountNode) == 0 &&
                          (node->extra & NodeExtra::kProvisional) == 0;
    lockCheck_->setEnabled(lockable);
    privateCheck_->setEnabled(false);
    showingProperties_ = false;
}

// Esc in the name edit shows the item's properties again; the input method
// opens while the edit has the keyboard.
bool ItemTreePage::eventFilter(QObject* watched, QEvent* event) {
    // Esc is swallowed so the edit never sees it, and the item's saved name comes back. Every
    // other event goes on to Page.
    if (watched == nodeNameEdit_) {
        if (event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            ShowNodeProperties();
            return true;
        }
        if (event->type() == QEvent::FocusIn)
            platform::ImeOn(nodeNameEdit_);
        else if (event->type() == QEvent::FocusOut)
            platform::ImeOff(nodeNameEdit_);
    }
    return Page::eventFilter(watched, event);
}

void ItemTreePage::FocusNameEdit() {
    nodeNameEdit_->setFocus();
    // Selecting all lets typing replace the whole name of a newly added item.
    nodeNameEdit_->selectAll();
}

// ---------------------------------------------------------------- tool buttons

void ItemTreePage::PopAddTreeNodeClick() {
    TNode* node = SelectedNode();
    if (node == nullptr)
        return;
    // Closing the current item first shows the new sibling right below it, not after its open
    // children.
    treeView_->collapse(treeView_->currentIndex());
    if (TNode* added = model_->AddAfter(node); added != nullptr) {
        SelectNode(added);
        FocusNameEdit();
    }
}

void ItemTreePage::PopAddChildTreeNodeClick() {
    TNode* node = SelectedNode();
    if (node == nullptr)
        return;
    if (TNode* added = model_->AddChild(node); added != nullptr) {
        SelectNode(added);
        FocusNameEdit();
    }
}

void ItemTreePage::ItemTreeViewDeleteClick() {
    // The properties are refreshed only when the model really deleted the item.
    if (TNode* node = SelectedNode(); node != nullptr && model_->Delete(node))
        ShowNodeProperties();
}

void ItemTreePage::UpTreeNodeClick() {
    // These four moves and the hide toggle pass the selection straight to the model, whose
    // nodeMoved brings the selection and properties along.
    model_->MoveUp(SelectedNode());
}

void ItemTreePage::DownTreeNodeClick() {
    model_->MoveDown(SelectedNode());
}

void ItemTreePage::LeftTreeNodeClick() {
    model_->Outdent(SelectedNode());
}

void ItemTreePage::RightTreeNodeClick() {
    model_->Indent(SelectedNode());
}

void ItemTreePage::ItemVisibleSpBtnClick() {
    model_->ToggleHidden(SelectedNode());
}

void ItemTreePage::SpBtnSaveTreeFileClick() {
    // A write that fails is told by the tree and leaves the old file whole.
    if (dzCARGO* book = Book(); book != nullptr)
        book->SaveItemFile();
}

// ---------------------------------------------------------------- name and lock

void ItemTreePage::ItemNameCngBtnClick() {
    dzCARGO* book = Book();
    TNode* node = SelectedNode();
    // Only user items can be renamed.
    if (book == nullptr || node == nullptr || !IsUserItem(*node))
        return;
    const std::u16string text = nodeNameEdit_->text().toStdU16String();
    const TNode* found = book->ItemNames().FindItemByName(text, true);
    // A name already used by another item is refused, and focus goes back to the edit. Protected
    // items are refused silently; others name their place: the parent path from depth 3 joined by
    // '/', plus the item's own name when it lies deeper than depth 3.
    if (found != nullptr && found != node) {
        if (!IsProtectedNode(*found)) {
            std::u16string where = kDuplicateName + found->ParentPath(3, u"/").Str();
            if (found->depth > 3)
                where += u"/" + found->Text().Str();
            ShowMessageBox(where, kCaption, kMessageInfo);
        }
        nodeNameEdit_->setFocus();
        return;
    }
    // An empty name is never registered, and the button stays enabled.
    if (text.empty())
        return;
    model_->Rename(node, text);
    registerNameButton_->setEnabled(false);
}

void ItemTreePage::CheckLockClick() {
    // Ignores the lock box while ShowNodeProperties sets it.
    if (showingProperties_)
        return;
    model_->SetLock(SelectedNode(), lockCheck_->isChecked());
}

void ItemTreePage::ReassignWithPicker(TNode* node, QPoint screenPos) {
    dzCARGO* book = Book();
    if (book == nullptr)
        return;
    Tree& tree = book->ItemTree();
    // The open items are remembered and all are closed, so the picker starts closed. The picker is
    // scoped so it is gone before they are opened again, which happens whether or not a choice was
    // made.
    const std::vector<TNode*> open = tree.CollectOpen();
    tree.CloseAll();
    TNode* chosen = nullptr;
    {
        TSelGoodsForm picker(*book, node, nullptr, this);
        picker.setFont(font());
        picker.setWindowTitle(QText(u"付け替えたい品名を選択してください"));
        picker.move(screenPos);
        if (picker.exec() == QDialog::Accepted)
            chosen = picker.Result();
    }
    tree.RestoreOpen(open);
    // A cancel or picking the item itself changes nothing; otherwise the item's data moves to the
    // chosen one.
    if (chosen != nullptr && chosen != node)
        model_->Reassign(chosen, node);
}

// ---------------------------------------------------------------- the tree file

void ItemTreePage::BtnSelectTreeFileClick() {
    dzCARGO* book = Book();
    if (book == nullptr)
        return;
    FileDialogRequest request;
    request.title = u"品名ファイルの選択";
    request.folder = platform::ResourceFolder();
    request.filter = u"品名ファイル(*.dvf)|*.dvf|全てのファイル(*.*)|*.*";
    const std::optional<std::u16string> path = AskFileName(this, request);
    if (!path)
        return;
    // The chosen file is only read here: the book opens it the next time.
    std::u16string loadedPath;
    {
        // A file that fails to load ends the command; the path shown and stored is the one the
        // loaded tree reports.
        Tree chosen;
        if (!chosen.Load(MString(*path), true))
            return;
        loadedPath = chosen.Path().Str();
    }
    // Any answer but 1 leaves the book's setting as it was.
    if (ShowMessageBox(u"次回からこの品名ファイルを使用しますか？\n\n品名ファイル：\n" + loadedPath,
                       kCaption, kMessageAskYesNo) != 1)
        return;
    // The clear button is enabled only if the book took the path.
    if (book->SetItemFilePath(loadedPath))
        clearFileButton_->setEnabled(true);
}

void ItemTreePage::BtnClearTreeFileClick() {
    dzCARGO* book = Book();
    // Does nothing when no file is set; an empty path clears it.
    if (book == nullptr || !book->GetItemFilePath())
        return;
    book->SetItemFilePath(u"");
    ShowMessageBox(kFileCleared, kCaption, kMessageInfo);
    clearFileButton_->setEnabled(false);
}

// ---------------------------------------------------------------- commands

EditCommandState ItemTreePage::EditState() const {
    EditCommandState state;
    const TNode* node = SelectedNode();
    // With no item selected, or a protected one, every command keeps its default state.
    if (node == nullptr || IsProtectedNode(*node))
        return state;
    // Only user items can be removed; moves need a sibling on that side.
    state.remove = IsUserItem(*node);
    state.moveUp = node->PrevSibling() != nullptr;
    state.moveDown = node->NextSibling() != nullptr;
    return state;
}

QWidget* ItemTreePage::CommandControl() const {
    // The commands act on the tree view's selection.
    return treeView_;
}

void ItemTreePage::RemoveCommand() {
    // The edit commands reuse the tool button handlers.
    ItemTreeViewDeleteClick();
}

void ItemTreePage::MoveUpCommand() {
    UpTreeNodeClick();
}

void ItemTreePage::MoveDownCommand() {
    DownTreeNodeClick();
}

} // namespace zl
