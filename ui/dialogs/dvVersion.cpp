/*
 * An about box showing the product name in a larger bold font, the version from the ZL_VERSION
 * build macro, and an OK button that accepts; its title comes from MessageCaption.
 */
#include "ui/dialogs/dvVersion.h"

#include "lib/AppUtils.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace zl {

QString ProductVersion() {
    // QStringLiteral needs a literal, so ZL_VERSION must be defined as a string literal when this
    // is built.
    return QStringLiteral(ZL_VERSION);
}

TVersionForm::TVersionForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TVersionForm"));
    const std::u16string caption = MessageCaption().Str();
    setWindowTitle(QString::fromUtf16(caption.data(), static_cast<qsizetype>(caption.size())));
    LblProduct = new QLabel(QStringLiteral("Zemlark"), this);
    QFont big = LblProduct->font();
    // The product name is six points larger than the label's default font.
    big.setPointSize(big.pointSize() + 6);
    big.setBold(true);
    LblProduct->setFont(big);
    LblProduct->setAlignment(Qt::AlignCenter);
    LblVersion = new QLabel(QStringLiteral("家計簿  Version %1").arg(ProductVersion()), this);
    LblVersion->setAlignment(Qt::AlignCenter);
    BtnOk = new QPushButton(QStringLiteral("OK"), this);
    BtnOk->setDefault(true);
    connect(BtnOk, &QPushButton::clicked, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(LblProduct);
    layout->addWidget(LblVersion);
    layout->addWidget(BtnOk, 0, Qt::AlignCenter);
}

} // namespace zl
