#pragma once

#include <QApplication>
#include <QKeyEvent>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <string>

namespace zl::test {

// An amount as a user types it, what the field keeps of it as it is typed,
// and the amount read from that.
struct TypedAmount {
    const char16_t* typed;
    const char16_t* kept;
    std::int32_t amount;
};

// The texts every amount field takes by the same reading: the shown form
// ("50,000"), full-width digits and commas, a yen sign, a minus; letters are
// not taken as they are typed, a fraction is cut off.
// clang-format off
inline constexpr TypedAmount kTypedAmounts[] = {
    {u"30000",        u"30000", 30000},
    {u"30,000",       u"30000", 30000},
    {u"３００００",   u"30000", 30000},
    {u"３０，０００", u"30000", 30000},
    {u"¥1,000",       u"1000",  1000},
    {u"￥１，０００", u"1000",  1000},
    {u"-500",         u"-500",  -500},
    {u"－５００",     u"-500",  -500},
    {u"12abc0",       u"120",   120},
    {u"1.5",          u"1.5",   1},
};
// clang-format on

inline std::string Trace(const TypedAmount& typed) {
    return QString::fromUtf16(typed.typed).toStdString();
}

// Each character typed as its own key, full-width ones included.
inline void TypeKeys(QWidget* widget, const QString& text) {
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
    }
}

} // namespace zl::test
