/*
 * Lays out the settings page as one column of five buttons above a stretch. The shops button opens
 * the shop dialog itself, and only while a book is open. The password, per-book settings and
 * environment buttons do nothing until the window passes its actions through the three setters,
 * which wire each button to its action with RunsAction.
 */
#include "ui/pages/SettingsPage.h"

#include "ui/dialogs/ShopListDialog.h"
#include "ui/widgets/Controls.h"

#include <QAction>
#include <QPushButton>
#include <QVBoxLayout>

namespace zl {

SettingsPage::SettingsPage(QWidget* parent) : Page(parent) {
    setObjectName(QStringLiteral("TabSheetSettings"));
    auto* column = new QVBoxLayout(this);
    accountsButton_ = MakeButton(this, "BitBtn2", u"口座の管理");
    shopsButton_ = MakeButton(this, "BitBtn3", u"お店の管理");
    bookSettingsButton_ = MakeButton(this, "SettingEnvBtn", u"家計簿ファイルごとの設定(&B)");
    environmentButton_ = MakeButton(this, "BitBtn4", u"動作環境の設定(&N)");
    passwordButton_ = MakeButton(this, "SetPassWordBtn", u"パスワードの設定(&P)");
    for (QPushButton* b :
         {accountsButton_, shopsButton_, bookSettingsButton_, environmentButton_, passwordButton_})
        column->addWidget(b);
    column->addStretch();
    // The button is enabled outright, and a click without an open book does nothing.
    shopsButton_->setEnabled(true);
    connect(shopsButton_, &QPushButton::clicked, this, [this] {
        if (Book() != nullptr)
            ShowSetShopDialog(this);
    });
}

namespace {
// The button runs the window's command and is enabled with it.
void RunsAction(QPushButton* button, QAction* action) {
    // The action's current state is copied first because enabledChanged reports only later
    // changes. Without the copy, the button would start out of step with its action.
    button->setEnabled(action->isEnabled());
    QObject::connect(action, &QAction::enabledChanged, button, &QPushButton::setEnabled);
    QObject::connect(button, &QPushButton::clicked, action, &QAction::trigger);
}
} // namespace

void SettingsPage::SetPasswordAction(QAction* action) {
    RunsAction(passwordButton_, action);
}

void SettingsPage::SetBookSettingsAction(QAction* action) {
    RunsAction(bookSettingsButton_, action);
}

void SettingsPage::SetEnvironmentAction(QAction* action) {
    RunsAction(environmentButton_, action);
}

} // namespace zl
