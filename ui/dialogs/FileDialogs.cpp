#include "ui/dialogs/FileDialogs.h"

#include "lib/AppUtils.h"
#include "lib/FilePaths.h"
#include "platform/Folders.h"
#include "store/book/dzCargo.h"
#include "store/file/FileCopies.h"

#include <QFileDialog>

namespace zl {
namespace {

constexpr char16_t kNoSharedFolder[] =
    u"共有ドキュメントのフォルダが設定されていません。\n\n"
    u"ほかのユーザーと共有するフォルダを選ぶと、そこに品名ファイルを作成します。"
    u"選んだフォルダは次からも共有ドキュメントとして使います。\n\nフォルダを選びますか？";

constexpr char16_t kExportOverBookFile[] =
    u"開いている家計簿が使っているファイルです。エクスポートには別の名前を指定してください。";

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

std::optional<std::u16string> ShowFileDialog(QWidget* owner, const FileDialogRequest& request) {
    QFileDialog dialog(owner, Q(request.title), Q(request.folder));
    if (request.kind == FileDialogRequest::Kind::Folder) {
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::nullopt;
        return dialog.selectedFiles().front().toStdU16String();
    }
    const bool save = request.kind == FileDialogRequest::Kind::Save;
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setNameFilters(DialogNameFilters(request.filter));
    if (save)
        dialog.setDefaultSuffix(FirstExtension(request.filter));
    if (!request.fileName.empty())
        dialog.selectFile(Q(request.fileName));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().front().toStdU16String();
}

FileDialogPresenter& Presenter() {
    static FileDialogPresenter presenter;
    return presenter;
}

} // namespace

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

std::optional<std::u16string> AskFileName(QWidget* owner, const FileDialogRequest& request) {
    if (Presenter())
        return Presenter()(owner, request);
    return ShowFileDialog(owner, request);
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

bool RefuseExportOverBookFile(const dzCARGO& book, const std::u16string& path) {
    for (const std::u16string& used : {book.BookPath().Str(), book.ItemTree().Path().Str()}) {
        if (!used.empty() && (path == used || IsSameFile(path, used))) {
            ShowMessageBox(kExportOverBookFile, nullptr, kMessageInfo);
            return true;
        }
    }
    return false;
}

} // namespace zl
