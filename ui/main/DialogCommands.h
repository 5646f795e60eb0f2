#pragma once

#include <string>

class QWidget;

namespace zl {

// The maker's home page: "https://<host>/tallvane/" on the maker's web host
// (the settings value "WebHost"); empty when no host is set.
std::u16string HomePageUrl();

// The commands of the main window that open a dialog or a web page.
// The password settings of the open book.
void ActionPassWordExecute(QWidget& form);
// The about box, in 9 points of the form's font.
void ActionVersionExecute(QWidget& form);
// The help's first page.
void ActionHelpExecute();
// The maker's home page in the user's browser.
void ActionGoWebSiteExecute();

} // namespace zl
