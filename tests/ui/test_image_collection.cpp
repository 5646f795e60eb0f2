/*
 * Checks the program's single image holder: each named collection holds a fixed number of image
 * names in a fixed order, each image list built from a collection yields pictures of the list's
 * size, and the indexes controls use find the expected images. Lookups past a list's end or by an
 * unknown name give null results. A separate check confirms that images are actually drawn and
 * differ from one another.
 */
#include "ui/widgets/ImageCollection.h"

#include <QImage>
#include <gtest/gtest.h>

#include <algorithm>

namespace zl {
namespace {

TEST(ImageCollectionTest, CollectionsHoldTheirImagesInOrder) {
    const TImageForm& holder = TImageForm::Instance();
    // Exact counts pin each collection's size, so adding or dropping an image shows up here.
    EXPECT_EQ(holder.Names(ImageCollectionId::Main).size(), 62u);
    EXPECT_EQ(holder.Names(ImageCollectionId::Ctrl).size(), 29u);
    EXPECT_EQ(holder.Names(ImageCollectionId::Weather).size(), 6u);
    EXPECT_EQ(holder.Names(ImageCollectionId::Main)[61], u"clock_history_frame");
    EXPECT_EQ(holder.Names(ImageCollectionId::Ctrl)[3], u"矢印アイコン　右4");
}

TEST(ImageCollectionTest, EveryListTakesImagesOfItsCollection) {
    const TImageForm& holder = TImageForm::Instance();
    // Walks every list id from 0 through ConvGoodsImgList, which this loop takes to be the last
    // id, with ids running on without gaps.
    for (int id = 0; id <= static_cast<int>(ImageListId::ConvGoodsImgList); ++id) {
        const ImageList& list = holder.List(static_cast<ImageListId>(id));
        ASSERT_GT(list.Count(), 0) << id;
        for (int i = 0; i < list.Count(); ++i) {
            const QPixmap pixmap = list.Pixmap(i);
            ASSERT_FALSE(pixmap.isNull()) << "list " << id << " image " << i;
            // Each picture is as wide as the list's size field.
            EXPECT_EQ(pixmap.width(), list.size);
        }
    }
}

TEST(ImageCollectionTest, IndexesTheControlsReferTo) {
    const TImageForm& holder = TImageForm::Instance();
    const ImageList& main16 = holder.List(ImageListId::MainImgListMain16);
    // Controls refer to images by index, so the list must keep all 62 places, repeated names
    // included.
    ASSERT_EQ(main16.Count(), 62);
    // check, help and cloud stand twice; the later images keep their places.
    for (const int i : {46, 49})
        EXPECT_EQ(main16.names[i], u"check");
    EXPECT_EQ(main16.names[51], u"cloud");
    EXPECT_EQ(main16.names[57], u"printer");
    const ImageList& ctrl = holder.List(ImageListId::MainImgListCtrl);
    // The control list holds 18 images, so index 18 is one past its end and gives a null icon.
    EXPECT_EQ(ctrl.Count(), 18);
    EXPECT_EQ(ctrl.names[8], u"check_box");
    EXPECT_EQ(holder.List(ImageListId::MainImgListWeather).names[5], u"snow");
    EXPECT_TRUE(ctrl.Icon(18).isNull());
    // An unknown name in a collection gives a null image rather than a fallback picture.
    EXPECT_TRUE(holder.Image(ImageCollectionId::Weather, u"cake").isNull());
}

TEST(ImageCollectionTest, ImagesAreDrawnAndDistinct) {
    const ImageList& list = TImageForm::Instance().List(ImageListId::SelectNoteImgList);
    const QImage up = list.Pixmap(0).toImage();
    const QImage cross = list.Pixmap(2).toImage();
    EXPECT_NE(up, cross);
    // The pixel at (8, 8) must not be fully transparent, showing that the picture was drawn; this
    // assumes a picture of at least 9 × 9.
    EXPECT_GT(qAlpha(up.pixel(8, 8)), 0);
}

} // namespace
} // namespace zl
