/*
 * Lets the user pick an account, a shop or a tag from a list whose row 0 means no choice. In edit
 * mode the same list creates, renames, reorders, deletes and, for shops, groups records. Shops can
 * be filtered through a drop-down group list: all shops, one group (its group record first, then
 * its members indented) or the ungrouped ones. Edits go straight to the book and set changed_, so
 * the book's named array is rebuilt before the list is refilled or the dialog closes. Clicking a
 * row, or pressing Enter on it, outside edit mode stores its id and accepts; ShowSelectNoteDialog
 * returns that id, or the id passed in when cancelled.
 */
#include "ui/dialogs/ShopAccountTagPicker.h"

#include "lib/AppUtils.h"
#include "store/book/ShopManagement.h"
#include "store/book/dzCargo.h"
#include "store/format/RecordKind.h"
#include "store/format/ShopRecord.h"
#include "store/records/BodyAccess.h"
#include "ui/widgets/ColorSchemes.h"
#include "ui/widgets/Controls.h"
#include "ui/widgets/FormHelpers.h"
#include "ui/widgets/Styling.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstdlib>

namespace zl {
namespace {
// Caption of row 0 in both the record list and the group list; its row carries a null record.
constexpr std::u16string_view kNoChoice = u"-- 選択しない --";
// Caption of the group list's last row, which filters to shops without a group.
constexpr std::u16string_view kUngrouped = u"** 未分類のお店 **";
constexpr std::u16string_view kChooseGroup = u"グループを選択";
constexpr std::u16string_view kIndent = u"　";
// Largest number of rows the drop-down group list is sized to show at once.
constexpr int kGroupRowsShown = 13;
// Filter value for the ungrouped row; stored on a shop it becomes group 0.
constexpr std::int32_t kUngroupedGroup = -1;
// The answer ShowMessageBox gives for Yes to a yes/no question.
constexpr int kAnswerYes = 1;

M_TAG* ItemRecord(const QListWidgetItem* item) {
    // Each row keeps its record as a void pointer in UserRole; the no-choice and ungrouped rows
    // hold null, as does a missing item.
    return item != nullptr ? static_cast<M_TAG*>(item->data(Qt::UserRole).value<void*>()) : nullptr;
}

bool IsGroup(M_TAG* record) {
    // Both helpers read the record's full body on every call.
    return IsGroupRecord(ReadFullBody(record));
}
std::int32_t GroupOf(M_TAG* record) {
    return GroupNumberOf(ReadFullBody(record));
}

void PaintList(QListWidget* list) {
    const ColorScheme& scheme = CurrentColorScheme();
    QPalette palette = list->palette();
    // The list background, alternating rows and selection take their colours from the current
    // scheme.
    palette.setColor(QPalette::Base, ColorFromTColor(scheme[2]));
    palette.setColor(QPalette::AlternateBase, ColorFromTColor(scheme[3]));
    palette.setColor(QPalette::Highlight, ColorFromTColor(scheme[7]));
    palette.setColor(QPalette::HighlightedText, ColorFromTColor(scheme[8]));
    list->setPalette(palette);
    list->setAlternatingRowColors(true);
}
} // namespace

TSelectNoteForm::TSelectNoteForm(dzCARGO& book, std::int32_t kind, std::int32_t currentId,
                                 bool manage, QWidget* parent)
    : QDialog(parent), book_(book), kind_(kind), currentId_(currentId), manage_(manage) {
    setObjectName(QStringLiteral("TSelectNoteForm"));
    setWindowTitle(QStringLiteral("Select"));
    InitLineInputRequest(request_);
    auto* column = new QVBoxLayout(this);
    headerPanel_ = MakePanel(this, "PnlHeader");
    auto* header = new QHBoxLayout(headerPanel_);
    header->setContentsMargins(0, 0, 0, 0);
    groupButton_ = MakeButton(headerPanel_, "BtnGroup", kChooseGroup, true);
    createButton_ = MakeButton(headerPanel_, "BtnCreate", u"新規", true);
    showEditButton_ = MakeButton(headerPanel_, "BtnShowEdit", u"編集", true);
    showEditButton_->setCheckable(true);
    header->addWidget(groupButton_, 1);
    header->addWidget(createButton_);
    header->addWidget(showEditButton_);
    column->addWidget(headerPanel_);
    editPanel_ = MakePanel(this, "PnlEdit");
    auto* edit = new QHBoxLayout(editPanel_);
    edit->setContentsMargins(0, 0, 0, 0);
    editButton_ = MakeButton(editPanel_, "BtnEdit", u"修正", true);
    upButton_ = MakeButton(editPanel_, "BtnUp", u"上へ移動", true);
    downButton_ = MakeButton(editPanel_, "BtnDown", u"下へ移動", true);
    removeButton_ = MakeButton(editPanel_, "BtnRemove", u"削除", true);
    createGroupButton_ = MakeButton(editPanel_, "BtnCreateGroup", u"グループ", true);
    for (QPushButton* b : {editButton_, upButton_, downButton_, removeButton_, createGroupButton_})
        edit->addWidget(b);
    column->addWidget(editPanel_);
    // The record list holds row 0 for no choice, then one row per account, shop or tag.
    list_ = Named(new QListWidget(this), "List");
    PaintList(list_);
    column->addWidget(list_, 1);
    closeButton_ = MakeButton(this, "BtnClose", u"Close", true);
    closeButton_->setAutoDefault(false);
    column->addWidget(closeButton_, 0, Qt::AlignRight);
    // The group list is not in the layout; BtnGroupClick places it under the group button and
    // shows it as a drop-down.
    listGroup_ = Named(new QListWidget(this), "ListGroup");
    PaintList(listGroup_);
    listGroup_->hide();
    resize(360, 480);

    // Enter goes to the lists, never to a button.
    for (QPushButton* b : findChildren<QPushButton*>())
        b->setAutoDefault(false);
    list_->installEventFilter(this);
    listGroup_->installEventFilter(this);
    connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        // Outside edit mode a click picks the row and closes the dialog; in edit mode it only
        // selects.
        if (!EditMode())
            ChooseRow(list_->row(item));
    });
    connect(list_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem*) {
        if (EditMode())
            BtnEditClick();
    });
    connect(listGroup_, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { ChooseGroupRow(listGroup_->row(item)); });
    connect(closeButton_, &QPushButton::clicked, this, &TSelectNoteForm::BtnCloseClick);
    connect(showEditButton_, &QPushButton::clicked, this, &TSelectNoteForm::BtnShowEditClick);
    connect(createButton_, &QPushButton::clicked, this, &TSelectNoteForm::BtnCreateClick);
    connect(createGroupButton_, &QPushButton::clicked, this, &TSelectNoteForm::BtnCreateGroupClick);
    connect(editButton_, &QPushButton::clicked, this, &TSelectNoteForm::BtnEditClick);
    connect(removeButton_, &QPushButton::clicked, this, &TSelectNoteForm::BtnRemoveClick);
    connect(upButton_, &QPushButton::clicked, this, &TSelectNoteForm::BtnUpClick);
    connect(downButton_, &QPushButton::clicked, this, &TSelectNoteForm::BtnDownClick);
    connect(groupButton_, &QPushButton::clicked, this, &TSelectNoteForm::BtnGroupClick);
    FormShow();
}

void TSelectNoteForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Only the first show moves focus, so showing the dialog again keeps the user's focus.
    if (!shown_) {
        shown_ = true;
        list_->setFocus();
    }
}

void TSelectNoteForm::FormShow() {
    M_TAG* current = nullptr;
    // Accounts and shops/tags come from separate builds, and current is null when currentId_ is
    // not listed.
    if (kind_ == kAccounts) {
        book_.Accounts().BuildAccountLists();
        current = book_.Accounts().FindAccount(currentId_);
    } else {
        book_.Shops().BuildNamedArray(kind_);
        current = book_.Shops().FindListedRecord(currentId_, kind_);
    }
    groupButton_->setVisible(ForShops());
    createGroupButton_->setVisible(ForShops());
    if (ForShops()) {
        // The group filter starts on the current shop's group; with no current shop it is 0, which
        // lists all ungrouped-or-grouped shops.
        currentGroup_ = current != nullptr ? GroupOf(current) : 0;
        if (current != nullptr && IsGroup(current))
            currentGroup_ = GroupOf(current);
        CreateGroupList(currentGroup_);
    }
    FillList(current);
    // Edit mode runs last, since FillList and CreateGroupList must exist before the edit panel is
    // shown.
    SetEditMode(manage_);
}

// ---------------------------------------------------------------- the list

