#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace zl {

// The about box: the product's name and version.
class TVersionForm : public QDialog {
    Q_OBJECT
public:
    explicit TVersionForm(QWidget* parent = nullptr);

private:
    QLabel* productLabel_ = nullptr;
    QLabel* versionLabel_ = nullptr;
    QPushButton* okButton_ = nullptr;
};

// The version shown in the about box.
QString ProductVersion();

} // namespace zl
