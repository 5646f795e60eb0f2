#pragma once

#include "store/records/BookChanges.h"

#include <QObject>
#include <QTimer>

namespace zl {

class dzCARGO;

// Saves the open book soon after the user changed it, through the book's
// own save (safety copy and all), so that an accepted edit is on disk within
// a second without the user saving. Edits in quick succession are saved
// together: the save follows the first change of a run by kSaveDelayMs.
// Nothing is saved while a modal dialog is open (its edits are not accepted
// until it closes) or while an operation of the book runs (a batch saves its
// own work), nor when a save has already written every change. A failed save
// is told once; while saves keep failing the next ones (one per later edit)
// are quiet, and the changes stay in memory for them. The save's flushes run
// beside the user's work (dzCARGO::SaveBookAside); what failed in them is
// told as soon as they end.
class AutoSave : public QObject, public BookListener {
public:
    static constexpr int kSaveDelayMs = 500;
    // How often a save put off by a dialog or an operation looks again.
    static constexpr int kRetryMs = 250;
    // How often the end of a save's flushes is looked for.
    static constexpr int kSettleCheckMs = 50;

    explicit AutoSave(QObject* parent);
    ~AutoSave() override;

    // The open book (null: none); a save still waiting for the book it
    // leaves is dropped (the close saves the book).
    void SetBook(dzCARGO* book);
    void BookChanged(const BookChange& change) override;
    void BookGone() override { SetBook(nullptr); }

    // Whether a save waits for its moment.
    bool Pending() const { return timer_.isActive(); }

private:
    void SaveWhenFree();
    bool ChangesAreAccepted() const;
    void Save();
    void SettleWhenDone();

    dzCARGO* book_ = nullptr;
    QTimer timer_;
    QTimer settleTimer_;
    bool failing_ = false;
};

} // namespace zl
