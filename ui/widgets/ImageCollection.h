#pragma once

#include <QIcon>
#include <QPixmap>

#include <string_view>
#include <vector>

namespace zl {

struct LayoutUnits;

// The three collections of named images every image list draws from.
enum class ImageCollectionId { Main, Ctrl, Weather };

// Every image list of the program; the controls refer to images by their
// index in the list.
enum class ImageListId {
    MainImgListMain32,
    MainImgListMain16,
    MainImgListWeather,
    MainImgList24,
    MainImgListCtrl,
    MainImageListPnlBtn,
    EditGoodsImageList1,
    EventListImgListBtn,
    EventListImgList,
    HistoryImgList,
    HistoryImageList1,
    MCalcImageList1,
    NetBankImgListBtn,
    NetBankImgList,
    SelectNoteImgList,
    SelGoodsImgListCtrl,
    SetFixedChargeImgList,
    ShowEventImgList,
    AccountListImgList,
    ConvGoodsImgList,
};

// One image list: images of one collection, taken by name, at one size.
struct ImageList {
    ImageCollectionId collection;
    int size;
    std::vector<std::u16string_view> names;

    int Count() const { return static_cast<int>(names.size()); }
    // A null icon for an index outside the list.
    QIcon Icon(int index) const;
    QPixmap Pixmap(int index) const;
};

// The image holder: the collections and the lists, built once for the
// process. The pictures are drawn by the program itself.
class TImageForm {
public:
    static const TImageForm& Instance();

    // The collection's image names in collection order.
    const std::vector<std::u16string_view>& Names(ImageCollectionId collection) const;
    // The named image of a collection; a null icon for an unknown name.
    QIcon Image(ImageCollectionId collection, std::u16string_view name) const;
    const ImageList& List(ImageListId list) const;
    // The lists that follow the screen: the main small list is 16 x 16 while
    // GlyphSize is below 18, else 24 x 24.
    static void FitToLayoutUnits(const LayoutUnits& units);

private:
    TImageForm();
    static TImageForm& Holder();
    std::vector<ImageList> lists_;
};

// The print preview's picture: a page under a magnifying glass.
QIcon PrintPreviewIcon();

} // namespace zl
