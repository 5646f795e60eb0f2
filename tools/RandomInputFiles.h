#pragma once

#include <QString>
#include <QStringList>

#include <string>
#include <string_view>

// The files the random-input run answers the program's file questions with.
namespace zl::random_input {

// Writes the sample files into `home`/samples before the program starts:
// the book's own text export and a small book's, its plans, diary and item
// names as text (each with a line the import asks about), the statement
// files of the layouts the readers know, and files that do not read (junk,
// empty files, folders named as files). Empty on success, else the reason.
std::string MakeSampleFiles(const QString& home, const QString& bookPath);

// One file question as the run answers it.
struct FileQuestion {
    enum class Kind { Open, Save, Folder };
    Kind kind = Kind::Open;
    QString title;
    // The extensions the question's filter names, in its order, without
    // the "all files" patterns ("txt", "csv").
    QStringList extensions;
};

// The extensions of a filter as the program writes it ("description|
// pattern|..."), and of the name filters of a file dialog ("CSV (*.csv)").
QStringList ExtensionsOfFilter(std::u16string_view filter);
QStringList ExtensionsOfNameFilters(const QStringList& nameFilters);

// The sample files of the kind the question asks for (a book text for the
// book import, a statement for the statement import, ...), and besides
// them the files of the run's book folder that the question's filter names
// (what the run's exports wrote, books, backups, item-name files).
QStringList FilesOfKind(const QString& home, const FileQuestion& question);
// Every sample file, whatever it holds.
QStringList AllSamples(const QString& home);
// The samples that do not read, those the question's filter names first.
QStringList FilesThatDoNotRead(const QString& home, const FileQuestion& question);
// Files of the run's book folder the question's filter names.
QStringList BookFolderFiles(const QString& home, const FileQuestion& question);
// A name in a folder that does not exist.
QString NameInMissingFolder(const QString& home, const FileQuestion& question);

} // namespace zl::random_input
