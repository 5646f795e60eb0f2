#pragma once

#include "platform/gui/DisplayProbe.h"

#include <optional>
#include <string>
#include <vector>

namespace zl {

// What a start's command line asks for, read before the application object
// is made, so that a question about the program is answered without a
// display.
struct CommandLineRequest {
    enum class Action {
        Run,     // the window, on the files named
        Help,    // --help, -h: the usage on standard output
        Version, // --version: the version on standard output
        Refuse,  // an option the program does not know: `refusal`
    };
    Action action = Action::Run;
    // The book or statement file the start names (several words of a path
    // given with blanks and no quotes); after "--" a name may start with "-".
    std::vector<std::u16string> files;
    // The options Qt takes itself (-platform NAME, -display NAME, -session
    // ID, ...), for the application object, with the program's name first.
    std::vector<std::string> qtArguments;
    // The one line that tells why the command line is refused.
    std::string refusal;
};

// Reads the arguments as the program was given them, its name first.
CommandLineRequest ReadCommandLine(const std::vector<std::string>& arguments);

// The text --help prints: the arguments, the options and the files the
// program keeps, as its manual page names them.
std::string UsageText();
// The text --version prints: "zemlark VERSION".
std::string VersionText();

// The window systems Qt will try for the window, in its order: the
// -platform option's or else QT_QPA_PLATFORM's list (names without their
// options), else its own choice (Wayland first in a Wayland session, then X).
std::vector<std::string> PlatformsToTry(const CommandLineRequest& request);

// Whether one of those platforms can take the window.
struct DisplayCheck {
    // The one line a start ends with (exit code 1) when none can: an X
    // display (the -display option's, else DISPLAY) that is not set or does
    // not answer, a Wayland platform Qt has no plugin for or whose
    // compositor does not answer; nullopt when one can, or when it is a
    // platform that needs no display (offscreen and the like) or one left to
    // Qt.
    std::optional<std::string> refusal;
    // The X display's connection when it is X that answered, to keep until
    // the application object has connected.
    platform::XConnection x;
};
DisplayCheck CheckDisplay(const CommandLineRequest& request);

// A request other than Run answered on standard output or standard error;
// the exit code (0 for help and version, 2 for a refused command line).
int AnswerWithoutWindow(const CommandLineRequest& request);

} // namespace zl
