#include "ui/main/DialogCommands.h"

#include "platform/gui/Desktop.h"
#include "store/book/dzCargo.h"
#include "ui/dialogs/AboutBox.h"
#include "ui/dialogs/PasswordSettingsDialog.h"
#include "ui/widgets/FormHelpers.h"

namespace zl {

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
    if (const std::u16string url = HomePageUrl(); !url.empty())
        platform::OpenUrl(url);
}

} // namespace zl
