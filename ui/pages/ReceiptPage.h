#pragma once

#include <QWidget>

#include <cstdint>

#include "ui/widgets/ColorSchemes.h"

class QCheckBox;
class QFont;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace zl {

class Grid;

// The receipt sub-page of the entry page: the receipt's lines before they
// are written as entries. Shown disabled until receipt entry is built.
class ReceiptPage : public QWidget {
    Q_OBJECT
public:
    explicit ReceiptPage(QWidget* parent = nullptr);

    Grid* LineGrid() const { return lineGrid_; }
    void SetTaxRateShown(bool shown);
    // The header's account and shop; the labels' tags keep the ids (shop 0: none).
    void SetAccountShopLabels(std::int32_t account, const QString& accountName, std::int32_t shop,
                              const QString& shopName);
    void ApplyAppearance(const ColorScheme& scheme, const QFont& font);

private:
    QLabel* accountLabel_;
    QLabel* shopLabel_;
    QFrame* topPanel_;
    Grid* categoryGrid_;
    Grid* itemGrid_;
    Grid* lineGrid_;
    QFrame* bottomPanel_;
    QLineEdit* totalEdit_;
    QPushButton* writeButton_;
    QCheckBox* taxRateCheck_;
    QPushButton* outerTaxButton_;
    QFrame* sumPanel_;
};

} // namespace zl
