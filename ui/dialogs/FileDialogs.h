#pragma once

#include <QStringList>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

class QFileDialog;
class QWidget;

namespace zl {

// One question for a file name: opening an existing file, naming one to
// save or choosing an existing folder. `filter` is written as the program has always written it:
// "description|pattern|description|pattern".
struct FileDialogRequest {
    enum class Kind { Open, Save, Folder };
    Kind kind = Kind::Open;
    std::u16string title;
    std::u16string folder;
    std::u16string fileName;
    std::u16string filter;
    // An open question for a text file also offers, below the names, the
    // encoding to read it in when it has no byte-order mark: 自動判定,
    // 日本語(Shift-JIS), Unicode(UTF-8), Unicode(UTF-16).
    bool withEncodings = false;
};

// A file chosen to be read, with its encoding in the readers' numbering (0
// 自動判定, 1 Shift-JIS, 2 UTF-8, 3 UTF-16; always 0 when the question
// offered no choice).
struct ChosenFile {
    std::u16string path;
    int encoding = 0;
};

// The filter as the file dialog takes it ("description (patterns)" per entry).
// The system's names are case-sensitive, so a pattern of one case also
// matches the other ("*.txt" takes "*.TXT" too).
QStringList DialogNameFilters(std::u16string_view filter);

// The dialog's list of files in the program's words under any LANG: the
// times of change as the program writes a time, the sizes with its digits
// ("404 バイト", "1,270 KB"), a folder as "フォルダー" and the program's own
// files by their kind ("家計簿ファイル"). The dialog is Qt's, never the
// desktop's. Every file dialog of the program is given it before it is shown.
void ListInProgramWords(QFileDialog& dialog);

// Whoever answers: the desktop's file dialog in the program, a script in
// tests. nullopt when the user cancelled.
using FileDialogPresenter =
    std::function<std::optional<std::u16string>(QWidget* owner, const FileDialogRequest&)>;
// Returns the presenter it replaces; an empty presenter restores the dialog.
FileDialogPresenter SetFileDialogPresenter(FileDialogPresenter presenter);

// Asks the question; the chosen path, or nullopt when cancelled. A save
// question asks before a file that exists is replaced. A question for a file
// starts in the folder where a file of its kind (the filter's first
// extension) was last chosen, in this run or an earlier one (kept with the
// settings), else in `request.folder`.
std::optional<std::u16string> AskFileName(QWidget* owner, const FileDialogRequest& request);
// The same, with the encoding chosen (自動判定 when a presenter answers).
std::optional<ChosenFile> AskFileAndEncoding(QWidget* owner, const FileDialogRequest& request);

// The shared documents folder. When none is set, says so and lets the user
// choose one, which is kept as the shared documents folder from then on;
// nullopt when none is set and the user chose none.
std::optional<std::u16string> SharedFolderOrChoose(QWidget* owner);

class dzCARGO;
// What a writer makes of the file it names: a book (a new book, a book saved
// under another name), which may replace another book once the user has
// said so, or any other file, which never replaces one.
enum class WrittenFile { Other, Book };

// The one check of every writer of a file the user names: true, and the user
// told, when `path` names a file that is not to be written over, which is
// then left as it is:
// - a file the open book keeps (KeptFileAt: its book file, its safety copy,
//   its item-name file, its dated backups): "開いている家計簿が使っている
//   ファイルです。";
// - any book's safety copy or dated backup (BookFileAt): "家計簿の予備
//   ファイルです。", "家計簿のバックアップファイルです。";
// - another book (a file whose header reads as a book's), unless the writer
//   writes a book: "家計簿ファイルです。".
// `destination` names what the file was to be, after that: + destination +
// "には別の名前を指定してください。" and the path.
bool RefuseWritingOverBookFile(const dzCARGO* book, const std::u16string& path,
                               std::u16string_view destination,
                               WrittenFile written = WrittenFile::Other);

// The save question of a writer of a file the user names: the name chosen is
// put to RefuseWritingOverBookFile with the open book before the question
// whether to replace the file there is asked, and a name it refuses ends the
// question as cancelled (nullopt).
std::optional<std::u16string> AskFileNameToWrite(QWidget* owner, const FileDialogRequest& request,
                                                 std::u16string_view destination,
                                                 WrittenFile written = WrittenFile::Other);
// What the writers call their files in that message.
inline constexpr char16_t kExportDestination[] = u"エクスポート";
inline constexpr char16_t kPrintFileDestination[] = u"印刷するPDFファイル";
inline constexpr char16_t kSaveAsDestination[] = u"保存先";
inline constexpr char16_t kNewBookDestination[] = u"新しい家計簿ファイル";
inline constexpr char16_t kItemFileCopyDestination[] = u"品名ファイルのコピー先";

} // namespace zl
