#pragma once

class QString;

namespace zl::platform {

// The width a window needs for its frame to show the whole `title`: the
// least width of every message box.
int TitleWidth(const QString& title);

// Makes the window system's modal message box answer the program's questions.
void InstallWidgetMessageBox();

} // namespace zl::platform
