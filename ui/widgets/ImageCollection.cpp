#include "ui/widgets/ImageCollection.h"

#include "ui/widgets/Styling.h"

#include <QFont>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QString>

#include <algorithm>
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

const NameList kCtrlNames = {
    u"LED", u"ArrowType3_L", u"arrowL", u"矢印アイコン　右4", u"●ArrowType3_Right",
    u"derivatives", u"minus", u"resultset_previous", u"resultset_first", u"resultset_next",
    u"resultset_last", u"toggle", u"toggle_expand", u"blank", u"magnifier", u"Down",
    u"bullet_arrow_down", u"check_box", u"check_box_uncheck", u"check_box_mix",
    u"folder_page_white", u"page", u"page_copy", u"page_white", u"page_white_copy",
    u"page_white_delete", u"Up", u"calculator", u"calculator_g"};
// clang-format on

const NameList kWeatherNames = {u"book", u"sun", u"fsun", u"cloud", u"rainb", u"snow"};

struct ListSpec {
    ImageListId id;
    ImageCollectionId collection;
    int size;
    NameList names;
};

std::vector<ListSpec> ListSpecs() {
    using C = ImageCollectionId;
    using L = ImageListId;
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
    return name.empty() ? QString() : QString(QChar(name.front())).toUpper();
}

QColor TintOf(std::u16string_view name) {
    const size_t hash = qHash(QStringView(name.data(), static_cast<qsizetype>(name.size())));
    return QColor::fromHsv(static_cast<int>(hash % 360), 110, 200);
}

// An image drawn at whatever size is asked for.
class DrawnIconEngine : public QIconEngine {
public:
    explicit DrawnIconEngine(std::u16string_view name)
        : glyph_(GlyphOf(name)), tint_(TintOf(name)), blank_(name == u"blank") {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        if (blank_)
            return;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath path;
        path.addRoundedRect(box, rect.width() / 5.0, rect.height() / 5.0);
        const QColor fill = mode == QIcon::Disabled ? QColor(210, 210, 210) : tint_;
        painter->fillPath(path, fill);
        painter->setPen(fill.darker(150));
        painter->drawPath(path);
        QFont font(QStringLiteral("IPAGothic"));
        font.setPixelSize(std::max(6, rect.height() * 2 / 3));
        painter->setFont(font);
        painter->setPen(mode == QIcon::Disabled ? QColor(150, 150, 150) : QColor(30, 30, 30));
        painter->drawText(rect, Qt::AlignCenter, glyph_);
        painter->restore();
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        QPixmap pixmap(size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return pixmap;
    }

    QIconEngine* clone() const override { return new DrawnIconEngine(*this); }

private:
    QString glyph_;
    QColor tint_;
    bool blank_;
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
    return kMainNames;
}
} // namespace

QIcon ImageList::Icon(int index) const {
    if (index < 0 || index >= Count())
        return {};
    return TImageForm::Instance().Image(collection, names[static_cast<size_t>(index)]);
}

QPixmap ImageList::Pixmap(int index) const {
    const QIcon icon = Icon(index);
    return icon.isNull() ? QPixmap() : icon.pixmap(size, size);
}

TImageForm::TImageForm() {
    for (ListSpec& spec : ListSpecs())
        lists_.push_back({spec.collection, spec.size, std::move(spec.names)});
}

const TImageForm& TImageForm::Instance() {
    return Holder();
}

TImageForm& TImageForm::Holder() {
    static TImageForm holder;
    return holder;
}

void TImageForm::FitToLayoutUnits(const LayoutUnits& units) {
    constexpr int kSmallGlyphLimit = 18;
    Holder().lists_[static_cast<std::size_t>(ImageListId::MainImgListMain16)].size =
        units.glyphSize < kSmallGlyphLimit ? 16 : 24;
}

const std::vector<std::u16string_view>& TImageForm::Names(ImageCollectionId collection) const {
    return CollectionNames(collection);
}

QIcon TImageForm::Image(ImageCollectionId collection, std::u16string_view name) const {
    const NameList& names = CollectionNames(collection);
    if (std::find(names.begin(), names.end(), name) == names.end())
        return {};
    return QIcon(new DrawnIconEngine(name));
}

const ImageList& TImageForm::List(ImageListId list) const {
    return lists_[static_cast<size_t>(list)];
}

} // namespace zl