void TSelectNoteForm::FillList(M_TAG* select) {
    // Kept so that, when nothing is to be selected, the cursor stays near where it was.
    int previous = list_->currentRow();
    list_->clear();
    auto* none = new QListWidgetItem(QText(kNoChoice), list_);
    none->setData(Qt::UserRole, QVariant::fromValue(static_cast<void*>(nullptr)));
    // Rebuilds the named array first so the rows below reflect the latest edits.
    if (changed_ && kind_ != kAccounts) {
        book_.Shops().BuildNamedArray(kind_);
        changed_ = false;
    }
    if (kind_ == kAccounts) {
        setWindowTitle(QText(u"口座の選択"));
        // Accounts offer no group, create or edit buttons.
        headerPanel_->hide();
        for (M_TAG* account : book_.Accounts().VisibleAccounts())
            AddRecordRow(account, false);
    } else if (ForShops()) {
        setWindowTitle(QText(u"お店の選択"));
        const std::vector<M_TAG*>& shops = book_.Shops().ShopArray();
        // Filter 0 lists every shop that is not a group record, grouped or not.
        if (currentGroup_ == 0) {
            for (M_TAG* shop : shops)
                if (!IsGroup(shop))
                    AddRecordRow(shop, false);
        } else {
            // For the ungrouped filter (-1) this becomes 0, so the second loop lists shops whose
            // group number is 0.
            const std::int32_t group = std::max(currentGroup_, 0);
            // The group's own record heads the list unindented; its members follow, indented.
            for (M_TAG* shop : shops)
                if (IsGroup(shop) && GroupOf(shop) == currentGroup_)
                    AddRecordRow(shop, false);
            for (M_TAG* shop : shops)
                if (!IsGroup(shop) && GroupOf(shop) == group)
                    AddRecordRow(shop, true);
        }
    } else {
        setWindowTitle(QText(u"タグの選択"));
        for (M_TAG* tag : book_.Shops().TagArray())
            AddRecordRow(tag, false);
    }
    // Rows are the magnitude of the font height plus 16 pixels tall.
    const int rowHeight = std::abs(FontHeightOf(font())) + 16;
    for (int i = 0; i < list_->count(); ++i)
        list_->item(i)->setSizeHint(QSize(0, rowHeight));
    const int row = select != nullptr ? RowOfRecord(select) : -1;
    if (row >= 0) {
        list_->setCurrentRow(row);
    } else {
        // Example: a previous row of 7 with only 4 rows gives row 3; a previous -1 from an empty
        // list gives row 0.
        previous = std::max(previous, 0);
        list_->setCurrentRow(std::min(previous, list_->count() - 1));
    }
}

void TSelectNoteForm::AddRecordRow(M_TAG* record, bool indent) {
    const std::u16string name = kind_ == kAccounts ? book_.Accounts().GetAccountName(record->id)
                                                   : BookShops::GetRecordText(record);
    QString shown = QText(name);
    if (indent)
        shown.prepend(QText(kIndent));
    auto* item = new QListWidgetItem(shown, list_);
    item->setData(Qt::UserRole, QVariant::fromValue(static_cast<void*>(record)));
}

M_TAG* TSelectNoteForm::RowRecord(int row) const {
    return ItemRecord(list_->item(row));
}

int TSelectNoteForm::RowOfRecord(const M_TAG* record) const {
    // Starts at 1 so the no-choice row, whose record is null, is never matched; -1 when the record
    // is not listed.
    for (int i = 1; i < list_->count(); ++i)
        if (RowRecord(i) == record)
            return i;
    return -1;
}

void TSelectNoteForm::RebuildIfChanged() {
    // Called before leaving the dialog so the book's named array matches the edits; for accounts
    // changed_ is only cleared.
    if (changed_ && kind_ != kAccounts)
        book_.Shops().BuildNamedArray(kind_);
    changed_ = false;
}

void TSelectNoteForm::ChooseRow(int row) {
    if (row < 0 || row >= list_->count())
        return;
    M_TAG* record = RowRecord(row);
    // Row 0 carries no record and yields id 0, meaning no choice.
    currentId_ = record != nullptr ? record->id : 0;
    RebuildIfChanged();
    accept();
}

