#pragma once

#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace zl::platform {

// What the program asks the desktop to open or start.
struct ShellRequest {
    enum class Kind { OpenUrl, StartProgram } kind = Kind::OpenUrl;
    std::u16string target;                 // the address, or the program's path
    std::vector<std::u16string> arguments; // for a program
};

// Opens a web address or mailto link with the user's desktop handler and
// watches the desktop's opener for a while: `unanswered` is called when no
// program takes the address (at once when it cannot be handed over, later
// from the event loop when the opener gives up, as xdg-open does for an
// address no program is set up for). Every address the program opens goes
// this way, so that the user always hears of one that went nowhere.
void OpenUrlWatched(const std::u16string& url, std::function<void()> unanswered);

// Starts an outside program, detached, with its arguments passed as they are
// (never through a shell).
bool StartProgram(const std::u16string& program, const std::vector<std::u16string>& arguments);

// Tests see every request instead of the desktop; the hook's result is returned.
void SetShellHook(std::function<bool(const ShellRequest&)> hook);

// Switches the input method on or off for a text field. Linux input methods
// cannot be forced open: on is best effort (hints cleared), off asks for
// plain Latin input.
void ImeOn(QWidget* field);
void ImeOff(QWidget* field);

// Waits the given time with the event loop running.
void PumpMessagesFor(int milliseconds);

} // namespace zl::platform
