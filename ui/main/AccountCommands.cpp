/*
 * Connects the main window's account commands. The settings button found by object name is enabled
 * and made to show the account list and then refresh the watch panel. Each action found by name is
 * returned paired with the closure that opens its dialog. A missing button or action is skipped,
 * so the list may hold fewer than two entries.
 */
#include "ui/main/AccountCommands.h"

#include "ui/dialogs/AccountDialogs.h"
#include "ui/dialogs/FixedChargesDialog.h"
#include "ui/main/MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QPointer>
#include <QPushButton>

namespace zl {
namespace {

void ShowFixedCharges(TWTallvaneForm& form) {
    // The focus comes back to where it was, an in-place edit ended first.
    const QPointer<QWidget> active = QApplication::focusWidget();
    form.setFocus();
    ShowFixedChargesDialog(&form);
    // QPointer turns null if the widget was destroyed while the dialog ran, so focus returns only
    // to a widget still alive.
    if (active)
        active->setFocus();
}

void ShowAccounts(TWTallvaneForm& form) {
    ShowAccountList(&form);
    QApplication::processEvents();
    form.UpdateWatchPanel();
}

} // namespace

std::vector<std::pair<QAction*, std::function<void()>>> AccountCommands(TWTallvaneForm& form) {
    if (auto* accounts = form.findChild<QPushButton*>(QStringLiteral("BitBtn2"))) {
        accounts->setEnabled(true);
        QObject::connect(accounts, &QPushButton::clicked, &form, [&form] { ShowAccounts(form); });
    }
    std::vector<std::pair<QAction*, std::function<void()>>> commands;
    if (auto* fixed = form.ActionNamed("ActionFixedEdit"))
        commands.emplace_back(fixed, [&form] { ShowFixedCharges(form); });
    if (auto* balances = form.ActionNamed("ActionViewValance"))
        commands.emplace_back(balances, [&form] { ShowAccountBalances(&form); });
    return commands;
}

} // namespace zl
