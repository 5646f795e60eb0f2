#include "ui/main/Startup.h"

#include "lib/AppUtils.h"
#include "lib/FilePaths.h"
#include "lib/MString.h"
#include "platform/Folders.h"
#include "platform/MessageHook.h"
#include "platform/gui/SingleInstance.h"
#include "store/book/dzCargo.h"
#include "store/file/FileMoves.h"
#include "store/records/FatalStop.h"
#include "store/records/PromptsScope.h"
#include "ui/dialogs/FileDialogs.h"
#include "ui/dialogs/PasswordPrompt.h"
#include "ui/main/Appearance.h"
#include "ui/main/MainWindow.h"
#include "ui/widgets/JobProgress.h"
#include "ui/widgets/WindowPlacement.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <array>
#include <memory>
#include <utility>

namespace zl {
namespace {

constexpr char16_t kCannotOpen[] = u"家計簿ファイルを開くことができませんでした。";
constexpr char16_t kCannotCreate[] = u"家計簿ファイルを作成することができませんでした。";
constexpr char16_t kPasswordMismatch[] =
    u"パスワードが一致しません。\n\n正しいパスワードを入力してください。";
constexpr char16_t kItemFileMissing[] = u"品名ファイルが見つかりません。";
constexpr char16_t kItemFileNeeded[] = u"\n\n必要な品名ファイル：\n";
constexpr char16_t kItemFileChoice[] =
    u"\n\n別の品名ファイルを選択しますか？\n\n[いいえ]"
    u"を選択すると現在の家計簿ファイル\nと同じ場所にファイルを作成します。";
constexpr char16_t kUseItemFileNextTime[] =
    u"次回からこの品名ファイルを使用しますか？\n\n品名ファイル：\n";
constexpr char16_t kNoItemFile[] = u"品名ファイルが選択できませんでした。";
constexpr char16_t kCloseQuestion[] = u"現在開いているファイルを閉じてよろしいですか？";
constexpr char16_t kInterrupted[] = u"処理を中断しました。";
constexpr char16_t kPendingReceiptQuestion[] =
    u"レシート入力データが残っています。\n\n一枚のレシートを全て入力したら、[レシート書込]ボタンを"
    u"押してください。\n書込まないとデータとして反映されません。\n\nこのデータを破棄してよろしいで"
    u"す"
    u"か？";

constexpr int kStateNormal = 0;
constexpr int kStateMinimised = 1;
constexpr int kStateMaximised = 2;
constexpr int kMaximisedInset = 8;

QString Q(std::u16string_view s) {
    return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size()));
}

std::u16string MasterItemFile() {
    return platform::ResourceFolder() + kMasterItemFileName;
}

// The window a dialog of the book's opening stands over: the main window
// once it shows, none before. A window gets its native window with its first
// dialog's, and a window made native before its place is restored is moved
// by the corner of its inside, not of its frame, so that its frame would
// come back off its place.
QWidget* ShownOwner(QWidget* form) {
    return form != nullptr && form->isVisible() ? form : nullptr;
}

std::optional<std::u16string> AskForFile(QWidget* form, std::u16string title, std::u16string folder,
                                         std::u16string filter) {
    return AskFileName(ShownOwner(form), {FileDialogRequest::Kind::Open,
                                          std::move(title),
                                          std::move(folder),
                                          {},
                                          std::move(filter)});
}

// A protected book is unlocked by the key it held when it was open before,
// else by the password the user types. A key that does not read the file
// (a backup put in its place was written under another password) leaves the
// book to its own password, as any other book.
bool UnlockBook(CARGO& book, QWidget* form, const BookKey& heldKey) {
    if (!heldKey.Empty() && book.UnlockWith(heldKey))
        return true;
    return AskBookPassword(book, ShownOwner(form), KeptFont(QApplication::font()),
                           kPasswordMismatch);
}

