/*
 * Runs the main window's commands that open a dialog or a page outside the program: the open
 * book's password settings, the about box, the help index and the maker's home page. The password
 * command does nothing without an open book, and the home page command shows a notice instead when
 * no web host is set.
 */
#include "ui/main/DialogCommands.h"

#include "lib/AppUtils.h"
#include "store/book/dzCargo.h"
#include "ui/dialogs/AboutBox.h"
#include "ui/dialogs/PasswordSettingsDialog.h"
#include "ui/widgets/FormHelpers.h"

namespace zl {
namespace {

constexpr std::u16string_view kNoHomePage = u"このZemlarkにはホームページの案内がありません。";

} // namespace

std::u16string HomePageUrl() {
    const std::u16string host = MakerWebHost();
    if (host.empty())
        return {};
    return u"https://" + host + u"/tallvane/";
}

void ActionPassWordExecute(QWidget& form) {
    dzCARGO* book = CurrentBook();
    if (book == nullptr)
        return;
    TSetPassWordForm dialog(*book, &form);
    dialog.exec();
}

void ActionVersionExecute(QWidget& form) {
    TVersionForm about(&form);
    QFont font = form.font();
    font.setPointSize(9);
    about.setFont(font);
    about.exec();
}

void ActionHelpExecute() {
    OpenHelpPage(u"index");
}

void ActionGoWebSiteExecute() {
    const std::u16string url = HomePageUrl();
    if (url.empty())
        ShowMessageBox(kNoHomePage, nullptr, kMessageInfo);
    else
        OpenWebAddress(url);
}

} // namespace zl
