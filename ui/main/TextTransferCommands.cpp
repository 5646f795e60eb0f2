#include "ui/main/TextTransferCommands.h"

#include "lib/AppUtils.h"
#include "lib/FilePaths.h"
#include "lib/PackedDate.h"
#include "store/book/TextExport.h"
#include "store/book/TextImport.h"
#include "store/book/dzCargo.h"
#include "ui/dialogs/FileDialogs.h"
#include "ui/main/FileCommands.h"
#include "ui/main/MainWindow.h"
#include "ui/main/Startup.h"
#include "ui/widgets/JobProgress.h"

#include <QAction>
#include <QTabWidget>

#include <memory>
#include <optional>
#include <string>

namespace zl {

namespace {

using Kind = FileDialogRequest::Kind;

constexpr char16_t kExportFilter[] = u"テキストファイル(*.txt)|*.txt";
constexpr char16_t kBookImportFilter[] =
    u"テキストファイル(*.txt)|*.TXT|CSVファイル(*.csv)|*.csv|全てのファイル(*.*)|*.*";
constexpr char16_t kImportFilter[] =
    u"テキストファイル(*.txt)|*.txt|CSVファイル(*.csv)|*.csv|全てのファイル(*.*)|*.*";
constexpr char16_t kBookFilter[] = u"Zemlarkファイル(*.dvb)|*.dvb";
constexpr char16_t kImported[] = u"インポートが終了しました。";
constexpr char16_t kNotReopened[] =
    u"\n\n家計簿ファイルを開き直すことができなかったため、家計簿を閉じました。";

std::u16string DefaultFolder() {
    return DataFolder(kDataFolderName);
}

void Tell(const std::u16string& text) {
    ShowMessageBox(text, nullptr, kMessageInfo);
}

QString Q(std::u16string_view text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

constexpr char16_t kBookImportTitle[] = u"家計簿データ(テキスト形式)のインポート";

// Reads and checks a whole-book text beside the window, which keeps painting
// (the check reads only the item names); nullptr when the user cancelled or
// the file did not read (then it has been told).
std::unique_ptr<BookTextImport> ReadBookText(JobProgress& progress, const std::u16string& path,
                                             dzCARGO* book) {
    auto text = std::make_unique<BookTextImport>();
    progress.SetCaption(QStringLiteral("ファイルを読み込んでいます…"));
    std::u16string fault;
    const bool read = progress.RunAside([&] {
        fault = text->Read(path);
        if (fault.empty())
            fault = text->Check(book);
    });
    if (!read)
        return nullptr;
    if (!fault.empty()) {
        Tell(fault);
        return nullptr;
    }
    return text;
}

// Asks for the file to write, in the book's folder under today's dated
// name, and writes it; the writer gives its failure's message.
template <class Writer>
void ExportText(QWidget* owner, std::u16string_view title, std::u16string_view pattern,
                Writer&& write) {
    dzCARGO* book = CurrentBook();
    if (book == nullptr)
        return;
    const std::optional<std::u16string> chosen =
        AskFileNameToWrite(owner,
                           {Kind::Save, std::u16string(title), PathDirPart(book->BookPath().Str()),
                            DatedTextFileName(pattern, Today()), kExportFilter},
                           kExportDestination);
    if (!chosen)
        return;
    if (const std::u16string fault = write(*book, *chosen); !fault.empty())
        Tell(fault);
}

// An import that stopped part-way gave up what it did in memory: the book
// is opened again from its file, which never took any of it, so that the
// window shows the book as it is on disk, asking nothing. False when it
// could not be opened again: the window shows no book.
bool ReopenGivenUpBook(FileCommands& files) {
    dzCARGO* book = CurrentBook();
    if (book == nullptr || !book->FileKeptAsSaved())
        return true;
    return files.ReopenBookFromItsFile();
}

// Tells the outcome of an import, once the window shows the book as its
// file holds it, or that it shows none.
void TellImported(FileCommands& files, const std::u16string& fault) {
    TellOnceTheBookIsAsItsFile(files, fault.empty() ? std::u16string(kImported) : fault);
}

// Asks for the file to read into the open book and reads it, the reader
// asking first when the book holds some of what the file adds; tells the
// outcome unless the user said No there.
template <class Reader>
void ImportText(TWTallvaneForm& owner, FileCommands& files, std::u16string_view title,
                std::u16string_view filter, Reader&& read) {
    dzCARGO* book = CurrentBook();
    if (book == nullptr)
        return;
    const std::optional<std::u16string> chosen = AskFileName(
        &owner, {Kind::Open, std::u16string(title), DefaultFolder(), {}, std::u16string(filter)});
    if (!chosen)
        return;
    bool declined = false;
    const ImportConfirm confirm = [&](const std::u16string& question) {
        declined = ShowMessageBox(question, nullptr, kMessageAskYesNo) != 1;
        return !declined;
    };
    const std::u16string fault = read(*book, *chosen, confirm);
    if (!declined)
        TellImported(files, fault);
}

} // namespace

void TellOnceTheBookIsAsItsFile(FileCommands& files, std::u16string outcome) {
    if (!ReopenGivenUpBook(files))
        outcome += kNotReopened;
    Tell(outcome);
}

std::vector<std::pair<QAction*, std::function<void()>>>
TextTransferCommands::Commands(TWTallvaneForm& form) {
    auto unit = std::make_shared<TextTransferCommands>(form);
    auto carry = [&](const char* name, void (TextTransferCommands::*command)()) {
        return std::pair<QAction*, std::function<void()>>{form.ActionNamed(name),
                                                          [unit, command] { (*unit.*command)(); }};
    };
    std::vector<std::pair<QAction*, std::function<void()>>> commands{
        carry("ActionExport", &TextTransferCommands::ActionExportExecute),
        carry("ActionExportGoods", &TextTransferCommands::ActionExportGoodsExecute),
        carry("ActionExportEvent", &TextTransferCommands::ActionExportEventExecute),
        carry("ActionExportDiary", &TextTransferCommands::ActionExportDiaryExecute),
        carry("ActionImport", &TextTransferCommands::ActionImportExecute),
        carry("ActionImportGoods", &TextTransferCommands::ActionImportGoodsExecute),
        carry("ActionImportCreateNew", &TextTransferCommands::ActionImportCreateNewExecute),
        carry("ActionImportEvent", &TextTransferCommands::ActionImportEventExecute),
        carry("ActionImportDiary", &TextTransferCommands::ActionImportDiaryExecute),
    };
    std::erase_if(commands, [](const auto& command) { return command.first == nullptr; });
    return commands;
}

void TextTransferCommands::ActionExportExecute() {
    ExportText(&form_, u"家計簿データ(テキスト形式)のエクスポート", kBookTextNamePattern,
               [this](dzCARGO& book, const std::u16string& path) {
                   JobProgress progress(&form_, QStringLiteral("家計簿データのエクスポート"), 1);
                   return ExportBookText(book, path, progress.Report());
               });
}

void TextTransferCommands::ActionExportGoodsExecute() {
    ExportText(&form_, u"ユーザー登録品名のエクスポート", u"dz登録品名%02d%02d%02d.txt",
               ExportPersonalItems);
}

void TextTransferCommands::ActionExportEventExecute() {
    ExportText(&form_, u"予定・記念日のエクスポート", u"dzSchedule%02d%02d%02d.txt", ExportPlans);
}

void TextTransferCommands::ActionExportDiaryExecute() {
    ExportText(&form_, u"日記・メモのエクスポート", u"dzDiary%02d%02d%02d.txt", ExportDiary);
}

// The text is read and checked; the user is asked about the lines the book
// cannot take, told of the accounts it makes, told what it adds and asked;
// only a Yes to each lets it into the book. One progress window stays up from the read
// to the save.
void TextTransferCommands::ActionImportExecute() {
    dzCARGO* book = CurrentBook();
    if (book == nullptr)
        return;
    const std::optional<std::u16string> chosen =
        AskFileName(&form_, {Kind::Open, kBookImportTitle, DefaultFolder(), {}, kBookImportFilter});
    if (!chosen)
        return;
    std::u16string fault;
    {
        JobProgress progress(&form_, Q(kBookImportTitle), 1);
        const std::unique_ptr<BookTextImport> text = ReadBookText(progress, *chosen, book);
        if (text == nullptr)
            return;
        if (const std::u16string refusal = text->Plan(*book); !refusal.empty()) {
            Tell(refusal);
            return;
        }
        const std::optional<BookTextCounts> counts = text->Count(*book, progress.Report());
        if (!counts)
            return;
        // The question is the way out from here: the window offers no cancel.
        progress.BeginWriting();
        progress.SetCaption(QStringLiteral("インポートするかどうかの確認を待っています…"));
        if (!text->AskFirst(*book, book->GetPrompts()) ||
            ShowMessageBox(BookTextQuestion(*counts), nullptr, kMessageAskYesNo) != 1)
            return;
        fault = text->Apply(*book, progress.Report());
    }
    TellImported(files_, fault);
}

void TextTransferCommands::ActionImportGoodsExecute() {
    ImportText(form_, files_, u"品名データ(テキスト形式)のインポート", kImportFilter,
               ImportPersonalItems);
}

void TextTransferCommands::ActionImportEventExecute() {
    ImportText(form_, files_, u"予定・記念日のインポート", kImportFilter, ImportPlans);
}

void TextTransferCommands::ActionImportDiaryExecute() {
    ImportText(form_, files_, u"日記・メモのインポート", kImportFilter, ImportDiary);
}

void TextTransferCommands::ActionImportCreateNewExecute() {
    const std::optional<std::u16string> text =
        AskFileName(&form_, {Kind::Open,
                             u"家計簿データ(テキスト形式)をインポートして新規作成",
                             DefaultFolder(),
                             {},
                             kExportFilter});
    if (!text)
        return;
    // The text is read and checked before the open book is closed: a file
    // that does not read, or a cancel, leaves everything as it was.
    std::unique_ptr<BookTextImport> read;
    {
        JobProgress progress(&form_, Q(kBookImportTitle), 1);
        read = ReadBookText(progress, *text, nullptr);
    }
    if (read == nullptr)
        return;
    if (!CloseBook(&form_))
        return;
    const std::u16string folder = DefaultFolder();
    const std::optional<std::u16string> chosen = AskFileNameToWrite(
        &form_, {Kind::Save, u"作成する家計簿ファイル名", folder, NewBookName(folder), kBookFilter},
        kNewBookDestination, WrittenFile::Book);
    if (!chosen)
        return;
    // The name the extension changed is put to the writers' rule as well.
    const std::optional<std::u16string> path = PathChangeExt(*chosen, u"dvb");
    if (!path ||
        RefuseWritingOverBookFile(CurrentBook(), *path, kNewBookDestination, WrittenFile::Book))
        return;
    // A place that takes no new book is told before the open book is
    // closed.
    if (const std::u16string refused = NewBookPlaceFault(*path); !refused.empty()) {
        Tell(refused);
        return;
    }
    // The text makes its book with none open; a book that is not made
    // leaves the one that was open as it was.
    files_.ChangeBook([&]() -> MadeNextBook {
        std::u16string fault;
        {
            JobProgress progress(&form_, QStringLiteral("家計簿データから新規作成"), 1);
            fault = ImportIntoNewBook(*read, *path, {}, progress.Report());
        }
        if (!fault.empty())
            return MadeNextBook::Failed(fault);
        return NextBook{*path};
    });
}

} // namespace zl