// Gives up a book that was opened but is not used: nothing is written, and
// the safety copy made at opening goes, so that no later opening takes it
// for the remains of a crash.
void GiveUpCurrentBook() {
    dzCARGO* book = CurrentBook();
    if (book == nullptr)
        return;
    const bool heldForWriting = book->IsOpen() && !book->ReferenceMode();
    const std::u16string safetyCopy = book->GetSafetyCopyPath();
    DeleteCurrentBook();
    if (heldForWriting)
        RemoveFileAt(safetyCopy);
}

// A fresh copy of the master beside the book, under a name nothing uses yet.
std::optional<std::u16string> CopyMasterBeside(const std::u16string& bookFolder) {
    const std::optional<std::u16string> target =
        UniqueFileName(MString(bookFolder + kItemFileName));
    if (!target)
        return std::nullopt;
    if (QFile::copy(Q(MasterItemFile()), Q(*target)))
        return target;
    QFile::remove(Q(*target));
    return std::nullopt;
}

std::u16string DefaultBookPath() {
    return DataFolder(kDataFolderName) + kDefaultBookName;
}

int WindowState(const QWidget& form) {
    if (form.isMinimized())
        return kStateMinimised;
    return form.isMaximized() ? kStateMaximised : kStateNormal;
}

// The item-name file a fresh copy was made for, to be stored with the book
// once it exists.
std::optional<std::u16string>& PendingItemFileCopy() {
    static std::optional<std::u16string> path;
    return path;
}

// The copy of the master made while the current book is being opened: it
// goes again when the opening fails, so that no try leaves a copy behind.
std::optional<std::u16string>& FreshItemFileCopy() {
    static std::optional<std::u16string> path;
    return path;
}

void RemoveFreshItemFileCopy() {
    if (FreshItemFileCopy())
        QFile::remove(Q(*FreshItemFileCopy()));
    FreshItemFileCopy().reset();
}

// The new book's question whether an existing file may be replaced: answered
// Yes when the user agreed already (the save dialog asked), else asked and
// its No kept, so that a declined replacement is not told as a failure.
class ReplaceQuestion final : public Prompts {
public:
    ReplaceQuestion(Prompts& earlier, bool agreed) : earlier_(earlier), agreed_(agreed) {}
    void Tell(std::u16string_view text) override { earlier_.Tell(text); }
    void TellFatal(std::u16string_view text) override { earlier_.TellFatal(text); }
    bool Ask(std::u16string_view text, MessageKind kind) override {
        if (agreed_)
            return true;
        declined_ = !earlier_.Ask(text, kind);
        return !declined_;
    }
    Choice Choose(std::u16string_view text) override { return earlier_.Choose(text); }
    bool AskLine(MString& text, LineInputRequest& request) override {
        return earlier_.AskLine(text, request);
    }
    bool Declined() const { return declined_; }

private:
    Prompts& earlier_;
    bool agreed_;
    bool declined_ = false;
};

} // namespace

ProcessState& Process() {
    static ProcessState state;
    return state;
}

QString ChooseDisplayFont() {
    const QStringList installed = QFontDatabase::families();
    for (const char16_t* name : {u"メイリオ", u"Meiryo UI", u"Calibri"})
        if (installed.contains(Q(name)))
            return Q(name);
    const QStringList japanese = QFontDatabase::families(QFontDatabase::Japanese);
    for (const char* name :
         {"Noto Sans CJK JP", "Noto Sans JP", "Source Han Sans JP", "IPAexGothic", "IPAPGothic",
          "IPAGothic", "TakaoPGothic", "VL PGothic", "VL Gothic"})
        if (japanese.contains(QString::fromLatin1(name)))
            return QString::fromLatin1(name);
    return japanese.isEmpty() ? QString() : japanese.front();
}

std::u16string PrepareDataFolder() {
    if (std::optional<std::u16string> existing = DocumentsSubfolder(kDataFolderName, false))
        return *existing;
    const std::u16string documents = platform::DocumentsFolder();
    if (!documents.empty() && !platform::DirectoryExists(documents))
        platform::MakeDirectory(documents);
    const std::optional<std::u16string> made = DocumentsSubfolder(kDataFolderName, true);
    const std::u16string target = made.value_or(platform::ExecutableFolder()) + kItemFileName;
    QFile::copy(Q(MasterItemFile()), Q(target)); // never over an existing file
    return made.value_or(u"");
}

