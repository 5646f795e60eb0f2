#include "tools/RandomInputFiles.h"

#include "lib/Tree.h"
#include "store/book/TextExport.h"
#include "store/book/dzCargo.h"
#include "tools/BookMaker.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <memory>

namespace zl::random_input {
namespace {

// The sample folders, one for each kind of file a question asks for.
constexpr char kBookTexts[] = "book-text";
constexpr char kPlans[] = "plans";
constexpr char kDiaries[] = "diary";
constexpr char kItemNames[] = "item-names";
constexpr char kStatements[] = "statements";
constexpr char kNotReading[] = "not-reading";

constexpr int kSmallBookEntries = 300;
constexpr std::int32_t kExpenses = 40000002; // 支出の部

QString SamplesOf(const QString& home) {
    return home + QStringLiteral("/samples");
}

QString FolderOf(const QString& home, const char* kind) {
    return SamplesOf(home) + QLatin1Char('/') + QLatin1String(kind);
}

QString BookFolderIn(const QString& home) {
    return home + QStringLiteral("/Documents/Tallvane");
}

bool Write(const QString& path, std::string_view bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes.data(), static_cast<qint64>(bytes.size())) ==
               static_cast<qint64>(bytes.size());
}

std::string Utf8(std::u16string_view text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())).toStdString();
}

// An expense category of the master tree and its first item: the names the
// item-name text refers to.
struct Category {
    std::string name;
    std::string firstItem;
};
Category FirstExpenseCategory(dzCARGO& book) {
    const TNode* expenses = book.ItemTree().FindById(kExpenses);
    const TNode* category = expenses != nullptr ? expenses->FirstChild() : nullptr;
    if (category == nullptr)
        return {};
    const TNode* item = category->FirstChild();
    return {Utf8(category->Text().View()), item != nullptr ? Utf8(item->Text().View()) : ""};
}

// The texts of the run's book: the book itself, its plans and its diary as
// the export writes them, and item names. The plans end with a line of a
// kind the import does not know and the item names hold a name already
// there and one under a missing parent, so that each import asks; the
// diary's dates all have their diary already, so its import asks too.
std::string WriteBookTexts(const QString& home, const QString& bookPath) {
    std::string error;
    const std::unique_ptr<dzCARGO> book = BookMaker::OpenBookFile(bookPath.toStdU16String(), error);
    if (book == nullptr)
        return error;
    const Category category = FirstExpenseCategory(*book);
    const bool written =
        Write(FolderOf(home, kBookTexts) + QStringLiteral("/dzBackup-book.txt"), BookText(*book)) &&
        Write(FolderOf(home, kPlans) + QStringLiteral("/dzSchedule-book.txt"),
              PlansText(*book) + "会議\t2024/05/01\t10:00\t2024/05/01\t11:00\t定例会\r\n") &&
        Write(FolderOf(home, kDiaries) + QStringLiteral("/dzDiary-book.txt"), DiaryText(*book)) &&
        Write(FolderOf(home, kItemNames) + QStringLiteral("/dz登録品名-book.txt"),
              PersonalItemsText(*book) + "個人品名\tランダム入力の品名\t" + category.name +
                  "\r\n個人品名\t" + category.firstItem + "\t" + category.name +
                  "\r\n個人品名\t親のない品名\tない親の品名\r\n");
    book->Close();
    return written ? std::string() : "cannot write the book's texts";
}

// The text export of a small book of its own, as an ordinary book writes it.
std::string WriteSmallBookText(const QString& home) {
    const QString folder = SamplesOf(home) + QStringLiteral("/small");
    QDir().mkpath(folder);
    const std::u16string path = (folder + QStringLiteral("/small.dvb")).toStdU16String();
    std::string error = BookMaker::MakeBookFile(path, kSmallBookEntries);
    if (!error.empty())
        return error;
    const std::unique_ptr<dzCARGO> book = BookMaker::OpenBookFile(path, error);
    if (book == nullptr)
        return error;
    const bool written =
        Write(FolderOf(home, kBookTexts) + QStringLiteral("/dzBackup-small.txt"), BookText(*book));
    book->Close();
    return written ? std::string() : "cannot write the small book's text";
}

// The statement files the readers' tests read: every layout they know, a
// few with faults.
void CopyStatements(const QString& home) {
    const QDir samples(QStringLiteral(ZL_STATEMENT_SAMPLES));
    for (const QString& name : samples.entryList(QDir::Files))
        QFile::copy(samples.filePath(name), FolderOf(home, kStatements) + QLatin1Char('/') + name);
}

// Junk and empty files of each extension a question names, and folders
// named as files.
bool WriteFilesThatDoNotRead(const QString& home) {
    const QString folder = FolderOf(home, kNotReading);
    bool written = true;
    for (const char* extension : {"txt", "csv", "ofx", "dvb", "dvf", "bak"}) {
        const QString ext = QLatin1String(extension);
        written = written &&
                  Write(folder + QStringLiteral("/junk.") + ext,
                        std::string_view("\x00\xff\xfe\x01junk\x1a\r\n\x81\x40", 13)) &&
                  Write(folder + QStringLiteral("/empty.") + ext, {}) &&
                  QDir().mkpath(folder + QStringLiteral("/folder.") + ext);
    }
    return written;
}

