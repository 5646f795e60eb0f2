#include "ui/dialogs/FileDialogs.h"

#include "lib/AppUtils.h"
#include "lib/DateText.h"
#include "lib/FilePaths.h"
#include "lib/NumberFormat.h"
#include "platform/Folders.h"
#include "platform/Settings.h"
#include "store/book/dzCargo.h"
#include "store/file/KeptFiles.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLayout>
#include <QListView>
#include <QTreeView>

#include <algorithm>
#include <utility>

namespace zl {
namespace {

constexpr char16_t kNoSharedFolder[] =
    u"共有ドキュメントのフォルダが設定されていません。\n\n"
    u"ほかのユーザーと共有するフォルダを選ぶと、そこに品名ファイルを作成します。"
    u"選んだフォルダは次からも共有ドキュメントとして使います。\n\nフォルダを選びますか？";

constexpr char16_t kFileOfOpenBook[] = u"開いている家計簿が使っているファイルです。";
constexpr char16_t kBookFile[] = u"家計簿ファイルです。";
constexpr char16_t kSafetyCopyFile[] = u"家計簿の予備ファイルです。";
constexpr char16_t kBackupFile[] = u"家計簿のバックアップファイルです。";
constexpr char16_t kNameAnotherFile[] = u"には別の名前を指定してください。";

QString Q(std::u16string_view text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

// "*.txt" and "*.TXT" both, once each, in the order given; "*.*" is every
// file, with or without an extension.
QString BothCases(const QString& patterns) {
    QStringList out;
    for (const QString& pattern : patterns.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        if (pattern == QStringLiteral("*.*")) {
            out.push_back(QStringLiteral("*"));
            continue;
        }
        for (const QString& form : {pattern, pattern.toLower(), pattern.toUpper()})
            if (!out.contains(form))
                out.push_back(form);
    }
    return out.join(QLatin1Char(' '));
}

// The extension of the filter's first pattern ("dvb" of "*.dvb"), given to a
// name typed without one, so that the question before replacing a file asks
// about the file that will be written.
QString FirstExtension(std::u16string_view filter) {
    const QStringList parts = Q(filter).split(QLatin1Char('|'));
    if (parts.size() < 2 || !parts[1].startsWith(QStringLiteral("*.")))
        return {};
    const QString ext = parts[1].section(QLatin1Char(';'), 0, 0).mid(2);
    return ext.contains(QLatin1Char('*')) ? QString() : ext.toLower();
}

// The columns of the file dialog's list (those of QFileSystemModel).
constexpr int kSizeColumn = 1;
constexpr int kTypeColumn = 2;
constexpr int kModifiedColumn = 3;
// The file dialog's least width, in full-width characters of its font.
constexpr int kDialogWidthInKana = 52;

// A file's time of change as the program writes a date, with the time to
// the minute: "2024/12/16 09:05".
QString ModifiedText(const QDateTime& when) {
    if (!when.isValid())
        return {};
    const QDate day = when.date();
    return Q(FormatDate(PackDate(day.year(), day.month(), day.day()), u"/L")) +
           when.time().toString(QStringLiteral(" HH:mm"));
}

// A file's size as the program writes numbers: the bytes below 1 KB
// ("404 バイト"), else whole KB rounded up, so that no file with content
// reads 0 ("275 KB", "1,270 KB").
QString SizeText(qint64 bytes) {
    constexpr qint64 kKilo = 1024;
    if (bytes < kKilo)
        return Q(GroupedDigits(static_cast<double>(bytes)) + u" バイト");
    const qint64 kilos = (bytes + kKilo - 1) / kKilo;
    return Q(GroupedDigits(static_cast<double>(kilos)) + u" KB");
}

// The kinds of file the program reads and writes, by their extension in
// capitals; empty for any other kind, which the desktop names.
std::u16string_view ProgramFileKind(std::u16string_view extUpper) {
    static constexpr std::pair<std::u16string_view, std::u16string_view> kKinds[] = {
        {u"DVB", u"家計簿ファイル"},       {u"DVF", u"品名ファイル"},
        {u"MSR", u"品名マスターファイル"}, {u"BAK", u"バックアップファイル"},
        {u"$$$", u"家計簿の予備ファイル"}, {u"TXT", u"テキストファイル"},
        {u"CSV", u"CSVファイル"},          {u"OFX", u"OFX明細ファイル"},
        {u"QFX", u"QFX明細ファイル"},
    };
    for (const auto& [ext, name] : kKinds)
        if (ext == extUpper)
            return name;
    return {};
}

QString TypeText(const QFileSystemModel& files, const QModelIndex& source) {
    if (files.isDir(source))
        return QStringLiteral("フォルダー");
    const std::u16string path = files.filePath(source).toStdU16String();
    const std::u16string_view kind = ProgramFileKind(PathExtUpper(path).value_or(u""));
    return kind.empty() ? files.type(source) : Q(kind);
}

// The file dialog's list in the program's words: Qt takes the dates and the
// sizes from the system's locale, names a folder in English and the
// program's own files as of unknown kind, whatever language the program
// speaks.
class ProgramWordsFileList : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (role != Qt::DisplayRole || files == nullptr)
            return QIdentityProxyModel::data(index, role);
        const QModelIndex source = mapToSource(index);
        switch (index.column()) {
        case kModifiedColumn:
            return ModifiedText(files->lastModified(source));
        case kTypeColumn:
            return TypeText(*files, source);
        case kSizeColumn:
            return files->isDir(source) ? QString() : SizeText(files->size(source));
        default:
            return QIdentityProxyModel::data(index, role);
        }
    }
};

// The encodings offered below the names, in the readers' numbering.
QComboBox* AddEncodingChoice(QFileDialog& dialog) {
    auto* encodings = new QComboBox(&dialog);
    encodings->setObjectName(QStringLiteral("CmbEncoding"));
    encodings->addItems({QStringLiteral("自動判定"), QStringLiteral("日本語(Shift-JIS)"),
                         QStringLiteral("Unicode(UTF-8)"), QStringLiteral("Unicode(UTF-16)")});
    if (auto* layout = dialog.layout())
        layout->addWidget(encodings);
    return encodings;
}

// The width the side bar's widest place asks in the side bar's font, as
// the side bar lays its places out.
int WidestPlaceWidth(const QListView& places) {
    const int frame = 2 * places.frameWidth();
    const int padding = places.fontMetrics().horizontalAdvance(QLatin1Char('0'));
    return places.sizeHintForColumn(0) + 2 * places.spacing() + frame + padding;
}

// The places beside the list (コンピュータ, home and the like) show their
// names whole: Qt gives the side bar a width of its own, which a large font
// outgrows. A place is named once its folder has been read, so the side bar
// is widened again whenever its places change. It may still be widened by
// hand; it is never narrowed below its widest place.
void WidenPlacesForTheirNames(QFileDialog& dialog) {
    auto* places = dialog.findChild<QListView*>(QStringLiteral("sidebar"));
    if (places == nullptr || places->model() == nullptr)
        return;
    const auto fit = [places] { places->setMinimumWidth(WidestPlaceWidth(*places)); };
    fit();
    const QAbstractItemModel* model = places->model();
    QObject::connect(model, &QAbstractItemModel::dataChanged, places, fit);
    QObject::connect(model, &QAbstractItemModel::rowsInserted, places, fit);
    QObject::connect(model, &QAbstractItemModel::modelReset, places, fit);
}

// A writer's check of the name chosen: true when the name is refused (the
// user has been told); empty for a question that writes nothing.
using RefusedName = std::function<bool(const std::u16string& path)>;

// Qt's file dialog, asking whether to replace a file through the program's
// own message box (the one that is as wide as its title), in Qt's words; a
// name the writer refuses ends the question first, as cancelled.
class FileQuestionDialog : public QFileDialog {
public:
    FileQuestionDialog(QWidget* owner, const QString& title, const QString& folder,
                       RefusedName refused)
        : QFileDialog(owner, title, folder), refused_(std::move(refused)) {
        setOption(QFileDialog::DontConfirmOverwrite);
    }