int LoadItemNameFile(QWidget* form, dzCARGO* book, const std::optional<std::u16string>& name,
                     const std::u16string& bookFolder) {
    if (book == nullptr)
        return 0;
    int r = book->LoadItemFile(name.value_or(kItemFileName));
    if (r != CARGO::kNoItemFileLoaded)
        return r;
    std::u16string question = kItemFileMissing;
    if (const std::optional<std::u16string> needed = book->GetItemFilePath()) {
        question += kItemFileNeeded;
        question += *needed;
    }
    question += kItemFileChoice;
    std::optional<std::u16string> file;
    bool freshCopy = false;
    if (ShowMessageBox(question, nullptr, kMessageStopYesNo) == 1) {
        file = AskForFile(form, u"品名ファイルの選択", bookFolder,
                          u"品名ファイル(*.dvf)|*.dvf|全てのファイル(*.*)|*.*");
    } else {
        file = CopyMasterBeside(bookFolder.empty() ? DataFolder(kDataFolderName) : bookFolder);
        freshCopy = true;
    }
    if (!file) {
        ShowMessageBox(kNoItemFile, nullptr, kMessageInfo);
        return 0;
    }
    if (freshCopy)
        FreshItemFileCopy() = file;
    r = book->LoadItemFile(*file);
    if (r == CARGO::kNoItemFileLoaded)
        return 0;
    if (freshCopy) {
        // A copy made for this book is its file from now on: asking would
        // only make another copy at every opening.
        if (book->IsOpen())
            book->SetItemFilePath(*file);
        else
            PendingItemFileCopy() = file;
    } else if (ShowMessageBox(kUseItemFileNextTime + *file, nullptr, kMessageWarnYesNo) == 1) {
        book->SetItemFilePath(*file);
    }
    return r;
}

int OpenBookFile(QWidget* form, const std::u16string& path, const BookKey& heldKey) {
    dzCARGO* book = MakeCurrentBook();
    if (book == nullptr)
        return 0;
    FreshItemFileCopy().reset();
    int r = book->Open(MString(path));
    if (r == CARGO::kOpenedPasswordNeeded)
        r = UnlockBook(*book, form, heldKey) ? CARGO::kOpened : CARGO::kOpenFailed;
    if (r != CARGO::kOpenFailed) {
        r = LoadItemNameFile(form, book, std::nullopt, PathDirPart(path));
        if (r != CARGO::kNoItemFileLoaded && !book->LoadBook())
            r = 0;
    }
    if (r != 0) {
        FreshItemFileCopy().reset();
        AddRecentFile(Process().settings.RecentFiles, path);
        return r;
    }
    if (!book->InUse())
        ShowMessageBox(kCannotOpen, nullptr, kMessageInfo);
    else if (Process().runningInstance)
        r = kBookInUseElsewhere;
    else
        ShowMessageBox(kBookInUseMessage, nullptr, kMessageInfo);
    GiveUpCurrentBook();
    RemoveFreshItemFileCopy();
    return r;
}

bool MakeNewBookFile(QWidget* form, const std::u16string& path, bool replaceAgreed) {
    // A book of its own, not the current one: the open book stays as it is
    // until the new one is on disk.
    auto book = std::make_unique<dzCARGO>();
    PendingItemFileCopy().reset();
    FreshItemFileCopy().reset();
    const bool treeLoaded = LoadItemNameFile(form, book.get(), std::nullopt, PathDirPart(path)) !=
                            CARGO::kNoItemFileLoaded;
    ReplaceQuestion replace(book->GetPrompts(), replaceAgreed);
    bool created = false;
    if (treeLoaded) {
        const PromptsScope scope(*book, replace);
        created = book->CreateBook(MString(path));
    }
    if (!created) {
        PendingItemFileCopy().reset();
        book.reset();
        RemoveFreshItemFileCopy();
        // The item-name file's choice tells its own failure; a declined
        // replacement is no failure.
        if (treeLoaded && !replace.Declined())
            ShowMessageBox(kCannotCreate, nullptr, kMessageInfo);
        return false;
    }
    FreshItemFileCopy().reset();
    if (PendingItemFileCopy())
        book->SetItemFilePath(*PendingItemFileCopy());
    PendingItemFileCopy().reset();
    if (form != nullptr)
        StoreWindowPlacement(*form, *book);
    book->StoreItemFileIdentity();
    book->Close();
    return true;
}

