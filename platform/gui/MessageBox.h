#pragma once

class QFontMetrics;
class QString;

namespace zl::platform {

// The width a window needs for its frame to show the whole `title`: the
// least width of every message box.
int TitleWidth(const QString& title);

// The width a message's text is set in, within `limit` pixels: its widest
// line whole when that fits; a line longer than the limit is broken into as
// few lines as it needs, of even length, so that no short tail (「ん。」)
// stands alone on the last of them.
int MessageTextWidth(const QString& text, const QFontMetrics& metrics, int limit);

// Makes the window system's modal message box answer the program's questions.
void InstallWidgetMessageBox();

} // namespace zl::platform
