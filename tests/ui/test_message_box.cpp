#include "lib/AppUtils.h"
#include "platform/MessageHook.h"
#include "platform/gui/MessageBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>

namespace zl {
namespace {

// Puts the failing presenter of the test main back at the end of the scope.
struct WidgetBoxInstalled {
    WidgetBoxInstalled() { platform::InstallWidgetMessageBox(); }
    ~WidgetBoxInstalled() {
        platform::SetMessagePresenter([](const platform::MessageRequest& r) {
            ADD_FAILURE() << "unscripted message: " << platform::DiagnosticText(r.text);
            return platform::MessageAnswer::Closed;
        });
    }
};

struct SeenBox {
    QString title;
    QString text;
    QStringList buttons;
    int width = 0;
};

// Clicks the button whose text starts with `label` once the box shows.
void ClickWhenShown(const QString& label, SeenBox& seen) {
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, label, &seen] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr)
            return;
        timer->deleteLater();
        timer->stop();
        seen = {box->windowTitle(), box->text(), {}, box->width()};
        for (QAbstractButton* b : box->buttons())
            seen.buttons << b->text();
        for (QAbstractButton* b : box->buttons()) {
            if (b->text().startsWith(label)) {
                b->click();
                return;
            }
        }
        ADD_FAILURE() << "no button " << label.toStdString();
        box->reject();
    });
    timer->start(10);
}

TEST(WidgetMessageBox, AnsweredByClickingItsButtons) {
    WidgetBoxInstalled installed;
    struct Case {
        int kind;
        const char16_t* button;
        int buttons;
        int result;
    };
    const Case cases[] = {
        {4, u"はい", 3, 1},   {4, u"いいえ", 3, -1}, {4, u"キャンセル", 3, 0},
        {3, u"いいえ", 2, 0}, {2, u"はい", 2, 1},    {0, u"OK", 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        SeenBox seen;
        ClickWhenShown(QString::fromUtf16(c.button), seen);
        EXPECT_EQ(ShowMessageBox(u"家計簿を閉じますか？", u"Zemlark", c.kind), c.result);
        EXPECT_EQ(seen.title, QStringLiteral("Zemlark"));
        EXPECT_EQ(seen.text, QStringLiteral("家計簿を閉じますか？"));
        EXPECT_EQ(seen.buttons.size(), c.buttons);
    }
}

// A short question under a long title: the box is as wide as the title
// needs, so that the frame shows it whole.
TEST(WidgetMessageBox, IsAsWideAsItsTitle) {
    WidgetBoxInstalled installed;
    const char16_t* title = u"家計簿データ(テキスト形式)のエクスポート";
    SeenBox seen;
    ClickWhenShown(QStringLiteral("はい"), seen);
    EXPECT_EQ(ShowMessageBox(u"上書きしますか？", title, 2), 1);
    EXPECT_GE(seen.width, platform::TitleWidth(QString::fromUtf16(title)));
    EXPECT_GT(platform::TitleWidth(QString::fromUtf16(title)),
              platform::TitleWidth(QStringLiteral("Zemlark")));
}

constexpr char16_t kRefusal[] = u"この家計簿は参照モードで開いているため、インポートできません。";

// At the large font a refusal that fits the box's widest text stands on one
// line; Qt's own box would set it in half the screen and leave 「ん。」 alone
// on a second.
TEST(WidgetMessageBox, ALineThatFitsTheWidestBoxStandsWhole) {
    WidgetBoxInstalled installed;
    const QFont before = QApplication::font();
    QFont large(QStringLiteral("IPAGothic"));
    large.setPixelSize(16);
    QApplication::setFont(large);
    int labelHeight = 0;
    int lineSpacing = 0;
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, timer, [&, timer] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible())
            return;
        timer->deleteLater();
        timer->stop();
        const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        ASSERT_NE(label, nullptr);
        labelHeight = label->height();
        lineSpacing = label->fontMetrics().lineSpacing();
        box->buttons().front()->click();
    });
    timer->start(10);
    ShowMessageBox(kRefusal, u"Zemlark", 0);
    QApplication::setFont(before);
    ASSERT_GT(lineSpacing, 0);
    EXPECT_LT(labelHeight, 2 * lineSpacing) << "the refusal was wrapped";
}

// A line longer than the limit is shared evenly between the lines it needs.
TEST(MessageTextWidth, KeepsLinesWholeOrSharesThemEvenly) {
    QFont font(QStringLiteral("IPAGothic"));
    font.setPixelSize(16);
    const QFontMetrics metrics(font);
    const QString refusal = QString::fromUtf16(kRefusal);
    const int whole = metrics.horizontalAdvance(refusal);
    EXPECT_EQ(platform::MessageTextWidth(refusal, metrics, 1000), whole);
    EXPECT_EQ(platform::MessageTextWidth(
                  QStringLiteral("短い\n") + refusal + QStringLiteral("\n短い"), metrics, 1000),
              whole);
    // Too long for one line of 400: two of about half, never one and a tail.
    const int shared = platform::MessageTextWidth(refusal, metrics, 400);
    EXPECT_LE(shared, 400);
    EXPECT_GE(shared, whole / 2);
    EXPECT_LE(shared, whole / 2 + 2 * metrics.horizontalAdvance(QChar(u'あ')));
}

} // namespace
} // namespace zl
