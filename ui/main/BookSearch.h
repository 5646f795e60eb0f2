#pragma once

#include "ui/main/RegistrySettings.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zl {

// What the command line asks for.
struct CommandLineRequest {
    enum class Kind { None, Book, Statement, Other };
    Kind kind = Kind::None;
    // The path as given; parameters of a path with blanks given without
    // quotes are joined again up to the first that has an extension.
    std::u16string path;
};

// The parameters after the program's name.
// Whether the path names a book file (".dvb", any case).
bool IsBookFilePath(std::u16string_view path);

CommandLineRequest ReadCommandLine(const std::vector<std::u16string>& parameters);

// The name of the book a new user starts with.
inline constexpr char16_t kDefaultBookName[] = u"ユーザーの通帳.dvb";

// Where start-up looks for the book to open, in order.
struct BookSearchPlaces {
    std::u16string dataFolder;      // with '/', empty when it does not exist
    std::u16string documents;       // with '/', empty when none
    std::u16string sharedDocuments; // with '/', empty when none
};

// The first existing file of: the command-line book, the book of the
// StartingFile setting (1 asks through `askForBook`), the default book in the
// data folder (Documents when there is none), in Documents, in the shared
// documents folder. nullopt when none exists.
std::optional<std::u16string>
FindStartupBook(const CommandLineRequest& commandLine, const UserSettings& settings,
                const BookSearchPlaces& places,
                const std::function<std::optional<std::u16string>()>& askForBook);

} // namespace zl
