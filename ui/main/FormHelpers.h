#pragma once

#include <QString>

#include <string>
#include <string_view>

class QLineEdit;
class QObject;

namespace zl {

class Grid;

// How ReadNumberEdit takes a value: any value within the limit, at least 1,
// or 0 and more (after cutting toward zero).
enum NumberEditMode : int {
    kNumberAny = 0,
    kNumberPositive = 1,
    kNumberNotNegative = -1,
};

// The whole number in an edit field, with the standard refusals: not a
// number (an empty field included), beyond ±2,000,000,000, zero where at
// least 1 is needed, negative where it is not allowed. Each refusal is told
// in the message box and gives the field the focus back; the result is then
// -1 (modes 1 and -1) or 0 (mode 0).
int ReadNumberEdit(QLineEdit* edit, int mode);

// A value kept with a control (a record id, a help topic, a mode), in place
// of a VCL Tag: the dynamic property "tag".
inline constexpr const char* kTagProperty = "tag";
int TagOf(const QObject* object);
void SetTagOf(QObject* object, int tag);

// The maker's web host (the settings value "WebHost"); empty when not set.
std::u16string MakerWebHost();

// The help page of a topic: "help_<n>" for 101 and more, the pages of the
// older topics, else "index".
std::u16string HelpPageForTopic(int topic);
// "https://<host>/tallvane/help/<page>.shtml"; empty without a host.
std::u16string HelpPageUrl(std::u16string_view page);

// Opens a help page in the user's browser (nothing without a host).
void OpenHelpPage(std::u16string_view page);
void OpenHelpPageString(const QString& page);
// The page of the sender's tag when a sender is given, else of the topic.
void ShowContextHelp(int topic, const QObject* sender = nullptr);

// Qt's scroll bars already size their thumb by the visible share, so a grid
// needs nothing more; kept for the callers that ask for it.
inline void SetGridScrollThumb(Grid&) {}

} // namespace zl