void TSelectNoteForm::BtnCloseClick() {
    RebuildIfChanged();
    reject();
}

// ---------------------------------------------------------------- editing

void TSelectNoteForm::SetEditMode(bool on) {
    manage_ = on;
    showEditButton_->setChecked(on);
    // The button's tag mirrors the mode as 1 or 0.
    SetTagOf(showEditButton_, on ? 1 : 0);
    // The edit panel appears only for shops and tags, never for accounts.
    editPanel_->setVisible(on && kind_ != kAccounts);
    createGroupButton_->setVisible(ForShops());
}

void TSelectNoteForm::BtnShowEditClick() {
    SetEditMode(!manage_);
}

void TSelectNoteForm::BtnCreateClick() {
    InitLineInputRequest(request_);
    if (ForShops()) {
        // The input offers the group names with the group list's current row preselected; it may
        // change groupIndex.
        request_.groupList = &groupNames_;
        request_.groupIndex = std::max(listGroup_->currentRow(), 0);
    }
    M_TAG* record = book_.Shops().CreateShopOrTag(kind_, request_);
    // A null record means nothing was created, so the list is left as it was.
    if (record == nullptr) {
        list_->setFocus();
        return;
    }
    if (ForShops()) {
        // The row chosen in the input decides the new shop's group, and the filter switches to
        // that group so the new shop is listed.
        const int row = request_.groupIndex;
        ApplyChosenGroup(record, row);
        currentGroup_ = ChooseGroup(row);
        listGroup_->setCurrentRow(row);
        ShowGroupCaption(row);
    }
    // Makes FillList rebuild the named array before listing, so the new record is found and
    // selected.
    changed_ = true;
    FillList(record);
    list_->setFocus();
}

void TSelectNoteForm::BtnCreateGroupClick() {
    InitLineInputRequest(request_);
    M_TAG* group = book_.Shops().CreateShopOrTag(BookShops::kShopGroupKind, request_);
    if (group == nullptr) {
        list_->setFocus();
        return;
    }
    changed_ = true;
    // Rebuilt at once rather than through FillList because CreateGroupList below reads ShopArray
    // and must see the new group.
    book_.Shops().BuildNamedArray(kind_);
    changed_ = false;
    // The filter switches to the new group, so the list shows its group record at the top and
    // selects it.
    currentGroup_ = GroupOf(group);
    CreateGroupList(currentGroup_);
    FillList(group);
    list_->setFocus();
}

void TSelectNoteForm::BtnEditClick() {
    const int row = list_->currentRow();
    M_TAG* record = row > 0 ? RowRecord(row) : nullptr;
    // With row 0 or an empty list selected, editing falls back to creating a record.
    if (record == nullptr) {
        BtnCreateClick();
        return;
    }
    InitLineInputRequest(request_);
    const bool isGroup = IsGroup(record);
    const bool offerGroups = ForShops() && !isGroup;
    if (offerGroups) {
        request_.groupList = &groupNames_;
        // A shop with group 0 is preselected on the ungrouped row; GroupRowOf returns 0 (no
        // choice) when no row matches.
        request_.groupIndex = GroupRowOf(GroupOf(record) != 0 ? GroupOf(record) : kUngroupedGroup);
    }
    const std::u16string before = BookShops::GetRecordText(record);
    book_.Shops().EditShopOrTag(record, request_);
    if (offerGroups) {
        const int chosen = request_.groupIndex;
        // Both the no-choice and the ungrouped row store group 0 on the shop.
        ApplyChosenGroup(record, chosen);
        // The list follows the shop into the group it went to.
        if (GroupOfRow(chosen) == kUngroupedGroup)
            currentGroup_ = kUngroupedGroup;
        else if (currentGroup_ != 0)
            currentGroup_ = GroupOfRow(chosen) > 0 ? GroupOfRow(chosen) : 0;
        // Rebuilt so the group button's caption and the preselected row follow the new filter.
        CreateGroupList(currentGroup_);
    } else if (isGroup && BookShops::GetRecordText(record) != before) {
        // Only a group record whose name changed needs the group list redrawn.
        CreateGroupList(currentGroup_);
    }
    changed_ = true;
    FillList(record);
    list_->setFocus();
}