int CreateNewBook(QWidget* form, const std::optional<std::u16string>& path) {
    if (form != nullptr)
        CenterOnScreen(*form);
    const std::u16string bookPath = path.value_or(DefaultBookPath());
    if (!MakeNewBookFile(form, bookPath, false))
        return 0;
    OpenBookFile(form, bookPath);
    return 1;
}

bool CloseBook(QWidget* form) {
    dzCARGO* book = CurrentBook();
    if (book == nullptr)
        return true;
    if (book->GetViewSettings().askBeforeClose != 0 &&
        ShowMessageBox(kCloseQuestion, nullptr, kMessageAskYesNo) != 1) {
        ShowMessageBox(kInterrupted, nullptr, kMessageInfo);
        return false;
    }
    if (book->Ledger().PendingReceiptLines().Count() > 0 && !DiscardPendingReceipt(form, *book)) {
        ShowMessageBox(kInterrupted, nullptr, kMessageInfo);
        return false;
    }
    if (form != nullptr)
        StoreWindowPlacement(*form, *book);
    return true;
}

bool DiscardPendingReceipt(QWidget* form, dzCARGO& book) {
    if (auto* window = qobject_cast<TWTallvaneForm*>(form))
        window->ShowReceiptInput();
    if (ShowMessageBox(kPendingReceiptQuestion, nullptr, kMessageAskYesNo) != 1)
        return false;
    book.Ledger().DiscardPendingEntries();
    return true;
}

void StoreWindowPlacement(QWidget& form, dzCARGO& book) {
    const int state = WindowState(form);
    const QRect frame = state == kStateMaximised ? form.normalGeometry() : form.geometry();
    int top = form.y();
    int left = form.x();
    if (state == kStateMaximised) {
        top += kMaximisedInset;
        left += kMaximisedInset;
    }
    book.SetWindowPlacement(frame.height(), frame.width(), top, left, state);
}

QRect FitWindowRect(const QRect& wanted, const std::vector<QRect>& workAreas) {
    if (workAreas.empty())
        return wanted;
    const auto holder = std::find_if(workAreas.begin(), workAreas.end(), [&](const QRect& area) {
        return area.contains(wanted.topLeft());
    });
    const QRect area = holder != workAreas.end() ? *holder : workAreas.front();
    QRect placed(wanted.topLeft(), wanted.size().boundedTo(area.size()));
    if (holder == workAreas.end()) {
        placed.moveCenter(area.center());
        return placed;
    }
    placed.moveLeft(
        std::max(area.left(), std::min(placed.left(), area.right() + 1 - placed.width())));
    placed.moveTop(
        std::max(area.top(), std::min(placed.top(), area.bottom() + 1 - placed.height())));
    return placed;
}

namespace {

std::vector<QRect> WorkAreas() {
    std::vector<QRect> areas;
    for (const QScreen* screen : QGuiApplication::screens())
        areas.push_back(screen->availableGeometry());
    return areas;
}

// Moves the window so that its frame lies whole on the screens, and makes
// it smaller when the frame is larger than its screen; a window on them
// stays as it is.
void KeepFrameOnScreens(QWidget& form) {
    const QRect frame = form.frameGeometry();
    const QRect fitted = FitWindowRect(frame, WorkAreas());
    if (fitted.size() != frame.size())
        form.resize(form.size() - (frame.size() - fitted.size()));
    if (fitted.topLeft() != frame.topLeft())
        form.move(fitted.topLeft());
}

} // namespace

