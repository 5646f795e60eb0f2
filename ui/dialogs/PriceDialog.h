#pragma once

#include "store/format/DvData.h"

#include <QDialog>

#include <optional>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace zl {

class M_TAG;

// What an entry's amount is made of: the price without tax, the tax and the
// quantity.
struct PriceSplit {
    std::int32_t price = 0;
    std::int32_t tax = 0;
    std::int32_t quantity = 0;
};
PriceSplit PriceSplitOf(const DvData& body);
// The body with the split applied (amount = price + tax); nullopt when the
// amount would pass ±2,000,000,000.
std::optional<DvData> WithPriceSplit(const DvData& body, const PriceSplit& split);

// Splits an entry's amount into price, tax and quantity.
class TEditPriceForm : public QDialog {
    Q_OBJECT
public:
    TEditPriceForm(const DvData& body, QWidget* parent = nullptr);

    // The body as the dialog left it (changed after Ok).
    const DvData& Body() const { return body_; }

    void BtnOKClick();

private:
    QLabel* priceLabel_ = nullptr;
    QLineEdit* priceEdit_ = nullptr;
    QFrame* taxPanel_ = nullptr;
    QLineEdit* taxEdit_ = nullptr;
    QLineEdit* valueEdit_ = nullptr;
    QPushButton* okButton_ = nullptr;
    QPushButton* button2_ = nullptr;

    DvData body_;
};

// Edits the price of an entry; true on Ok. An entry of the book is changed
// through the book (its notice follows), a detached one in place. A null
// record gives false at once.
bool ShowEditPriceDialog(QWidget* owner, M_TAG* entry);

} // namespace zl
