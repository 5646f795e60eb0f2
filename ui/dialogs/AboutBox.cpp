/*
 * Builds the about dialog as one column: a large bold product name, a version line from
 * ProductVersion, and an OK button that accepts the dialog. The window title comes from the
 * message caption, and the minimum width is set from it.
 */
#include "ui/dialogs/AboutBox.h"

#include "lib/AppUtils.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace zl {

// The text of the ZL_VERSION macro, fixed when the program is built.
QString ProductVersion() {
    return QStringLiteral(ZL_VERSION);
}

TVersionForm::TVersionForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TVersionForm"));
    const std::u16string caption = MessageCaption().Str();
    setWindowTitle(QString::fromUtf16(caption.data(), static_cast<qsizetype>(caption.size())));
    productLabel_ = new QLabel(QStringLiteral("Zemlark"), this);
    productLabel_->setObjectName(QStringLiteral("LblProduct"));
    QFont big = productLabel_->font();
    // Six points above the label's own size, so the name stands out over the version line.
    big.setPointSize(big.pointSize() + 6);
    big.setBold(true);
    productLabel_->setFont(big);
    productLabel_->setAlignment(Qt::AlignCenter);
    versionLabel_ = new QLabel(QStringLiteral("家計簿  Version %1").arg(ProductVersion()), this);
    versionLabel_->setObjectName(QStringLiteral("LblVersion"));
    versionLabel_->setAlignment(Qt::AlignCenter);
    okButton_ = new QPushButton(QStringLiteral("OK"), this);
    okButton_->setObjectName(QStringLiteral("BtnOk"));
    // Default, so Enter closes the box as OK does.
    okButton_->setDefault(true);
    connect(okButton_, &QPushButton::clicked, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(productLabel_);
    layout->addWidget(versionLabel_);
    layout->addWidget(okButton_, 0, Qt::AlignCenter);
    // Wide enough for its title beside the title bar's buttons.
    constexpr int kTitleBarButtons = 200;
    // With a product label 150 px wide and a title 180 px wide, the minimum width is 180 + 200 =
    // 380 px.
    setMinimumWidth(std::max(productLabel_->sizeHint().width(),
                             fontMetrics().horizontalAdvance(windowTitle())) +
                    kTitleBarButtons);
}

} // namespace zl
