#pragma once

#include "store/records/BookKey.h"
#include "ui/main/BookSearch.h"
#include "ui/main/RegistrySettings.h"

#include <QRect>
#include <QString>

#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace zl {

class dzCARGO;
struct ViewSettings;

// What the life of the process keeps beside the main window.
struct ProcessState {
    // Another instance listened when this one started.
    bool runningInstance = false;
    // Documents/Tallvane/ when it exists; empty when it could not be made.
    std::u16string DataFolderPath;
    std::u16string CommandLinePath;
    std::u16string HandedOverPath;
    // 0 nothing; 1 the command-line statement file; -1 the handed-over path.
    int ImportOnStart = 0;
    UserSettings settings = DefaultUserSettings();
};
ProcessState& Process();

inline constexpr char16_t kDataFolderName[] = u"Tallvane";
inline constexpr char16_t kMasterItemFileName[] = u"dv品名ファイル.msr";
inline constexpr char16_t kItemFileName[] = u"dv品名ファイル.dvf";
// OpenBookFile's answer when another instance runs and the book is in use.
inline constexpr int kBookInUseElsewhere = 0x20;
inline constexpr char16_t kBookInUseMessage[] =
    u"このファイルは、\n他のユーザーまたはアプリが使用中です。";

// The display font: the first installed of the program's own list, else the
// best installed Japanese user-interface font; empty when none is known.
QString ChooseDisplayFont();

// The data folder, made on first run with the first copy of the master
// item-name file (an existing copy is never overwritten).
std::u16string PrepareDataFolder();

// Opens the book as the current book, asking for its password until it
// matches or the user cancels: > 0 open; 0 failed (the user was told);
// kBookInUseElsewhere (nothing was said). A `heldKey` (the key the same book
// held when it was open before) unlocks a protected book in place of the
// password, asking nothing; a key that does not read the file asks for the
// file's own password.
int OpenBookFile(QWidget* form, const std::u16string& path, const BookKey& heldKey = {});
// Creates a book (no path: the default book in the data folder) and opens
// it: 1 after a book was created; 0 when none was (the user was told).
int CreateNewBook(QWidget* form, const std::optional<std::u16string>& path);
// Makes a new book file at `path` and closes it again, leaving the current
// book as it is; false when none was made (told, unless the user declined
// to replace an existing file). `replaceAgreed`: the user agreed already to
// replace a file at `path`, so the book does not ask again.
bool MakeNewBookFile(QWidget* form, const std::u16string& path, bool replaceAgreed);
// Loads the book's item-name file, letting the user choose one or take a
// fresh copy of the master beside the book (in `bookFolder`) when it is
// missing. Non-zero when the tree is loaded.
int LoadItemNameFile(QWidget* form, dzCARGO* book, const std::optional<std::u16string>& name,
                     const std::u16string& bookFolder);

// Asks whether the open book may be closed and stores the window's
// placement in it; true when it may (or none is open).
bool CloseBook(QWidget* form);
// Shows the receipt page and asks whether its unwritten lines may go; true
// when they were discarded.
bool DiscardPendingReceipt(QWidget* form, dzCARGO& book);
// Stores the window's placement in the book's view settings; a maximised
// window stores its corner 8 further in, a minimised one nothing.
void StoreWindowPlacement(QWidget& form, dzCARGO& book);
// Places the window as the book last left it (its frame's corner, the
// window's size), maximised again when it was. A frame that would leave the
// screens it is on now is moved onto them whole (`FitWindowRect`), its title
// bar and borders counted once the window manager has framed the window.
void RestoreWindowPlacement(QWidget& form, const ViewSettings& view);
// Where a window of the `wanted` place and size goes on the screens'
// `workAreas` (the primary screen's first): where it was when its corner lies
// in a work area, moved so that it lies in that area whole; centred in the
// first work area when its corner lies in none. A window larger than its area
// is cut to it.
QRect FitWindowRect(const QRect& wanted, const std::vector<QRect>& workAreas);

// "Zemlark - " and the book's name, "(編集不可)" for a read-only book.
QString BookCaption(const dzCARGO& book);
inline constexpr char16_t kNoBookCaption[] = u"Zemlark - 開いているファイルはありません";

// The end of the run with a book open: the user's settings are written and
// the book is closed (saved, its safety copy removed, a dated backup made).
// Nothing happens without a book.
void CloseBookAtExit();
// The run ends through exit() from below the event loop: Qt's xcb platform
// does so from its event handling when the connection to the display
// breaks (at the end of a session the X server may go first, also while the
// book closes). The close's work on the book needs no display and is done
// here, unattended and without a window, as the close on a signal does: a
// dated backup being copied is waited for; an open book is saved, closed,
// its safety copy removed and its dated backup made. A book in the middle
// of an operation is left as it is: its safety copy brings back the last
// save at the next start. For std::atexit.
void FinishBookOnExit();

// The start-up after the window exists and before it is shown.
enum class StartupOutcome { BookOpen, NoBook, HandedOver, Quit };
StartupOutcome RunStartup(QWidget* form, const std::vector<std::u16string>& parameters);

} // namespace zl
