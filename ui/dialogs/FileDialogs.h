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
// The one check of every writer of a file the user names: true, and the
// user told, when `book` is open and `path` names a file it keeps
// (KeptFileAt: its book file, its safety copy, its item-name file, its dated
// backups), which is then left as it is. `destination` names what the file
// was to be in the message: "開いている家計簿が使っているファイルです。" +
// destination + "には別の名前を指定してください。" and the path.
bool RefuseWritingOverBookFile(const dzCARGO* book, const std::u16string& path,
                               std::u16string_view destination);
// What the writers call their files in that message.
inline constexpr char16_t kExportDestination[] = u"エクスポート";
inline constexpr char16_t kPrintFileDestination[] = u"印刷するPDFファイル";
inline constexpr char16_t kSaveAsDestination[] = u"保存先";
inline constexpr char16_t kNewBookDestination[] = u"新しい家計簿ファイル";
inline constexpr char16_t kItemFileCopyDestination[] = u"品名ファイルのコピー先";

} // namespace zl