void TSelectNoteForm::BtnRemoveClick() {
    const int row = list_->currentRow();
    M_TAG* record = row > 0 ? RowRecord(row) : nullptr;
    if (record == nullptr)
        return;
    // A record in use is refused before any confirmation is asked.
    if (ShopOrTagInUse(book_, *record)) {
        ShowMessageBox(u"削除できません。\n\n使用している項目です。", nullptr, kMessageInfo);
        return;
    }
    if (ShowMessageBox(u"削除していいですか？", nullptr, kMessageAskYesNo) != kAnswerYes)
        return;
    const bool isGroup = IsGroup(record);
    {
        // The ungrouping and the deletion happen within one ChangeScope on the book, which ends
        // before the list is refilled.
        const dzCARGO::ChangeScope scope(book_);
        if (isGroup) {
            // Its member shops are moved to group 0 before the group record goes, and the filter
            // falls back to all shops.
            UngroupShops(book_, static_cast<std::int16_t>(GroupOf(record)));
            currentGroup_ = 0;
        }
        book_.DeleteRecord(record);
    }
    changed_ = true;
    // Nothing is selected, so the cursor stays near its old row, clamped to the shorter list.
    FillList(nullptr);
    if (isGroup)
        CreateGroupList(currentGroup_);
}

void TSelectNoteForm::SwapRows(int upper) {
    // Swapping the two rows in place keeps the list matching the book's new order without
    // refilling it.
    QListWidgetItem* lower = list_->takeItem(upper + 1);
    list_->insertItem(upper, lower);
}

void TSelectNoteForm::BtnUpClick() {
    const int row = list_->currentRow();
    // Row 0 is the no-choice row and row 1 has only that row above it, so neither can move up.
    if (row < 2)
        return;
    M_TAG* record = RowRecord(row);
    M_TAG* above = RowRecord(row - 1);
    // Nothing moves above a group record, so the group stays at the head of its filtered list.
    if (record == nullptr || above == nullptr || IsGroup(above))
        return;
    {
        const dzCARGO::ChangeScope scope(book_);
        book_.PlaceRecordBefore(record, above);
    }
    SwapRows(row - 1);
    list_->setCurrentRow(row - 1);
    // The book's order has changed, so the named array is rebuilt when the list is refilled or the
    // dialog closes.
    changed_ = true;
}

void TSelectNoteForm::BtnDownClick() {
    const int row = list_->currentRow();
    // Row 0 and the last row cannot move down.
    if (row < 1 || row >= list_->count() - 1)
        return;
    M_TAG* record = RowRecord(row);
    M_TAG* below = RowRecord(row + 1);
    // A group record is not moved down, so it stays at the head of its members.
    if (record == nullptr || below == nullptr || IsGroup(record))
        return;
    {
        const dzCARGO::ChangeScope scope(book_);
        // Moving the row down is done by placing the record below in front of it.
        book_.PlaceRecordBefore(below, record);
    }
    SwapRows(row);
    list_->setCurrentRow(row + 1);
    changed_ = true;
}

// ---------------------------------------------------------------- groups

void TSelectNoteForm::CreateGroupList(std::int32_t group) {
    listGroup_->clear();
    groupNames_.clear();
    // groupNames_ mirrors the group list row for row, so a groupIndex in an input request is also
    // a row of this list.
    auto add = [this](std::u16string text, M_TAG* record) {
        auto* item = new QListWidgetItem(QText(text), listGroup_);
        item->setData(Qt::UserRole, QVariant::fromValue(static_cast<void*>(record)));
        groupNames_.push_back(std::move(text));
    };
    add(std::u16string(kNoChoice), nullptr);
    // Selects the row of the matching group, the ungrouped row for -1, and otherwise row 0.
    int chosen = 0;
    for (M_TAG* shop : book_.Shops().ShopArray()) {
        if (!IsGroup(shop))
            continue;
        if (GroupOf(shop) == group)
            chosen = listGroup_->count();
        add(BookShops::GetRecordText(shop), shop);
    }
    if (group == kUngroupedGroup)
        chosen = listGroup_->count();
    add(std::u16string(kUngrouped), nullptr);
    const int rowHeight = std::abs(FontHeightOf(font())) + 16;
    for (int i = 0; i < listGroup_->count(); ++i)
        listGroup_->item(i)->setSizeHint(QSize(0, rowHeight));
    listGroup_->setCurrentRow(chosen);
    ShowGroupCaption(chosen);
    // The drop-down is sized to at most 13 rows and at least 200 pixels wide.
    const int rows = std::min(listGroup_->count(), kGroupRowsShown);
    listGroup_->resize(std::max(groupButton_->width(), 200), rowHeight * rows + 4);
}

