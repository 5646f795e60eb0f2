#pragma once

namespace zl::platform {

// Makes the window system's modal message box answer the program's questions.
void InstallWidgetMessageBox();

} // namespace zl::platform
