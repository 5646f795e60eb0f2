#pragma once

#include "lib/PackedDate.h"
#include "store/records/BookChanges.h"

#include <QAbstractTableModel>
#include <QString>

#include <array>
#include <vector>

namespace zl {

class dzCARGO;
struct M_TAG;

// The rows of the event list over the book's records: a month's or a
// year's plans and personal holidays, every anniversary and observance, or
// a month's or a year's diaries, in the book's order. Column 1 is the
// record's "shown" mark. The rows follow the book's changes.
class EventListModel : public QAbstractTableModel, public BookListener {
    Q_OBJECT
public:
    enum List : int { kPlans = 10, kEvents = 20, kDiaries = 30 };
    static constexpr int kColumns = 7;
    static constexpr int kShownColumn = 1;

    explicit EventListModel(dzCARGO& book, QObject* parent = nullptr);
    ~EventListModel() override;

    // The list and its period: the month of `date`, or its year for month 0.
    void Show(List list, PackedDate date, int month);
    List ShownList() const { return list_; }

    // The record of a row; null for the row of an empty list.
    M_TAG* RecordAt(int row) const;
    int RecordCount() const { return static_cast<int>(rows_.size()); }
    QString Text(int row, int col) const;
    // Inverts the record's hidden flag (the calendars no longer show it).
    void ToggleShown(int row);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

protected:
    void BookChanged(const BookChange& change) override;
    void BookGone() override;

private:
    struct Row {
        M_TAG* record = nullptr;
        std::array<QString, kColumns> texts;
    };
    void Refill();
    bool Counts(M_TAG* node) const;
    Row PlanRow(M_TAG* node) const;
    Row EventRow(M_TAG* node) const;
    Row DiaryRow(M_TAG* node) const;

    dzCARGO* book_;
    List list_ = kPlans;
    PackedDate date_ = 0;
    int month_ = 0;
    std::vector<Row> rows_;
    bool refillQueued_ = false;
};

} // namespace zl
