/*
 * Draws every program image at run time instead of loading image files. Each name belongs to one
 * of three collections, and an icon is made only for a name in its collection's list.
 * DrawnIconEngine paints an icon either as a vector picture on a 16 by 16 grid, scaled to the
 * asked size, or as a tinted rounded square holding a glyph. TImageForm is a single instance that
 * turns the ListSpecs table into image lists, each with a collection, a pixel size and names in
 * index order, and ImageList::Icon and Pixmap draw back through that instance.
 */
#include "ui/widgets/ImageCollection.h"

#include "ui/widgets/Styling.h"

#include <QFont>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QString>

#include <algorithm>
#include <initializer_list>
#include <map>

namespace zl {
namespace {
using NameList = std::vector<std::u16string_view>;

// clang-format off
const NameList kMainNames = {
    u"report_edit", u"table_multiple", u"chart_bar", u"calendar", u"email_go", u"cart_full",
    u"calculator_edit", u"tree_list", u"cog", u"pencil", u"arrow_undo", u"page_copy",
    u"page_paste", u"cross", u"diskette", u"book_edit", u"calendar_add", u"building_go",
    u"script_edit", u"ArrowDN", u"ArrowUP", u"chart_up_color", u"money_yen", u"export_excel",
    u"chart_pie_title", u"folders", u"calendar_view_month", u"application_view_columns",
    u"pencil_add", u"calendar_edit", u"hourglass", u"application_form_edit", u"page_white",
    u"page_white_add", u"Up", u"Down", u"arrowL", u"arrowR", u"page_white_delete", u"book",
    u"check", u"help", u"cloud", u"kaisei", u"rainb", u"snow", u"sunny", u"cake", u"folder",
    u"printer", u"arrow_up", u"arrow_redo", u"script_add", u"table_delete", u"table_row_delete",
    u"table_go", u"table_insert", u"computer_go", u"card_chip_gold", u"draw_star", u"tag_gr",
    u"clock_history_frame"};

// These are the names the control collection accepts; Image() returns a null icon for any name
// missing from its collection's list.
const NameList kCtrlNames = {
    u"LED", u"ArrowType3_L", u"arrowL", u"矢印アイコン　右4", u"●ArrowType3_Right",
    u"derivatives", u"minus", u"resultset_previous", u"resultset_first", u"resultset_next",
    u"resultset_last", u"toggle", u"toggle_expand", u"blank", u"magnifier", u"Down",
    u"bullet_arrow_down", u"check_box", u"check_box_uncheck", u"check_box_mix",
    u"folder_page_white", u"page", u"page_copy", u"page_white", u"page_white_copy",
    u"page_white_delete", u"Up", u"calculator", u"calculator_g"};
// clang-format on

const NameList kWeatherNames = {u"book", u"sun", u"fsun", u"cloud", u"rainb", u"snow"};

// A list's spec gives the collection its names come from, its pixel size, and its names in index
// order.
struct ListSpec {
    ImageListId id;
    ImageCollectionId collection;
    int size;
    NameList names;
};

std::vector<ListSpec> ListSpecs() {
    using C = ImageCollectionId;
    using L = ImageListId;
    // Lists enter lists_ in this order and List() indexes them by the ImageListId value, so these
    // entries must follow the enumerator's order. A list's index is a position in its names here,
    // and the same name may appear in several lists.
    return {
        {L::MainImgListMain32,
         C::Main,
         32,
         {u"report_edit", u"table_multiple", u"chart_bar", u"calendar", u"email_go", u"cart_full",
          u"calculator_edit", u"tree_list", u"cog", u"building_go", u"card_chip_gold"}},
        {L::MainImgListMain16,
         C::Main,
         24,
         {u"report_edit",
          u"table_multiple",
          u"chart_bar",
          u"calendar",
          u"email_go",
          u"cart_full",
          u"calculator_edit",
          u"tree_list",
          u"cog",
          u"pencil",
          u"arrow_undo",
          u"page_copy",
          u"page_paste",
          u"cross",
          u"diskette",
          u"book_edit",
          u"calendar_add",
          u"building_go",
          u"script_edit",
          u"ArrowDN",
          u"ArrowUP",
          u"chart_up_color",
          u"money_yen",
          u"export_excel",
          u"folders",
          u"chart_pie_title",
          u"arrow_up",
          u"arrow_redo",
          u"calendar_view_month",
          u"application_view_columns",
          u"pencil_add",
          u"calendar_edit",
          u"hourglass",
          u"application_form_edit",
          u"table_row_delete",
          u"table_go",
          u"script_add",
          u"table_delete",
          u"page_white",
          u"page_white_add",
          u"Up",
          u"Down",
          u"arrowL",
          u"arrowR",
          u"page_white_delete",
          u"book",
          u"check",
          u"help",
          u"cloud",
          u"check",
          u"help",
          u"cloud",
          u"kaisei",
          u"rainb",
          u"snow",
          u"sunny",
          u"folder",
          u"printer",
          u"table_insert",
          u"draw_star",
          u"tag_gr",
          u"clock_history_frame"}},
        {L::MainImgListWeather, C::Weather, 20, kWeatherNames},
        {L::MainImgList24,
         C::Ctrl,
         24,
         {u"magnifier", u"bullet_arrow_down", u"Down", u"calculator", u"calculator_g"}},
        {L::MainImgListCtrl,
         C::Ctrl,
         20,
         {u"blank", u"toggle_expand", u"toggle", u"ArrowType3_L", u"arrowL", u"矢印アイコン　右4",
          u"●ArrowType3_Right", u"check_box_uncheck", u"check_box", u"check_box_mix",
          u"folder_page_white", u"page_white", u"page_white_copy", u"page", u"page_copy",
          u"page_white_delete", u"Up", u"Down"}},
        {L::MainImageListPnlBtn,
         C::Main,
         23,
         {u"building_go", u"calendar_add", u"book_edit", u"clock_history_frame"}},
        {L::EditGoodsImageList1, C::Ctrl, 24, {u"calculator_g", u"calculator"}},
        {L::EventListImgListBtn, C::Main, 32, {u"calendar", u"book", u"cake"}},
        {L::EventListImgList, C::Ctrl, 16, {u"check_box_uncheck", u"check_box"}},
        {L::HistoryImgList, C::Ctrl, 16, {u"toggle_expand", u"toggle"}},
        {L::HistoryImageList1, C::Main, 20, {u"ArrowUP", u"ArrowDN", u"pencil", u"help"}},
        {L::MCalcImageList1, C::Main, 24, {u"help"}},
        {L::NetBankImgListBtn, C::Main, 32, {u"building_go", u"computer_go", u"card_chip_gold"}},
        {L::NetBankImgList, C::Ctrl, 16, {u"check_box_uncheck", u"check_box"}},
        {L::SelectNoteImgList, C::Main, 16, {u"Up", u"Down", u"cross"}},
        {L::SelGoodsImgListCtrl, C::Ctrl, 16, {u"blank", u"toggle_expand", u"toggle"}},
        {L::SetFixedChargeImgList,
         C::Ctrl,
         16,
         {u"check_box_uncheck", u"check_box", u"check_box_mix"}},
        {L::ShowEventImgList, C::Ctrl, 16, {u"check_box_uncheck", u"check_box", u"check_box_mix"}},
        {L::AccountListImgList, C::Ctrl, 16, {u"check_box_uncheck", u"check_box"}},
        {L::ConvGoodsImgList, C::Ctrl, 16, {u"check_box_uncheck", u"check_box"}},
    };
}

// The glyph an image shows: a sign for the names that have one, else the
// name's first letter.
QString GlyphOf(std::u16string_view name) {
    // clang-format off
    static const std::map<std::u16string_view, const char16_t*> glyphs = {
        {u"help", u"?"},        {u"cross", u"×"},          {u"check", u"✓"},
        {u"check_box", u"☑"},   {u"check_box_uncheck", u"☐"}, {u"check_box_mix", u"▣"},
        {u"Up", u"▲"},          {u"Down", u"▼"},           {u"ArrowUP", u"↑"},
        {u"ArrowDN", u"↓"},     {u"arrow_up", u"↑"},       {u"arrowL", u"◀"},
        {u"arrowR", u"▶"},      {u"ArrowType3_L", u"◁"},   {u"矢印アイコン　右4", u"▷"},
        {u"●ArrowType3_Right", u"▶"}, {u"arrow_undo", u"↶"}, {u"arrow_redo", u"↷"},
        {u"money_yen", u"¥"},   {u"calculator", u"電"},     {u"calculator_g", u"電"},
        {u"calculator_edit", u"電"}, {u"calendar", u"暦"},  {u"calendar_add", u"暦"},
        {u"calendar_edit", u"暦"}, {u"calendar_view_month", u"月"}, {u"printer", u"印"},
        {u"book", u"本"},       {u"book_edit", u"本"},     {u"cake", u"祝"},
        {u"sun", u"☀"},         {u"sunny", u"☀"},          {u"fsun", u"☼"},
        {u"kaisei", u"☀"},      {u"cloud", u"☁"},          {u"rainb", u"☂"},
        {u"snow", u"❄"},        {u"magnifier", u"🔍"},     {u"toggle", u"−"},
        {u"toggle_expand", u"+"}, {u"minus", u"−"},         {u"blank", u""},
        {u"draw_star", u"★"},   {u"hourglass", u"⌛"},      {u"cog", u"⚙"},
        {u"diskette", u"保"},   {u"cart_full", u"買"},     {u"tag_gr", u"札"},
        {u"resultset_first", u"⏮"}, {u"resultset_last", u"⏭"}, {u"resultset_previous", u"◀"},
        {u"resultset_next", u"▶"}, {u"bullet_arrow_down", u"▾"},
    };
    // clang-format on
    if (const auto it = glyphs.find(name); it != glyphs.end())
        return QString::fromUtf16(it->second);
    // A name without a sign shows its first UTF-16 unit upper-cased: "folders" gives "F". An empty
    // name gives an empty glyph.
    return name.empty() ? QString() : QString(QChar(name.front())).toUpper();
}

// The colour as an image of `mode` shows it: greyed when disabled.
QColor Tone(const QColor& colour, QIcon::Mode mode) {
    // Only the disabled mode changes the colour; every other mode passes it through unchanged.
    if (mode != QIcon::Disabled)
        return colour;
    // The colour's grey level is mapped into 150 to 240 and its alpha is kept. Black gives 150 and
    // white gives 240, so disabled images stay light.
    const int grey = 150 + qGray(colour.rgb()) * 90 / 255;
    return QColor(grey, grey, grey, colour.alpha());
}

// Pictures drawn on a 16 by 16 grid, scaled to the size asked for.
using Picture = void (*)(QPainter& p, QIcon::Mode mode);

void Page(QPainter& p, QIcon::Mode mode, QRectF box) {
    // The folded corner takes a third of the box's width: a box 9 wide gets a fold of 3.
    const qreal fold = box.width() / 3;
    QPainterPath page;
    page.moveTo(box.topLeft());
    page.lineTo(box.right() - fold, box.top());
    page.lineTo(box.right(), box.top() + fold);
    page.lineTo(box.bottomRight());
    page.lineTo(box.bottomLeft());
    page.closeSubpath();
    p.setPen(QPen(Tone(QColor(90, 90, 100), mode), 0.8));
    p.setBrush(Tone(Qt::white, mode));
    p.drawPath(page);
    // These two lines mark the folded flap's edges inside the cut corner.
    p.drawLine(QPointF(box.right() - fold, box.top()),
               QPointF(box.right() - fold, box.top() + fold));
    p.drawLine(QPointF(box.right() - fold, box.top() + fold),
               QPointF(box.right(), box.top() + fold));
}

void Lines(QPainter& p, QIcon::Mode mode, QRectF box, int count) {
    p.setPen(QPen(Tone(QColor(120, 140, 190), mode), 0.8));
    for (int i = 0; i < count; ++i) {
        // The lines sit at even fractions of the box height, so three lines fall at a quarter, a
        // half and three quarters. Each line is inset 1.5 units at both sides.
        const qreal y = box.top() + box.height() * (i + 1) / (count + 1);
        p.drawLine(QPointF(box.left() + 1.5, y), QPointF(box.right() - 1.5, y));
    }
}

void Arrow(QPainter& p, QIcon::Mode mode, bool back) {
    // A forward arrow mirrors the back arrow about the grid's vertical centre, so redo is undo
    // flipped. The transform lasts until paint() restores the painter.
    if (!back) {
        p.translate(16, 0);
        p.scale(-1, 1);
    }
    const QColor green = Tone(QColor(40, 140, 70), mode);
    QPainterPath curve;
    curve.moveTo(4, 7);
    curve.cubicTo(7, 2.5, 14, 3.5, 13.5, 9);
    curve.cubicTo(13.2, 12, 10.5, 13.5, 8, 13.5);
    // Round caps and no brush keep the curve an open stroke; the head after it is filled with no
    // outline.
    p.setPen(QPen(green, 2.2, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawPath(curve);
    QPainterPath head;
    head.moveTo(1.5, 3.5);
    head.lineTo(7.5, 8.5);
    head.lineTo(1.5, 10);
    head.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(green);
    p.drawPath(head);
}

void Undo(QPainter& p, QIcon::Mode mode) {
    Arrow(p, mode, true);
}
void Redo(QPainter& p, QIcon::Mode mode) {
    Arrow(p, mode, false);
}

void Copy(QPainter& p, QIcon::Mode mode) {
    // The back page is drawn first and the front page second, so the front overlaps the back; each
    // page gets its own ruled lines.
    Page(p, mode, QRectF(1.5, 1.5, 8.5, 10.5));
    Lines(p, mode, QRectF(1.5, 4, 7, 7.5), 2);
    Page(p, mode, QRectF(6, 4.5, 8.5, 10.5));
    Lines(p, mode, QRectF(6, 7, 7, 7.5), 3);
}

void Paste(QPainter& p, QIcon::Mode mode) {
    // The board goes first, then the clip on top of it, then a page over the board's lower right.
    p.setPen(QPen(Tone(QColor(110, 70, 30), mode), 0.8));
    p.setBrush(Tone(QColor(200, 150, 80), mode));
    p.drawRoundedRect(QRectF(1.5, 2.5, 10, 12.5), 1.2, 1.2);
    p.setBrush(Tone(QColor(170, 170, 180), mode));
    p.drawRoundedRect(QRectF(4, 1, 5, 3), 0.8, 0.8);
    Page(p, mode, QRectF(6.5, 6, 8, 9.5));
    Lines(p, mode, QRectF(6.5, 8, 6.5, 7), 2);
}

void Pencil(QPainter& p, QIcon::Mode mode) {
    // The pencil is drawn around the grid centre and turned 45 degrees anticlockwise, so its tip
    // at (-8, 0) ends up pointing to the lower left.
    p.translate(8, 8);
    p.rotate(-45);
    p.setPen(QPen(Tone(QColor(90, 70, 20), mode), 0.7));
    p.setBrush(Tone(QColor(240, 190, 40), mode));
    // Body, eraser end, wooden tip and lead follow in that order, each drawn over the one before.
    p.drawRect(QRectF(-4.5, -2, 9, 4));
    p.setBrush(Tone(QColor(230, 130, 150), mode));
    p.drawRect(QRectF(4.5, -2, 2.5, 4));
    QPainterPath tip;
    tip.moveTo(-4.5, -2);
    tip.lineTo(-8, 0);
    tip.lineTo(-4.5, 2);
    tip.closeSubpath();
    p.setBrush(Tone(QColor(240, 215, 170), mode));
    p.drawPath(tip);
    p.setBrush(Tone(QColor(40, 40, 40), mode));
    QPainterPath lead;
    lead.moveTo(-6.8, -0.7);
    lead.lineTo(-8, 0);
    lead.lineTo(-6.8, 0.7);
    lead.closeSubpath();
    p.drawPath(lead);
}

void Cross(QPainter& p, QIcon::Mode mode) {
    // Two wide round-capped strokes run corner to corner.
    p.setPen(QPen(Tone(QColor(200, 40, 40), mode), 2.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(3.5, 3.5), QPointF(12.5, 12.5));
    p.drawLine(QPointF(12.5, 3.5), QPointF(3.5, 12.5));
}

void Printer(QPainter& p, QIcon::Mode mode) {
    // The paper is drawn first, so the printer body covers its lower part; the output sheet and
    // the green lamp go on top.
    Page(p, mode, QRectF(4, 1, 8, 6));
    p.setPen(QPen(Tone(QColor(60, 60, 70), mode), 0.8));
    p.setBrush(Tone(QColor(150, 155, 165), mode));
    p.drawRoundedRect(QRectF(1, 6, 14, 6), 1.2, 1.2);
    p.setBrush(Tone(Qt::white, mode));
    p.drawRect(QRectF(4, 10, 8, 5));
    p.setBrush(Tone(QColor(60, 200, 90), mode));
    p.drawEllipse(QRectF(12, 7.3, 1.6, 1.6));
}

void PlainPage(QPainter& p, QIcon::Mode mode) {
    Page(p, mode, QRectF(3, 1, 10, 14));
}

void Preview(QPainter& p, QIcon::Mode mode) {
    Page(p, mode, QRectF(1.5, 1, 10, 13));
    Lines(p, mode, QRectF(1.5, 3, 8, 9), 3);
    p.setPen(QPen(Tone(QColor(60, 60, 70), mode), 2.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(11.5, 11.5), QPointF(14.8, 14.8));
    p.setPen(QPen(Tone(QColor(60, 60, 70), mode), 1.2));
    // The lens fill keeps alpha 220, so the page lines show faintly through it; Tone keeps the
    // alpha when greying.
    p.setBrush(Tone(QColor(190, 225, 250, 220), mode));
    p.drawEllipse(QPointF(9.5, 9.5), 3.3, 3.3);
}

void Diskette(QPainter& p, QIcon::Mode mode) {
    p.setPen(QPen(Tone(QColor(30, 50, 110), mode), 0.8));
    p.setBrush(Tone(QColor(60, 100, 190), mode));
    // The shell goes first, then the white label low down and the grey shutter at the top.
    p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 1.2, 1.2);
    p.setBrush(Tone(Qt::white, mode));
    p.drawRect(QRectF(4, 8.5, 8, 6));
    p.setBrush(Tone(QColor(190, 195, 205), mode));
    p.drawRect(QRectF(4.5, 1.5, 7, 4.5));
}

void Bank(QPainter& p, QIcon::Mode mode) {
    const QColor stone = Tone(QColor(120, 130, 150), mode);
    p.setPen(QPen(Tone(QColor(50, 55, 70), mode), 0.7));
    p.setBrush(stone);
    QPainterPath roof;
    roof.moveTo(1, 5.5);
    roof.lineTo(8, 1);
    roof.lineTo(15, 5.5);
    roof.closeSubpath();
    p.drawPath(roof);
    // Four columns stand between the roof and the base.
    for (const qreal x : {2.5, 6.0, 9.5, 13.0})
        p.drawRect(QRectF(x - 0.2, 6.5, 1.4, 6));
    p.drawRect(QRectF(1, 13, 14, 2));
}

void Card(QPainter& p, QIcon::Mode mode) {
    p.setPen(QPen(Tone(QColor(20, 80, 70), mode), 0.8));
    p.setBrush(Tone(QColor(60, 170, 150), mode));
    p.drawRoundedRect(QRectF(1, 3, 14, 10), 1.5, 1.5);
    p.setBrush(Tone(QColor(230, 190, 60), mode));
    p.drawRoundedRect(QRectF(3, 6, 4, 3.5), 0.6, 0.6);
    p.setPen(QPen(Tone(Qt::white, mode), 0.9));
    p.drawLine(QPointF(3, 11.5), QPointF(12.5, 11.5));
}

// A round badge in the page's lower right corner: a green plus or a red cross.
void Badge(QPainter& p, QIcon::Mode mode, bool plus) {
    // The rim is the fill darkened, so a greyed badge keeps a matching rim.
    const QColor fill = Tone(plus ? QColor(50, 160, 70) : QColor(205, 50, 45), mode);
    p.setPen(QPen(fill.darker(140), 0.7));
    p.setBrush(fill);
    // The circle is centred at (11.5, 11.5) with radius 4, so it reaches 15.5, just inside the
    // 16-unit grid.
    p.drawEllipse(QPointF(11.5, 11.5), 4, 4);
    p.setPen(QPen(Tone(Qt::white, mode), 1.6, Qt::SolidLine, Qt::RoundCap));
    if (plus) {
        p.drawLine(QPointF(9.5, 11.5), QPointF(13.5, 11.5));
        p.drawLine(QPointF(11.5, 9.5), QPointF(11.5, 13.5));
    } else {
        p.drawLine(QPointF(10, 10), QPointF(13, 13));
        p.drawLine(QPointF(13, 10), QPointF(10, 13));
    }
}

void PageAdd(QPainter& p, QIcon::Mode mode) {
    Page(p, mode, QRectF(2, 1, 10, 13));
    Badge(p, mode, true);
}

void PageDelete(QPainter& p, QIcon::Mode mode) {
    Page(p, mode, QRectF(2, 1, 10, 13));
    Badge(p, mode, false);
}

void PagePair(QPainter& p, QIcon::Mode mode) {
    Page(p, mode, QRectF(1.5, 1.5, 8.5, 10.5));
    Page(p, mode, QRectF(6, 4.5, 8.5, 10.5));
}

void WrittenPage(QPainter& p, QIcon::Mode mode) {
    Page(p, mode, QRectF(3, 1, 10, 14));
    Lines(p, mode, QRectF(3, 4, 9, 10), 4);
}

// The closed outline through the points.
QPainterPath Outline(std::initializer_list<QPointF> points) {
    QPainterPath path;
    // Needs at least one point, because the first point is dereferenced with no check.
    path.moveTo(*points.begin());
    for (auto at = points.begin() + 1; at != points.end(); ++at)
        path.lineTo(*at);
    path.closeSubpath();
    return path;
}

void FolderShape(QPainter& p, QIcon::Mode mode) {
    p.setPen(QPen(Tone(QColor(150, 110, 20), mode), 0.8));
    p.setBrush(Tone(QColor(235, 190, 70), mode));
    // This is the folder's back with its tab, drawn before any front panel.
    p.drawPath(Outline({{1, 3.5}, {6, 3.5}, {7.5, 5}, {15, 5}, {15, 14}, {1, 14}}));
}

void Folder(QPainter& p, QIcon::Mode mode) {
    FolderShape(p, mode);
    p.setBrush(Tone(QColor(250, 215, 110), mode));
    // The lighter front panel covers the lower half of the back shape.
    p.drawRect(QRectF(1, 7, 14, 7));
}

void FolderWithPage(QPainter& p, QIcon::Mode mode) {
    FolderShape(p, mode);
    // The page goes between the folder's back and front, so the front panel drawn next hides its
    // lower part.
    Page(p, mode, QRectF(4, 2, 8, 9));
    p.setPen(QPen(Tone(QColor(150, 110, 20), mode), 0.8));
    p.setBrush(Tone(QColor(250, 215, 110), mode));
    p.drawRect(QRectF(1, 8, 14, 6));
}

// A blue arrow pointing up, turned by `degrees` clockwise.
void BlueArrow(QPainter& p, QIcon::Mode mode, qreal degrees) {
    // The rotation turns about the grid centre (8, 8). Because y grows downward, positive angles
    // turn clockwise: 90 points right, 180 down and 270 left.
    p.translate(8, 8);
    p.rotate(degrees);
    p.translate(-8, -8);
    p.setPen(QPen(Tone(QColor(30, 70, 150), mode), 0.8));
    p.setBrush(Tone(QColor(70, 130, 220), mode));
    p.drawPath(
        Outline({{8, 1.5}, {14, 8}, {10.5, 8}, {10.5, 14.5}, {5.5, 14.5}, {5.5, 8}, {2, 8}}));
}

void ArrowUp(QPainter& p, QIcon::Mode mode) {
    BlueArrow(p, mode, 0);
}
void ArrowDown(QPainter& p, QIcon::Mode mode) {
    BlueArrow(p, mode, 180);
}
void ArrowLeft(QPainter& p, QIcon::Mode mode) {
    BlueArrow(p, mode, 270);
}
void ArrowRight(QPainter& p, QIcon::Mode mode) {
    BlueArrow(p, mode, 90);
}

void Tick(QPainter& p, QIcon::Mode mode) {
    QPainterPath tick;
    tick.moveTo(2.5, 8.5);
    tick.lineTo(6.5, 12.5);
    tick.lineTo(13.5, 3.5);
    // Round caps and joins with no fill keep the open path a tick.
    p.setPen(
        QPen(Tone(QColor(40, 150, 60), mode), 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(tick);
}

// The picture of a collection's image; null where it shows a glyph. The
// control collection's arrows are a set of signs of their own, the
// main collection's are drawn as its tool bar pictures are.
Picture PictureOf(ImageCollectionId collection, std::u16string_view name) {
    // In the control collection the two side arrows fall through to glyphs; in the main collection
    // they get the blue arrows.
    if (collection == ImageCollectionId::Ctrl && (name == u"arrowL" || name == u"arrowR"))
        return nullptr;
    // "print_preview" is in no collection's list, so only PrintPreviewIcon, which skips Image()'s
    // check, reaches this picture.
    static const std::map<std::u16string_view, Picture> pictures = {
        {u"arrow_undo", Undo},
        {u"arrow_redo", Redo},
        {u"page_copy", Copy},
        {u"page_paste", Paste},
        {u"pencil", Pencil},
        {u"cross", Cross},
        {u"printer", Printer},
        {u"page_white", PlainPage},
        {u"print_preview", Preview},
        {u"diskette", Diskette},
        {u"building_go", Bank},
        {u"card_chip_gold", Card},
        {u"page_white_add", PageAdd},
        {u"page_white_delete", PageDelete},
        {u"page_white_copy", PagePair},
        {u"page", WrittenPage},
        {u"folder", Folder},
        {u"folder_page_white", FolderWithPage},
        {u"Up", ArrowUp},
        {u"Down", ArrowDown},
        {u"arrowL", ArrowLeft},
        {u"arrowR", ArrowRight},
        {u"check", Tick},
    };
    const auto it = pictures.find(name);
    return it != pictures.end() ? it->second : nullptr;
}

QColor TintOf(std::u16string_view name) {
    // The hue is the name's hash modulo 360, with fixed saturation and value, so equal names get
    // equal tints.
    const size_t hash = qHash(QStringView(name.data(), static_cast<qsizetype>(name.size())));
    return QColor::fromHsv(static_cast<int>(hash % 360), 110, 200);
}

// An image drawn at whatever size is asked for.
class DrawnIconEngine : public QIconEngine {
public:
    // All drawing inputs are fixed at construction, and paint only reads them.
    DrawnIconEngine(ImageCollectionId collection, std::u16string_view name)
        : glyph_(GlyphOf(name)), tint_(TintOf(name)), blank_(name == u"blank"),
          picture_(PictureOf(collection, name)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        // "blank" paints nothing, which leaves a transparent image of the asked size.
        if (blank_)
            return;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        if (picture_ != nullptr) {
            painter->translate(rect.topLeft());
            // Scaling maps the 16-unit grid onto the rect: a 24-pixel rect scales by 1.5, so (8,
            // 8) lands at (12, 12).
            painter->scale(rect.width() / 16.0, rect.height() / 16.0);
            picture_(*painter, mode);
            // restore() undoes the translate and scale and also any transform the picture added,
            // such as Arrow's mirror or BlueArrow's rotation.
            painter->restore();
            return;
        }
        // The box is inset by half a pixel so the one-pixel outline falls inside the rect instead
        // of being clipped.
        const QRectF box = QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath path;
        // The corner radius is a fifth of each side, which is 4 pixels for a 20-pixel image.
        path.addRoundedRect(box, rect.width() / 5.0, rect.height() / 5.0);
        const QColor fill = mode == QIcon::Disabled ? QColor(210, 210, 210) : tint_;
        painter->fillPath(path, fill);
        painter->setPen(fill.darker(150));
        painter->drawPath(path);
        QFont font(QStringLiteral("IPAGothic"));
        // The glyph is two thirds of the height and never under 6 pixels: 24 gives 16, 16 gives
        // 10, and 8 gives 6 instead of 5.
        font.setPixelSize(std::max(6, rect.height() * 2 / 3));
        painter->setFont(font);
        painter->setPen(mode == QIcon::Disabled ? QColor(150, 150, 150) : QColor(30, 30, 30));
        painter->drawText(rect, Qt::AlignCenter, glyph_);
        painter->restore();
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        QPixmap pixmap(size);
        // The pixmap starts transparent, so the corners outside the rounded square stay clear.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return pixmap;
    }

    // The copy takes every member; picture_ is a plain function pointer, so copies share it.
    QIconEngine* clone() const override { return new DrawnIconEngine(*this); }

private:
    QString glyph_;
    QColor tint_;
    bool blank_;
    Picture picture_;
};

const NameList& CollectionNames(ImageCollectionId collection) {
    switch (collection) {
    case ImageCollectionId::Main:
        return kMainNames;
    case ImageCollectionId::Ctrl:
        return kCtrlNames;
    case ImageCollectionId::Weather:
        return kWeatherNames;
    }
    // Reached only by a value outside the three enumerators, which falls back to the main names.
    return kMainNames;
}
} // namespace

QIcon ImageList::Icon(int index) const {
    // An out-of-range index gives a null icon, and Pixmap then gives a null pixmap.
    if (index < 0 || index >= Count())
        return {};
    // Drawing goes through the single instance, so the first use of a list builds TImageForm.
    return TImageForm::Instance().Image(collection, names[static_cast<size_t>(index)]);
}

QPixmap ImageList::Pixmap(int index) const {
    const QIcon icon = Icon(index);
    // The pixmap is square at the list's size as read at call time, so a later FitToLayoutUnits
    // affects it.
    return icon.isNull() ? QPixmap() : icon.pixmap(size, size);
}

TImageForm::TImageForm() {
    // ListSpecs returns a temporary vector, so each names list can be moved out of it.
    for (ListSpec& spec : ListSpecs())
        lists_.push_back({spec.collection, spec.size, std::move(spec.names)});
}

const TImageForm& TImageForm::Instance() {
    return Holder();
}

TImageForm& TImageForm::Holder() {
    // This function-local static is built on the first call from Instance or FitToLayoutUnits.
    // Instance hands out read-only access, and Holder gives the writable access that
    // FitToLayoutUnits needs.
    static TImageForm holder;
    return holder;
}

void TImageForm::FitToLayoutUnits(const LayoutUnits& units) {
    constexpr int kSmallGlyphLimit = 18;
    // Glyph sizes below 18 make this list 16 pixels and larger ones make it 24: 17 gives 16, and
    // 18 gives 24. Every other list keeps its size.
    Holder().lists_[static_cast<std::size_t>(ImageListId::MainImgListMain16)].size =
        units.glyphSize < kSmallGlyphLimit ? 16 : 24;
}

const std::vector<std::u16string_view>& TImageForm::Names(ImageCollectionId collection) const {
    return CollectionNames(collection);
}

QIcon TImageForm::Image(ImageCollectionId collection, std::u16string_view name) const {
    const NameList& names = CollectionNames(collection);
    // A linear search over the collection's names; a name outside the list gives a null icon
    // rather than a glyph.
    if (std::find(names.begin(), names.end(), name) == names.end())
        return {};
    return QIcon(new DrawnIconEngine(collection, name));
}

QIcon PrintPreviewIcon() {
    // Builds the engine directly, so the name-list check in Image() is skipped.
    return QIcon(new DrawnIconEngine(ImageCollectionId::Main, u"print_preview"));
}

const ImageList& TImageForm::List(ImageListId list) const {
    // The enumerator value indexes lists_ directly, so it must follow the order of ListSpecs.
    return lists_[static_cast<size_t>(list)];
}

} // namespace zl