    void accept() override {
        const QStringList files = selectedFiles();
        if (acceptMode() == QFileDialog::AcceptSave && !files.isEmpty()) {
            if (refused_ && refused_(files.first().toStdU16String())) {
                reject();
                return;
            }
            const QFileInfo chosen(files.first());
            if (chosen.exists() && !chosen.isDir() && !ReplaceAsked(chosen))
                return;
        }
        QFileDialog::accept();
    }

private:
    bool ReplaceAsked(const QFileInfo& chosen) {
        const QString question = QFileDialog::tr("%1 already exists.\nDo you want to replace it?")
                                     .arg(chosen.fileName());
        const std::u16string title = windowTitle().toStdU16String();
        return ShowMessageBox(question.toStdU16String(), title.c_str(), kMessageWarnYesNo) == 1;
    }

    RefusedName refused_;
};

std::optional<ChosenFile> ShowFileDialog(QWidget* owner, const FileDialogRequest& request,
                                         const RefusedName& refused) {
    FileQuestionDialog dialog(owner, Q(request.title), Q(request.folder), refused);
    ListInProgramWords(dialog);
    if (request.kind == FileDialogRequest::Kind::Folder) {
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::nullopt;
        return ChosenFile{dialog.selectedFiles().front().toStdU16String()};
    }
    const bool save = request.kind == FileDialogRequest::Kind::Save;
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setNameFilters(DialogNameFilters(request.filter));
    if (save)
        dialog.setDefaultSuffix(FirstExtension(request.filter));
    if (!request.fileName.empty())
        dialog.selectFile(Q(request.fileName));
    QComboBox* encodings = request.withEncodings && !save ? AddEncodingChoice(dialog) : nullptr;
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return ChosenFile{dialog.selectedFiles().front().toStdU16String(),
                      encodings != nullptr ? encodings->currentIndex() : 0};
}

// The kind of file a question is about; empty for a folder question and a
// filter that names no extension first, whose start is always the asker's.
QString FileKind(const FileDialogRequest& request) {
    if (request.kind == FileDialogRequest::Kind::Folder)
        return {};
    return FirstExtension(request.filter);
}

// The folder each kind of file was last chosen in is kept with the settings,
// by the extension the question's filter names first ("txt" for every text,
// "dvb" for books): an export and the import after it meet in one folder,
// in this run and the next.
std::u16string LastFolderValueName(const QString& kind) {
    return u"LastFolder_" + kind.toStdU16String();
}

void RememberLastFolder(const QString& kind, const std::u16string& chosen) {
    platform::SettingsStore::WriteString(LastFolderValueName(kind), PathDirPart(chosen));
    platform::SettingsStore::Sync();
}

// The request starting where its kind of file was last chosen, when that
// folder is still there.
FileDialogRequest StartingWhereLastChosen(FileDialogRequest request) {
    const QString kind = FileKind(request);
    if (kind.isEmpty())
        return request;
    const std::optional<std::u16string> last =
        platform::SettingsStore::ReadString(LastFolderValueName(kind));
    if (last && !last->empty() && QFileInfo(Q(*last)).isDir())
        request.folder = *last;
    return request;
}

FileDialogPresenter& Presenter() {
    static FileDialogPresenter presenter;
    return presenter;
}

// The question put to the dialog or to whoever answers in its place, whose
// answer is put to the writer's check as the dialog puts it.
std::optional<ChosenFile> Ask(QWidget* owner, const FileDialogRequest& asked,
                              const RefusedName& refused) {
    const FileDialogRequest request = StartingWhereLastChosen(asked);
    std::optional<ChosenFile> chosen;
    if (!Presenter())
        chosen = ShowFileDialog(owner, request, refused);
    else if (std::optional<std::u16string> path = Presenter()(owner, request);
             path && !(refused && refused(*path)))
        chosen = ChosenFile{std::move(*path)};
    if (const QString kind = FileKind(request); chosen && !kind.isEmpty())
        RememberLastFolder(kind, chosen->path);
    return chosen;
}

// Why the file at `path` is not to be written over, the first words of the
// refusal; empty when it may be.
std::u16string_view WhyNotWrittenOver(const dzCARGO* book, const std::u16string& path,
                                      WrittenFile written) {
    if (book != nullptr && KeptFileAt(*book, path) != KeptFile::None)
        return kFileOfOpenBook;
    switch (BookFileAt(path)) {
    case BookFile::SafetyCopy:
        return kSafetyCopyFile;
    case BookFile::DatedBackup:
        return kBackupFile;
    case BookFile::Book:
        return written == WrittenFile::Book ? std::u16string_view() : kBookFile;
    case BookFile::None:
        break;
    }
    return {};
}

} // namespace

