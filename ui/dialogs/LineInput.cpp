#include "ui/dialogs/LineInput.h"

#include "platform/gui/Desktop.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zl {
namespace {
constexpr int kEditMaxLength = 128;
constexpr int kGroupRows = 13;
constexpr int kNotePointSize = 9;

QString Q(const std::u16string& s) {
    return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size()));
}
} // namespace

TLInputForm::TLInputForm(const LineInputQuestion& question, QWidget* parent)
    : QDialog(parent), imeOn_(question.imeOn), groupIndex_(question.groupIndex) {
    setObjectName(QStringLiteral("TLInputForm"));
    setWindowTitle(Q(question.caption));
    if (QWidget* active = QApplication::activeWindow())
        setFont(active->font());

    LblTitle = new QLabel(Q(question.prompt), this);
    LblTitle->setObjectName(QStringLiteral("LblTitle"));
    LblTitle->setTextFormat(Qt::PlainText);
    EditWord = new QLineEdit(Q(question.text), this);
    EditWord->setObjectName(QStringLiteral("EditWord"));
    EditWord->setMaxLength(kEditMaxLength);
    EditWord->installEventFilter(this);
    LblComment = new QLabel(Q(question.note), this);
    LblComment->setObjectName(QStringLiteral("LblComment"));
    LblComment->setTextFormat(Qt::PlainText);
    LblComment->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont noteFont = LblComment->font();
    noteFont.setPointSize(kNotePointSize);
    LblComment->setFont(noteFont);

    PnlGroup = new QWidget(this);
    PnlGroup->setObjectName(QStringLiteral("PnlGroup"));
    auto* groupRow = new QHBoxLayout(PnlGroup);
    groupRow->setContentsMargins(0, 0, 0, 0);
    groupRow->addWidget(new QLabel(QStringLiteral("グループ"), PnlGroup));
    CmbGroup = new QComboBox(PnlGroup);
    CmbGroup->setObjectName(QStringLiteral("CmbGroup"));
    CmbGroup->setMaxVisibleItems(kGroupRows);
    groupRow->addWidget(CmbGroup, 1);
    if (question.groups != nullptr) {
        for (const std::u16string& group : *question.groups)
            CmbGroup->addItem(Q(group));
        CmbGroup->setCurrentIndex(question.groupIndex);
        connect(CmbGroup, &QComboBox::currentIndexChanged, this,
                [this](int index) { groupIndex_ = index; });
    }
    PnlGroup->setVisible(question.groups != nullptr);

    BtnOk = new QPushButton(QStringLiteral("OK"), this);
    BtnOk->setObjectName(QStringLiteral("BtnOk"));
    BtnOk->setDefault(true);
    BtnCancel = new QPushButton(QStringLiteral("キャンセル"), this);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    connect(BtnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BtnOk);
    buttons->addWidget(BtnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(LblTitle);
    layout->addWidget(EditWord);
    layout->addWidget(LblComment);
    layout->addWidget(PnlGroup);
    layout->addLayout(buttons);
    setMinimumWidth(360);
    EditWord->setFocus();
}

bool TLInputForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == EditWord && imeOn_) {
        if (event->type() == QEvent::FocusIn)
            platform::ImeOn(EditWord);
        else if (event->type() == QEvent::FocusOut)
            platform::ImeOff(EditWord);
    }
    return QDialog::eventFilter(watched, event);
}

LineInputAnswer TLInputForm::Run() {
    const bool ok = exec() == QDialog::Accepted;
    return {ok, EditWord->text().toStdU16String(), groupIndex_};
}

void InstallLineInputDialog() {
    SetLineInputPresenter([](const LineInputQuestion& question) {
        TLInputForm form(question, QApplication::activeWindow());
        return form.Run();
    });
}

} // namespace zl
