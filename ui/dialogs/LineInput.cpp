/*
 * Supplies the single-line input dialog used by the line-input presenter. InstallLineInputDialog
 * registers a function that builds a TLInputForm from a LineInputQuestion and returns its Run
 * answer. The form shows a prompt, an editable text, a right-aligned note and, when the question
 * carries groups, a group combo. Run executes modally and returns whether OK was pressed, the
 * edited text and the group index.
 */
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
// The text is limited to 128 characters, the group list shows at most 13 rows, and the note uses a
// 9-point font.
constexpr int kEditMaxLength = 128;
constexpr int kGroupRows = 13;
constexpr int kNotePointSize = 9;

// Converts a UTF-16 std::u16string to a QString by explicit length, so embedded nulls are kept.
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

    titleLabel_ = new QLabel(Q(question.prompt), this);
    titleLabel_->setObjectName(QStringLiteral("LblTitle"));
    titleLabel_->setTextFormat(Qt::PlainText);
    wordEdit_ = new QLineEdit(Q(question.text), this);
    wordEdit_->setObjectName(QStringLiteral("EditWord"));
    wordEdit_->setMaxLength(kEditMaxLength);
    wordEdit_->installEventFilter(this);
    commentLabel_ = new QLabel(Q(question.note), this);
    commentLabel_->setObjectName(QStringLiteral("LblComment"));
    commentLabel_->setTextFormat(Qt::PlainText);
    commentLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont noteFont = commentLabel_->font();
    noteFont.setPointSize(kNotePointSize);
    commentLabel_->setFont(noteFont);

    groupPanel_ = new QWidget(this);
    groupPanel_->setObjectName(QStringLiteral("PnlGroup"));
    auto* groupRow = new QHBoxLayout(groupPanel_);
    groupRow->setContentsMargins(0, 0, 0, 0);
    groupRow->addWidget(new QLabel(QStringLiteral("グループ"), groupPanel_));
    groupCombo_ = new QComboBox(groupPanel_);
    groupCombo_->setObjectName(QStringLiteral("CmbGroup"));
    groupCombo_->setMaxVisibleItems(kGroupRows);
    groupRow->addWidget(groupCombo_, 1);
    if (question.groups != nullptr) {
        for (const std::u16string& group : *question.groups)
            groupCombo_->addItem(Q(group));
        // The index is set before connecting, so only user changes update groupIndex_.
        groupCombo_->setCurrentIndex(question.groupIndex);
        connect(groupCombo_, &QComboBox::currentIndexChanged, this,
                [this](int index) { groupIndex_ = index; });
    }
    // The group row is hidden when the question carries no group list.
    groupPanel_->setVisible(question.groups != nullptr);

    okButton_ = new QPushButton(QStringLiteral("OK"), this);
    okButton_->setObjectName(QStringLiteral("BtnOk"));
    okButton_->setDefault(true);
    cancelButton_ = new QPushButton(QStringLiteral("キャンセル"), this);
    cancelButton_->setObjectName(QStringLiteral("BtnCancel"));
    connect(okButton_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelButton_, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(okButton_);
    buttons->addWidget(cancelButton_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(titleLabel_);
    layout->addWidget(wordEdit_);
    layout->addWidget(commentLabel_);
    layout->addWidget(groupPanel_);
    layout->addLayout(buttons);
    setMinimumWidth(360);
    wordEdit_->setFocus();
}

bool TLInputForm::eventFilter(QObject* watched, QEvent* event) {
    // Only when imeOn is set does focus switch the input method on entering the edit and off on
    // leaving it. The event is never consumed.
    if (watched == wordEdit_ && imeOn_) {
        if (event->type() == QEvent::FocusIn)
            platform::ImeOn(wordEdit_);
        else if (event->type() == QEvent::FocusOut)
            platform::ImeOff(wordEdit_);
    }
    return QDialog::eventFilter(watched, event);
}

LineInputAnswer TLInputForm::Run() {
    const bool ok = exec() == QDialog::Accepted;
    // The edited text is returned even on Cancel; callers must check the ok flag.
    return {ok, wordEdit_->text().toStdU16String(), groupIndex_};
}

void InstallLineInputDialog() {
    // Each request builds a fresh form parented to the window that is active at that moment.
    SetLineInputPresenter([](const LineInputQuestion& question) {
        TLInputForm form(question, QApplication::activeWindow());
        return form.Run();
    });
}

} // namespace zl