void ListInProgramWords(QFileDialog& dialog) {
    // A desktop's own dialog would speak the desktop's language and show
    // none of the program's words: the program always shows Qt's.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setProxyModel(new ProgramWordsFileList(&dialog));
    // The size, type and date are shown whole, the name taking the rest.
    if (auto* list = dialog.findChild<QTreeView*>(QStringLiteral("treeView"))) {
        for (int column = 1; column <= kModifiedColumn; ++column)
            list->header()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
        list->header()->setStretchLastSection(false);
        list->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    }
    WidenPlacesForTheirNames(dialog);
    // Wide enough at every font size for a book's name beside them.
    const int wide = dialog.fontMetrics().horizontalAdvance(QString(kDialogWidthInKana, u'あ'));
    if (dialog.width() < wide)
        dialog.resize(wide, dialog.height());
}

QStringList DialogNameFilters(std::u16string_view filter) {
    const QStringList parts = Q(filter).split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype n = 0; n + 1 < parts.size(); n += 2) {
        QString description = parts[n];
        // The description names its patterns already: "テキストファイル(*.txt)".
        const qsizetype open = description.lastIndexOf(QLatin1Char('('));
        if (open > 0 && description.endsWith(QLatin1Char(')')))
            description.truncate(open);
        filters.push_back(description + QStringLiteral(" (") + BothCases(parts[n + 1]) +
                          QStringLiteral(")"));
    }
    return filters;
}

