#include "lib/AppUtils.h"
#include "platform/MessageHook.h"
#include "platform/gui/MessageBox.h"

#include <QAbstractButton>
#include <QApplication>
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

} // namespace
} // namespace zl
