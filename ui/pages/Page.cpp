/*
 * Gives the default answer for which per-book settings page to open: the general page.
 */
#include "ui/pages/Page.h"

#include "ui/dialogs/BookSettingsDialog.h"

namespace zl {

BookSettingsPage Page::SettingsPageAsked() const {
    return BookSettingsPage::General;
}

} // namespace zl
