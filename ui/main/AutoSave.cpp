#include "ui/main/AutoSave.h"

#include "platform/MessageHook.h"
#include "store/book/dzCargo.h"

#include <QApplication>

#include <optional>

namespace zl {

AutoSave::AutoSave(QObject* parent) : QObject(parent) {
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &AutoSave::SaveWhenFree);
    settleTimer_.setInterval(kSettleCheckMs);
    connect(&settleTimer_, &QTimer::timeout, this, &AutoSave::SettleWhenDone);
}

AutoSave::~AutoSave() {
    if (book_ != nullptr)
        book_->RemoveListener(this);
}

void AutoSave::SetBook(dzCARGO* book) {
    if (book_ == book)
        return;
    if (book_ != nullptr)
        book_->RemoveListener(this);
    timer_.stop();
    settleTimer_.stop(); // the book's close waits for its flushes
    failing_ = false;
    book_ = book;
    if (book_ != nullptr)
        book_->AddListener(this);
}

void AutoSave::BookChanged(const BookChange&) {
    // The first change of a run sets the time; later ones join its save.
    if (book_ != nullptr && !book_->ReferenceMode() && !timer_.isActive())
        timer_.start(kSaveDelayMs);
}

// A modal dialog may hold edits it takes back on Cancel, and an operation
// under way (a statement posting, a text import) is saved by itself at its
// end: the save waits until both are over.
bool AutoSave::ChangesAreAccepted() const {
    return QApplication::activeModalWidget() == nullptr && !book_->InOperation();
}

void AutoSave::SaveWhenFree() {
    if (book_ == nullptr || book_->ReferenceMode())
        return;
    if (!ChangesAreAccepted()) {
        timer_.start(kRetryMs);
        return;
    }
    if (!book_->HasUnsavedChanges())
        return;
    Save();
}

void AutoSave::Save() {
    // The user knows saves fail; the next edit tries again without a word.
    std::optional<platform::HeldMessages> quiet;
    if (failing_)
        quiet.emplace();
    failing_ = !book_->SaveBookAside();
    if (!book_->LastSaveSettled())
        settleTimer_.start();
}

void AutoSave::SettleWhenDone() {
    if (book_ == nullptr || !book_->LastSaveSettled())
        return;
    settleTimer_.stop();
    std::optional<platform::HeldMessages> quiet;
    if (failing_)
        quiet.emplace();
    failing_ = !book_->SettleLastSave() || failing_;
}

} // namespace zl