void RestoreWindowPlacement(QWidget& form, const ViewSettings& view) {
    if (view.windowWidth > 0 && view.windowHeight > 0)
        form.resize(view.windowWidth, view.windowHeight);
    form.move(view.windowLeft, view.windowTop);
    if (view.windowState == kStateMaximised) {
        KeepFrameOnScreens(form);
        form.setWindowState(Qt::WindowMaximized);
        return;
    }
    form.setWindowState(Qt::WindowNoState);
    // The title bar and borders count once the window manager has drawn
    // them, as the window first shows.
    PlaceWhenShown(form, [&form] { KeepFrameOnScreens(form); });
}

QString BookCaption(const dzCARGO& book) {
    QString caption = QStringLiteral("Zemlark - ") + Q(PathFileName(book.BookPath().View()));
    if (book.ReferenceMode())
        caption += QStringLiteral("(編集不可)");
    return caption;
}

namespace {

// The end of the run before the book file closes: the view settings to be
// stored, an unwritten receipt's lines dropped (their memos go with them:
// they are not part of the book), the user's settings written.
void PrepareBookForExit(dzCARGO& book) {
    book.GetViewSettings().changed = 1;
    book.Ledger().DiscardPendingEntries();
    SaveRegistrySettings(Process().settings, book.BookPath().View());
}

} // namespace

void CloseBookAtExit() {
    dzCARGO* book = CurrentBook();
    if (book == nullptr)
        return;
    PrepareBookForExit(*book);
    // Saved, closed and its safety copy removed with no event handled, so
    // that nothing of the display can break in.
    book->CloseWithoutBackup();
    {
        // The program is ending: the copy goes on to the end, no cancel. It
        // is made beside the window, so that a run ending through exit()
        // while the window shows still has it whole (FinishBookOnExit).
        JobProgress progress(nullptr, QStringLiteral("バックアップを作成しています…"), 1);
        progress.BeginWriting();
        progress.RunAside([book] { book->MakeDatedBackup(); });
    }
    DeleteCurrentBook();
}

void FinishBookOnExit() {
    JobProgress::FinishWorkAside();
    dzCARGO* book = CurrentBook();
    // Out of memory, the records may be half-made: the last save stands.
    if (book == nullptr || !book->IsOpen() || book->InOperation() || MemoryRanOut())
        return;
    platform::SetUnattended(true);
    PrepareBookForExit(*book);
    book->Close(); // without a progress: no event is handled
}

StartupOutcome RunStartup(QWidget* form, const std::vector<std::u16string>& parameters) {
    ProcessState& state = Process();
    state.DataFolderPath = PrepareDataFolder();
    CARGO::SetDataFolderPath(state.DataFolderPath);
    LoadRegistrySettings(state.settings);
    state.ImportOnStart = 0;

    const CommandLineRequest commandLine = ReadCommandLine(parameters);
    state.CommandLinePath = commandLine.path;
    if (commandLine.kind == CommandLineRequest::Kind::Statement) {
        if (state.runningInstance) {
            platform::HandOverPath(Q(commandLine.path));
            return StartupOutcome::HandedOver;
        }
        state.ImportOnStart = 1;
    }
    // A book opened from the desktop while the program runs opens there.
    if (commandLine.kind == CommandLineRequest::Kind::Book && state.runningInstance &&
        platform::HandOverPath(Q(commandLine.path)) == platform::HandOffResult::Taken)
        return StartupOutcome::HandedOver;

    const BookSearchPlaces places{state.DataFolderPath, DocumentsFolder().value_or(u""),
                                  PublicDocumentsFolder().value_or(u"")};
    const std::optional<std::u16string> found =
        FindStartupBook(commandLine, state.settings, places, [&] {
            return AskForFile(form, u"家計簿ファイルを開く", state.DataFolderPath,
                              u"Zemlarkファイル(*.dvb)|*.dvb|全てのファイル(*.*)|*.*");
        });
    if (found) {
        if (OpenBookFile(form, *found) == kBookInUseElsewhere)
            return StartupOutcome::Quit;
    } else {
        CreateNewBook(form, std::nullopt);
    }
    return CurrentBook() != nullptr ? StartupOutcome::BookOpen : StartupOutcome::NoBook;
}

} // namespace zl
