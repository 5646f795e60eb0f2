#pragma once

#include "lib/LineInput.h"

#include <QDialog>

#include <cstdint>
#include <string>
#include <vector>

class QFrame;
class QListWidget;
class QPushButton;

namespace zl {

class M_TAG;
class dzCARGO;

// The picker of an account (kind 38), a shop (70) or a tag (73). In its edit
// mode it also makes, renames, removes and orders shops, shop groups and tags.
class TSelectNoteForm : public QDialog {
    Q_OBJECT
public:
    static constexpr std::int32_t kAccounts = 38;

    TSelectNoteForm(dzCARGO& book, std::int32_t kind, std::int32_t currentId, bool manage,
                    QWidget* parent = nullptr);

    // The record chosen (0: none); the current one until a choice is made.
    std::int32_t ChosenId() const { return currentId_; }

    // --- handlers ---
    void FormShow();
    void ChooseRow(int row);
    void BtnCloseClick();
    void BtnShowEditClick();
    void BtnCreateClick();
    void BtnCreateGroupClick();
    void BtnEditClick();
    void BtnRemoveClick();
    void BtnUpClick();
    void BtnDownClick();
    void BtnGroupClick();
    void ChooseGroupRow(int row);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QFrame* headerPanel_ = nullptr;
    QPushButton* groupButton_ = nullptr;
    QPushButton* createButton_ = nullptr;
    QPushButton* createGroupButton_ = nullptr;
    QPushButton* showEditButton_ = nullptr;
    QFrame* editPanel_ = nullptr;
    QPushButton* editButton_ = nullptr;
    QPushButton* upButton_ = nullptr;
    QPushButton* downButton_ = nullptr;
    QPushButton* removeButton_ = nullptr;
    QListWidget* list_ = nullptr;
    QListWidget* listGroup_ = nullptr;
    QPushButton* closeButton_ = nullptr;

    bool ForShops() const { return kind_ == 70; }
    bool EditMode() const { return manage_; }
    void FillList(M_TAG* select);
    void AddRecordRow(M_TAG* record, bool indent);
    M_TAG* RowRecord(int row) const;
    int RowOfRecord(const M_TAG* record) const;
    void SwapRows(int upper);
    void CreateGroupList(std::int32_t group);
    void ShowGroupCaption(int row);
    std::int32_t GroupOfRow(int row) const;
    std::int32_t ChooseGroup(int row);
    void ApplyChosenGroup(M_TAG* record, int row);
    int GroupRowOf(std::int32_t group) const;
    void RebuildIfChanged();
    void SetEditMode(bool on);

    dzCARGO& book_;
    std::int32_t kind_;
    std::int32_t currentId_;
    bool manage_;
    std::int32_t currentGroup_ = 0;
    bool changed_ = false;
    bool shown_ = false;
    LineInputRequest request_;
    std::vector<std::u16string> groupNames_;
};

// Opens the picker for the record of the id and kind; the id chosen on Ok
// (0: "none"), else the given id. With `manage` it opens in edit mode.
std::int32_t ShowSelectNoteDialog(std::int32_t currentId, std::int32_t kind, QWidget* owner,
                                  bool manage);

} // namespace zl