QStringList PathsIn(const QString& folder, const QStringList& extensions, bool withFolders) {
    QStringList patterns;
    for (const QString& extension : extensions)
        patterns << QStringLiteral("*.") + extension;
    QDir::Filters filters = QDir::Files | QDir::NoDotAndDotDot;
    if (withFolders)
        filters |= QDir::Dirs;
    QStringList paths;
    for (const QString& name :
         QDir(folder).entryList(patterns, filters, QDir::Name | QDir::IgnoreCase))
        paths << folder + QLatin1Char('/') + name;
    return paths;
}

// The sample folder of the kind of file the question asks for; none for a
// question the samples hold nothing for (books, backups, item-name files).
const char* SampleKindOf(const FileQuestion& question) {
    if (question.extensions.contains(QStringLiteral("txt"))) {
        if (question.title.contains(QStringLiteral("予定")))
            return kPlans;
        if (question.title.contains(QStringLiteral("日記")))
            return kDiaries;
        if (question.title.contains(QStringLiteral("品名")))
            return kItemNames;
        return kBookTexts;
    }
    if (question.extensions.contains(QStringLiteral("csv")) ||
        question.extensions.contains(QStringLiteral("ofx")))
        return kStatements;
    return nullptr;
}

QStringList Extensions(const QStringList& patterns) {
    QStringList extensions;
    static const QRegularExpression kPattern(QStringLiteral("^\\*\\.([A-Za-z0-9]+)$"));
    for (const QString& pattern : patterns) {
        const QRegularExpressionMatch match = kPattern.match(pattern.trimmed());
        if (match.hasMatch() && !extensions.contains(match.captured(1).toLower()))
            extensions << match.captured(1).toLower();
    }
    return extensions;
}

} // namespace

std::string MakeSampleFiles(const QString& home, const QString& bookPath) {
    for (const char* kind : {kBookTexts, kPlans, kDiaries, kItemNames, kStatements, kNotReading})
        QDir().mkpath(FolderOf(home, kind));
    if (std::string error = WriteBookTexts(home, bookPath); !error.empty())
        return error;
    if (std::string error = WriteSmallBookText(home); !error.empty())
        return error;
    CopyStatements(home);
    return WriteFilesThatDoNotRead(home) ? std::string()
                                         : "cannot write the files that do not read";
}

QStringList ExtensionsOfFilter(std::u16string_view filter) {
    const QStringList parts =
        QString::fromUtf16(filter.data(), static_cast<qsizetype>(filter.size())).split('|');
    QStringList patterns;
    for (qsizetype n = 1; n < parts.size(); n += 2)
        patterns << parts[n].split(QLatin1Char(';'));
    return Extensions(patterns);
}

QStringList ExtensionsOfNameFilters(const QStringList& nameFilters) {
    QStringList patterns;
    static const QRegularExpression kInParentheses(QStringLiteral("\\(([^)]*)\\)"));
    for (const QString& filter : nameFilters)
        for (const QRegularExpressionMatch& match : kInParentheses.globalMatch(filter))
            patterns << match.captured(1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return Extensions(patterns);
}

QStringList FilesOfKind(const QString& home, const FileQuestion& question) {
    QStringList files;
    if (const char* kind = SampleKindOf(question))
        files << PathsIn(FolderOf(home, kind), question.extensions, false);
    return files << BookFolderFiles(home, question);
}

QStringList AllSamples(const QString& home) {
    QStringList files;
    QDirIterator walk(SamplesOf(home), QDir::Files, QDirIterator::Subdirectories);
    while (walk.hasNext())
        files << walk.next();
    files.sort();
    return files;
}

QStringList FilesThatDoNotRead(const QString& home, const FileQuestion& question) {
    const QStringList first = question.extensions.mid(0, 1);
    const QStringList files = PathsIn(FolderOf(home, kNotReading), first, true);
    return files.isEmpty() ? PathsIn(FolderOf(home, kNotReading), {}, true) : files;
}

QStringList BookFolderFiles(const QString& home, const FileQuestion& question) {
    if (question.extensions.isEmpty())
        return {};
    const QString folder = BookFolderIn(home);
    QStringList files = PathsIn(folder, question.extensions, false);
    // The dated backups lie in a folder of their own beside the book.
    if (question.extensions.contains(QStringLiteral("bak")))
        files << PathsIn(folder + QStringLiteral("/tvBackup"), question.extensions, false);
    return files;
}

QString NameInMissingFolder(const QString& home, const FileQuestion& question) {
    const QString extension = question.extensions.value(0, QStringLiteral("txt"));
    return question.kind == FileQuestion::Kind::Folder
               ? home + QStringLiteral("/missing/folder")
               : home + QStringLiteral("/missing/name.") + extension;
}

} // namespace zl::random_input
