#pragma once

#include <string>
#include <vector>

namespace zl {

class TWTallvaneForm;

// The life of the program inside a running application object: the
// single-instance check, the start-up, the main window and its loop, the
// closing of the book at the end (also when the session ends or a
// terminating signal arrives). `parameters` are those after the program's
// name. Returns the exit code.
int RunZemlark(const std::vector<std::u16string>& parameters);

// The program in Japanese under any LANG: the default locale Japanese (dates,
// day and month names, file types) and Qt's own texts (the print, file and
// page set-up dialogs, their buttons) from Qt's translations. Called before
// any widget is made; false when the translations are not installed.
bool InstallJapanese();

// The end of the run with the window `window`: what its pages still hold
// goes into the book, and so does its place while it is shown (the run ends
// by a signal or the session's end; a window the user closed stored it as it
// closed); then the book closes (`CloseBookAtExit`).
void EndRun(TWTallvaneForm& window);

// The book's end on a shut-down signal: nobody is there to answer, so a
// failure of the final save is told on standard error and through the
// message hook without waiting (the safety copy stays). Messages stay
// unattended for the rest of the run.
void CloseBookUnattended();

// Whether a path handed over by another instance can be taken: an existing
// statement file (OFX, CSV or TXT) while a book is open.
bool AcceptHandedOverPath(const std::u16string& path);

// The running instance's answer to a hand-over: taken or refused at once,
// the import of a taken file posted to the window.
bool HandOverToWindow(TWTallvaneForm& window, const std::u16string& path);

} // namespace zl
