#pragma once

#include "ui/pages/Page.h"

class QAction;
class QPushButton;

namespace zl {

// The settings page: the management of accounts and shops and the settings
// dialogs. Shown disabled until the dialogs are built.
class SettingsPage : public Page {
    Q_OBJECT
public:
    explicit SettingsPage(QWidget* parent = nullptr);

    void ApplyAppearance(const ColorScheme&, const QFont&) override {}
    // The password button runs the window's password command and is
    // enabled with it.
    void SetPasswordAction(QAction* action);
    // The same for the per-book settings command.
    void SetBookSettingsAction(QAction* action);
    void SetEnvironmentAction(QAction* action);

private:
    QPushButton* accountsButton_;
    QPushButton* shopsButton_;
    QPushButton* bookSettingsButton_;
    QPushButton* environmentButton_;
    QPushButton* passwordButton_;
};

} // namespace zl