FileDialogPresenter SetFileDialogPresenter(FileDialogPresenter presenter) {
    FileDialogPresenter previous = std::move(Presenter());
    Presenter() = std::move(presenter);
    return previous;
}

std::optional<ChosenFile> AskFileAndEncoding(QWidget* owner, const FileDialogRequest& request) {
    return Ask(owner, request, {});
}

std::optional<std::u16string> AskFileName(QWidget* owner, const FileDialogRequest& request) {
    std::optional<ChosenFile> chosen = AskFileAndEncoding(owner, request);
    if (!chosen)
        return std::nullopt;
    return std::move(chosen->path);
}

std::optional<std::u16string> SharedFolderOrChoose(QWidget* owner) {
    if (std::optional<std::u16string> folder = PublicDocumentsFolder())
        return folder;
    if (ShowMessageBox(kNoSharedFolder, nullptr, kMessageAskYesNo) != 1)
        return std::nullopt;
    const std::optional<std::u16string> chosen =
        AskFileName(owner, {FileDialogRequest::Kind::Folder,
                            u"共有ドキュメントにするフォルダの選択",
                            platform::DocumentsFolder(),
                            {},
                            {}});
    if (!chosen || chosen->empty())
        return std::nullopt;
    platform::SetSharedDocumentsFolder(*chosen);
    return PublicDocumentsFolder();
}

bool RefuseWritingOverBookFile(const dzCARGO* book, const std::u16string& path,
                               std::u16string_view destination, WrittenFile written) {
    const std::u16string_view why = WhyNotWrittenOver(book, path, written);
    if (why.empty())
        return false;
    std::u16string message(why);
    message.append(destination).append(kNameAnotherFile).append(u"\n\n").append(path);
    ShowMessageBox(message, nullptr, kMessageInfo);
    return true;
}

std::optional<std::u16string> AskFileNameToWrite(QWidget* owner, const FileDialogRequest& request,
                                                 std::u16string_view destination,
                                                 WrittenFile written) {
    const RefusedName refused = [destination, written](const std::u16string& path) {
        return RefuseWritingOverBookFile(CurrentBook(), path, destination, written);
    };
    std::optional<ChosenFile> chosen = Ask(owner, request, refused);
    if (!chosen)
        return std::nullopt;
    return std::move(chosen->path);
}

} // namespace zl
