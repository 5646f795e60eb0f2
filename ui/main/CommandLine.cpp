/*
 * Parses the raw arguments into a request that keeps the program's own files apart from the Qt
 * options meant for the application object. Help, version and refusals are answered on the
 * terminal without a window. CheckDisplay looks ahead at the platforms Qt would try, named by
 * -platform, QT_QPA_PLATFORM or the session. It reports why none can open a window, or hands back
 * the X connection it made when one succeeds. AnswerWithoutWindow prints what the action asks for
 * and gives the exit code: 0 for help and version, 2 for a refused command line.
 */
#include "ui/main/CommandLine.h"

#include "platform/Folders.h"
#include "platform/gui/DisplayProbe.h"
#include "ui/dialogs/AboutBox.h"

#include <QString>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <utility>

namespace zl {
namespace {

// Used in every message, and as the program's name when no arguments are given.
constexpr std::string_view kProgram = "zemlark";

// The options of Qt's application object that every Qt program takes: those
// followed by a value, and those standing alone. The session manager starts
// a saved session's program again with "-session ID".
constexpr std::array<std::string_view, 12> kQtOptionsWithValue = {
    "-platform",        "-platformpluginpath",
    "-platformtheme",   "-plugin",
    "-display",         "-session",
    "-style",           "-stylesheet",
    "-qwindowgeometry", "-qwindowtitle",
    "-qwindowicon",     "-name"};
constexpr std::array<std::string_view, 4> kQtFlags = {"-reverse", "-nograb", "-dograb", "-sync"};

// The Qt platforms that open no window on a display.
constexpr std::array<std::string_view, 7> kPlatformsWithoutDisplay = {
    "offscreen", "minimal", "minimalegl", "linuxfb", "eglfs", "vnc", "vkkhrdisplay"};

template <std::size_t N>
bool OneOf(const std::array<std::string_view, N>& names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Arguments arrive in the locale's 8-bit encoding, so a file name is decoded with it into UTF-16.
std::u16string FromLocal(const std::string& argument) {
    return QString::fromLocal8Bit(argument.data(), static_cast<qsizetype>(argument.size()))
        .toStdU16String();
}

std::string Local(const std::u16string& text) {
    return QString::fromStdU16String(text).toLocal8Bit().toStdString();
}

// The message reads "zemlark: ", then the reason, then the hint to the help option. Action::Refuse
// makes AnswerWithoutWindow print it and return 2.
CommandLineRequest Refused(std::string why) {
    CommandLineRequest request;
    request.action = CommandLineRequest::Action::Refuse;
    request.refusal = std::string(kProgram) + ": " + why + " (zemlark --help tells the options)";
    return request;
}

// The value of a Qt option the arguments give (the last one given).
std::optional<std::string> QtOptionValue(const std::vector<std::string>& qtArguments,
                                         std::string_view option) {
    std::optional<std::string> value;
    // Starts past the program name and stops before the last argument so that i + 1 is valid. A
    // later occurrence overwrites an earlier one, so "-platform a -platform b" gives b.
    for (std::size_t i = 1; i + 1 < qtArguments.size(); ++i)
        if (qtArguments[i] == option)
            value = qtArguments[i + 1];
    return value;
}

bool NotEmpty(const char* value) {
    return value != nullptr && *value != '\0';
}

} // namespace

CommandLineRequest ReadCommandLine(const std::vector<std::string>& arguments) {
    CommandLineRequest request;
    // Qt's argument list keeps the program name first, as argv does.
    request.qtArguments.push_back(arguments.empty() ? std::string(kProgram) : arguments.front());
    bool onlyFiles = false;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // A lone "-" is a name, as for every program that reads options.
        if (onlyFiles || argument.size() < 2 || argument.front() != '-') {
            request.files.push_back(FromLocal(argument));
        } else if (argument == "--") {
            onlyFiles = true;
        } else if (argument == "--help" || argument == "-h") {
            request.action = CommandLineRequest::Action::Help;
            return request;
        } else if (argument == "--version") {
            request.action = CommandLineRequest::Action::Version;
            return request;
        } else if (OneOf(kQtOptionsWithValue, argument)) {
            // A value option as the last argument is refused. Otherwise the option and the next
            // argument, whatever it looks like, go to Qt together, and i skips the value.
            if (i + 1 == arguments.size())
                return Refused("option '" + argument + "' needs a value");
            request.qtArguments.push_back(argument);
            request.qtArguments.push_back(arguments[++i]);
        } else if (OneOf(kQtFlags, argument)) {
            request.qtArguments.push_back(argument);
        } else {
            // Any other dash option stops parsing with a refusal.
            return Refused("unknown option '" + argument + "'");
        }
    }
    return request;
}

std::string UsageText() {
    return "Usage: zemlark [OPTION]... [BOOK.dvb]\n"
           "       zemlark [OPTION]... STATEMENT.ofx|.csv|.txt\n"
           "Zemlark, a Japanese household account book.\n"
           "\n"
           "  BOOK.dvb      the book to open in place of the one the start-up would\n"
           "                choose; a path with blanks may be given without quotes\n"
           "  STATEMENT     a bank or card statement to import into the book once it\n"
           "                is open\n"
           "  -h, --help    show this help and exit\n"
           "      --version show the version and exit\n"
           "  --            what follows is a file name, even when it starts with '-'\n"
           "\n"
           "The options of every Qt program are taken too (-platform NAME, -display\n"
           "NAME, -session ID, -style NAME, ...). Without a file the book chosen in the\n"
           "settings is opened: by default ~/Documents/Tallvane/ユーザーの通帳.dvb, made at\n"
           "the first start. A start given a file while the program runs hands the file\n"
           "to the running window and ends.\n"
           "\n"
           "Files:\n"
           "  ~/Documents/Tallvane/     the data folder: books and the item-name file\n"
           "                            dv品名ファイル.dvf (~/.local/share/Tallvane/ when\n"
           "                            it cannot be made)\n"
           "  BOOK.$$$                  the safety copy beside an open book\n"
           "  tvBackup/                 dated backups beside each book\n"
           "  ~/.config/Tallvane/Settings.conf\n"
           "                            the user's settings\n"
           "  $XDG_RUNTIME_DIR/zemlark-instance\n"
           "                            the running program's socket\n"
           "  " +
           Local(platform::ResourceFolder()) +
           "\n"
           "                            the master item-name file new books start from\n"
           "\n"
           "The manual page zemlark(1) tells more.\n";
}

std::string VersionText() {
    return std::string(kProgram) + " " + ProductVersion().toStdString() + "\n";
}

// The -platform option wins over QT_QPA_PLATFORM; when both are empty the platforms are guessed
// from the session.
std::vector<std::string> PlatformsToTry(const CommandLineRequest& request) {
    const char* variable = std::getenv("QT_QPA_PLATFORM");
    std::string platforms = QtOptionValue(request.qtArguments, "-platform")
                                .value_or(variable != nullptr ? variable : "");
    if (platforms.empty()) {
        // Qt's own choice: Wayland first in a Wayland session, then X.
        const char* session = std::getenv("XDG_SESSION_TYPE");
        const bool wayland = NotEmpty(std::getenv("WAYLAND_DISPLAY")) ||
                             (session != nullptr && std::string_view(session) == "wayland");
        return wayland ? std::vector<std::string>{"wayland", "xcb"}
                       : std::vector<std::string>{"xcb"};
    }
    std::vector<std::string> names;
    std::string_view rest = platforms;
    while (!rest.empty()) {
        // Entries are separated by ';' and anything after ':' in an entry is dropped:
        // "wayland:opt;xcb" gives wayland then xcb, and empty entries are skipped.
        const std::size_t end = std::min(rest.find(';'), rest.size());
        const std::string_view entry = rest.substr(0, end);
        if (const std::string_view name = entry.substr(0, entry.find(':')); !name.empty())
            names.emplace_back(name);
        // min keeps the last entry, which has no ';' after it, from stepping past the end.
        rest.remove_prefix(std::min(end + 1, rest.size()));
    }
    return names;
}

DisplayCheck CheckDisplay(const CommandLineRequest& request) {
    const char* display = std::getenv("DISPLAY");
    const std::string xDisplay =
        QtOptionValue(request.qtArguments, "-display").value_or(display != nullptr ? display : "");
    const char* pluginPath = std::getenv("QT_QPA_PLATFORM_PLUGIN_PATH");
    const std::string pluginFolder = QtOptionValue(request.qtArguments, "-platformpluginpath")
                                         .value_or(pluginPath != nullptr ? pluginPath : "");
    std::vector<std::string> reasons;
    // Platforms are tried in order. The first that can work ends the check with no message, and
    // the reasons are reported only when every one fails.
    for (const std::string& platform : PlatformsToTry(request)) {
        // These platforms draw on no display, so there is nothing to look for.
        if (OneOf(kPlatformsWithoutDisplay, platform))
            return {};
        if (platform == "xcb") {
            // A working X connection is handed back together with the empty message.
            if (platform::XConnection x = platform::ConnectToXDisplay(xDisplay))
                return {std::nullopt, std::move(x)};
            if (!xDisplay.empty())
                reasons.push_back("the X display " + xDisplay + " does not answer");
            else if (NotEmpty(std::getenv("WAYLAND_DISPLAY")))
                reasons.push_back("DISPLAY is not set");
            else
                reasons.push_back("DISPLAY and WAYLAND_DISPLAY are not set");
        } else if (platform.starts_with("wayland")) {
            // A Wayland platform counts only when its plugin is installed in the plugin folder and
            // a compositor answers.
            if (!platform::QtPlatformPluginInstalled(platform, pluginFolder))
                reasons.push_back("Qt has no " + platform + " platform plugin");
            else if (!platform::WaylandCompositorAnswers())
                reasons.push_back("no Wayland compositor answers");
            else
                return {};
        } else {
            return {}; // another window system: Qt's to try
        }
    }
    // No reasons means no platform was named at all, for example a -platform value of only ';',
    // and then Qt is left to decide.
    if (reasons.empty())
        return {};
    std::string why;
    // Reasons are joined with "; " into one line, such as "no Wayland compositor answers; DISPLAY
    // is not set".
    for (const std::string& reason : reasons)
        why += (why.empty() ? "" : "; ") + reason;
    return {std::string(kProgram) + ": no display to open the window on (" + why + ")\n", {}};
}

int AnswerWithoutWindow(const CommandLineRequest& request) {
    switch (request.action) {
    case CommandLineRequest::Action::Help:
        std::fputs(UsageText().c_str(), stdout);
        return 0;
    case CommandLineRequest::Action::Version:
        std::fputs(VersionText().c_str(), stdout);
        return 0;
    case CommandLineRequest::Action::Refuse:
        std::fputs((request.refusal + "\n").c_str(), stderr);
        return 2;
    // Run prints nothing and falls through to the exit code 0.
    case CommandLineRequest::Action::Run:
        break;
    }
    return 0;
}

} // namespace zl
