/*
 * Turns the parameters after the program's name into a classified request and picks the book that
 * start-up opens. ReadCommandLine rebuilds a path split at blanks and sorts it by extension into
 * book, statement or other. FindStartupBook tries the command-line book, then the StartingFile
 * setting's book, then the default book in the search folders. It returns the first of these that
 * exists as a regular file.
 */
#include "ui/main/BookSearch.h"

#include "lib/FilePaths.h"

#include <QFileInfo>
#include <QString>

namespace zl {
namespace {

bool IsFile(const std::u16string& path) {
    return !path.empty() && QFileInfo(QString::fromStdU16String(path)).isFile();
}

bool HasExtension(const std::u16string& parameter) {
    const std::optional<std::u16string> ext = PathExtUpper(parameter);
    return ext && !ext->empty();
}

} // namespace

bool IsBookFilePath(std::u16string_view path) {
    return PathExtUpper(path).value_or(u"") == u"DVB";
}

CommandLineRequest ReadCommandLine(const std::vector<std::u16string>& parameters) {
    CommandLineRequest request;
    if (parameters.empty())
        return request;
    if (parameters.size() == 1) {
        request.path = parameters.front();
    } else {
        // Parameters are joined with one blank until one has an extension: "My", "Book.dvb" gives
        // "My Book.dvb". If none has one, the path stays empty and the kind is None.
        std::u16string joined;
        bool ended = false;
        for (const std::u16string& parameter : parameters) {
            if (!joined.empty())
                joined += u' ';
            joined += parameter;
            if (HasExtension(parameter)) {
                ended = true;
                break;
            }
        }
        if (ended)
            request.path = joined;
    }
    const std::u16string ext = PathExtUpper(request.path).value_or(u"");
    if (IsBookFilePath(request.path))
        request.kind = CommandLineRequest::Kind::Book;
    else if (ext == u"OFX" || ext == u"CSV" || ext == u"TXT")
        request.kind = CommandLineRequest::Kind::Statement;
    else
        request.kind =
            request.path.empty() ? CommandLineRequest::Kind::None : CommandLineRequest::Kind::Other;
    return request;
}

std::optional<std::u16string>
FindStartupBook(const CommandLineRequest& commandLine, const UserSettings& settings,
                const BookSearchPlaces& places,
                const std::function<std::optional<std::u16string>()>& askForBook) {
    if (commandLine.kind == CommandLineRequest::Kind::Book && IsFile(commandLine.path))
        return commandLine.path;
    if (settings.StartingFile == 1) {
        // A cancelled or nonexistent answer is not final: the search goes on to the default book.
        if (std::optional<std::u16string> chosen = askForBook(); chosen && IsFile(*chosen))
            return chosen;
    } else if ((settings.StartingFile == 2 || settings.StartingFile == 3) &&
               IsFile(settings.FavoriteFile)) {
        return settings.FavoriteFile;
    }
    // With no data folder, Documents comes first and is looked at twice.
    const std::u16string& first = places.dataFolder.empty() ? places.documents : places.dataFolder;
    for (const std::u16string* folder : {&first, &places.documents, &places.sharedDocuments}) {
        if (folder->empty())
            continue;
        const std::u16string candidate = *folder + kDefaultBookName;
        if (IsFile(candidate))
            return candidate;
    }
    return std::nullopt;
}

} // namespace zl