void TSelectNoteForm::ShowGroupCaption(int row) {
    // The row kept in the button's tag is where BtnGroupClick opens the drop-down.
    SetTagOf(groupButton_, row);
    QListWidgetItem* item = listGroup_->item(row);
    // Row 0 or a row outside the list shows the "choose group" caption.
    groupButton_->setText(row <= 0 || item == nullptr ? QText(kChooseGroup) : item->text());
}

std::int32_t TSelectNoteForm::GroupOfRow(int row) const {
    // Rows 0 and below mean all shops (0); a row without a record, including the ungrouped row and
    // any row past the end, gives -1.
    if (row <= 0)
        return 0;
    M_TAG* group = ItemRecord(listGroup_->item(row));
    return group != nullptr ? GroupOf(group) : kUngroupedGroup;
}

std::int32_t TSelectNoteForm::ChooseGroup(int row) {
    currentGroup_ = GroupOfRow(row);
    return currentGroup_;
}

int TSelectNoteForm::GroupRowOf(std::int32_t group) const {
    // Example: -1 matches the ungrouped row, the last one; a group number not listed gives 0.
    for (int i = 1; i < listGroup_->count(); ++i)
        if (GroupOfRow(i) == group)
            return i;
    return 0;
}

void TSelectNoteForm::ApplyChosenGroup(M_TAG* record, int row) {
    // The ungrouped filter value -1 is stored on the shop as group 0.
    SetShopGroup(book_, record, static_cast<std::int16_t>(std::max(GroupOfRow(row), 0)));
    changed_ = true;
}

void TSelectNoteForm::BtnGroupClick() {
    // The drop-down is placed just below the group button, in dialog coordinates.
    listGroup_->move(groupButton_->mapTo(this, QPoint(0, groupButton_->height())));
    listGroup_->setCurrentRow(TagOf(groupButton_));
    listGroup_->raise();
    listGroup_->show();
    listGroup_->setFocus();
}

void TSelectNoteForm::ChooseGroupRow(int row) {
    if (row < 0)
        return;
    ShowGroupCaption(row);
    ChooseGroup(row);
    listGroup_->hide();
    FillList(nullptr);
    // After a group is chosen, the cursor goes to the first real row, or to row 0 if the group
    // lists nothing.
    list_->setCurrentRow(list_->count() > 1 ? 1 : 0);
    list_->setFocus();
}

bool TSelectNoteForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == listGroup_ && event->type() == QEvent::FocusOut) {
        // Losing focus closes the drop-down; the event is not consumed.
        listGroup_->hide();
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (watched == listGroup_) {
        if (enter)
            ChooseGroupRow(listGroup_->currentRow());
        else if (key == Qt::Key_Escape)
            list_->setFocus();
        return enter || key == Qt::Key_Escape;
    }
    if (watched == list_) {
        // In edit mode Enter is still consumed but does nothing.
        if (enter && !EditMode())
            ChooseRow(list_->currentRow());
        else if (key == Qt::Key_Escape)
            BtnCloseClick();
        // Enter and Escape are consumed so the dialog's own handling never sees them.
        return enter || key == Qt::Key_Escape;
    }
    return QDialog::eventFilter(watched, event);
}

std::int32_t ShowSelectNoteDialog(std::int32_t currentId, std::int32_t kind, QWidget* owner,
                                  bool manage) {
    dzCARGO* book = CurrentBook();
    // Without an open book, the id passed in is returned unchanged.
    if (book == nullptr)
        return currentId;
    TSelectNoteForm form(*book, kind, currentId, manage, owner);
    if (owner != nullptr)
        form.setFont(owner->window()->font());
    // A cancel, Close or Escape returns the id that was passed in.
    return form.exec() == QDialog::Accepted ? form.ChosenId() : currentId;
}

} // namespace zl
