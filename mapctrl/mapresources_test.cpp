/*
 * Checks that the control's built-in pictures can be found and loaded, and that the English text
 * file answers for a list of panel keys. One table of kinds, ids and sizes drives the first two
 * tests: one goes through the lookup and the image loader, the other counts the pixels of the
 * icons. A third test takes a few pictures through the loaders that fill bitmaps, image lists and
 * cursors. The last reads an ini file from the source tree and touches no picture.
 */
#include "mapctrl/mapresources.h"

#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <map>
#include <set>

#include "base/test/source_path.h"
#include "platform/ui/imagelist.h"
#include "platform/win/profile.h"

namespace {

using K = MapResourceKind;

// Every id the control's windows ask for, with the size they expect.
struct Expected {
    K kind;
    int id;
    int width, height;
};
// A row added here is picked up by both table-driven tests; an icon row must also bring a body
// colour that no other icon row has.
const Expected kExpected[] = {
    {K::Icon, 1, 32, 32},     {K::Icon, 201, 32, 32},   {K::Icon, 236, 32, 32},   {K::Icon, 237, 32, 32},
    {K::Icon, 238, 32, 32},   {K::Icon, 239, 32, 32},   {K::Icon, 240, 32, 32},   {K::Icon, 241, 32, 32},
    {K::Icon, 242, 32, 32},   {K::Icon, 243, 32, 32},   {K::Icon, 276, 32, 32},   {K::Icon, 283, 32, 32},
    {K::Icon, 284, 32, 32},   {K::Icon, 285, 32, 32},   {K::Icon, 288, 32, 32},   {K::Icon, 295, 32, 32},
    {K::Icon, 297, 32, 32},   {K::Cursor, 207, 32, 32}, {K::Cursor, 299, 32, 32}, {K::Bitmap, 215, 15, 108},
    {K::Bitmap, 216, 15, 11}, {K::Bitmap, 226, 15, 15}, {K::Bitmap, 227, 15, 15}, {K::Bitmap, 228, 15, 15},
    {K::Bitmap, 229, 27, 15}, {K::Bitmap, 230, 15, 15}, {K::Bitmap, 231, 15, 15}, {K::Bitmap, 232, 27, 15},
    {K::Bitmap, 233, 15, 15}, {K::Bitmap, 234, 15, 15}, {K::Bitmap, 235, 15, 15}, {K::Bitmap, 269, 320, 240},
    {K::Bitmap, 272, 10, 47},
};

TEST(MapResources, EveryPictureIsBuiltInWithItsSize)
{
    for (const Expected& e : kExpected) {
        const MapResource* resource = FindMapResource(e.kind, e.id);
        ASSERT_NE(resource, nullptr) << e.id;
        EXPECT_EQ(resource->width, e.width) << e.id;
        const QImage image = LoadMapResourceImage(e.kind, e.id);
        ASSERT_FALSE(image.isNull()) << e.id;
        EXPECT_EQ(image.size(), QSize(e.width, e.height)) << e.id;
        if (e.kind == K::Icon) {
            // 16 asks for the small picture; 51 matches neither 16 nor 32, so it takes the scaling
            // path and must still come out at exactly the size asked for.
            EXPECT_EQ(LoadMapResourceImage(e.kind, e.id, 16).size(), QSize(16, 16)) << e.id;
            EXPECT_EQ(LoadMapResourceImage(e.kind, e.id, 51).size(), QSize(51, 51)) << e.id;
        }
    }
    // 285 exists as an icon, so a lookup that ignored the kind would find it here.
    EXPECT_EQ(FindMapResource(K::Bitmap, 285), nullptr) << "kinds are apart";
    EXPECT_TRUE(MapResourceBytes(K::Icon, 999).empty());
    EXPECT_TRUE(LoadMapResourceImage(K::Icon, 999).isNull());
}

// The body colour of each icon is its own and covers the most of its picture, so a test of a
// drawn map finds an icon by its pixels.
TEST(MapResources, EachIconIsFoundByItsOwnBodyColour)
{
    std::set<unsigned> colours;
    for (const Expected& e : kExpected) {
        if (e.kind != K::Icon)
            continue;
        const unsigned rgb = FindMapResource(e.kind, e.id)->rgb;
        // insert reports false in second when the colour is already in the set, which is how a
        // shared colour shows up.
        EXPECT_TRUE(colours.insert(rgb).second) << e.id << " shares its colour";
        const QImage image = LoadMapResourceImage(e.kind, e.id).convertToFormat(QImage::Format_ARGB32);
        std::map<QRgb, int> counts;
        // Half-transparent edge pixels are left out, and the mask drops the alpha byte so that the
        // counted value compares directly with the table's 0xRRGGBB.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(image.pixel(x, y)) == 255)
                    ++counts[image.pixel(x, y) & 0xFFFFFF];
        auto most = std::max_element(counts.begin(), counts.end(),
                                     [](const auto& a, const auto& b) { return a.second < b.second; });
        EXPECT_EQ(most->first, rgb) << e.id;
        // A 32 x 32 picture has 1024 pixels, so the body must fill more than about a seventh of
        // it.
        EXPECT_GT(most->second, 150) << e.id;
    }
}

TEST(MapResources, LoadersFillBitmapsImageListsAndCursors)
{
    CBitmap bitmap;
    ASSERT_TRUE(LoadMapBitmap(&bitmap, IDB_MAP_SLIDER_CHANNEL));
    EXPECT_EQ(bitmap.Image()->size(), QSize(15, 108));
    EXPECT_FALSE(LoadMapBitmap(&bitmap, 999));

    CImageList marks;
    ASSERT_TRUE(marks.Create(16, 16, ILC_COLOR32 | ILC_MASK, 1, 1));
    EXPECT_EQ(AddMapIcon(&marks, IDI_MAP_ALARM_MARK), 0);
    EXPECT_EQ(AddMapIcon(&marks, IDI_MAP_BLINK_MARK), 1);
    // The failed add must leave the list as it was: the count below stays at 2, so later indexes
    // do not shift.
    EXPECT_EQ(AddMapIcon(&marks, 999), -1);
    EXPECT_EQ(marks.GetImageCount(), 2);
    EXPECT_EQ(marks.Icon(0).pixmap(16, 16).size(), QSize(16, 16));

    EXPECT_EQ(LoadMapCursor(IDC_MAP_NODE).hotSpot(), QPoint(4, 1));
    // The band cursor's hot spot is the middle of its 32 x 32 picture.
    EXPECT_EQ(LoadMapCursor(IDC_MAP_BAND).hotSpot(), QPoint(16, 16));
    EXPECT_EQ(LoadMapCursor(IDC_MAP_BAND).pixmap().size(), QSize(32, 32));
    EXPECT_EQ(LoadMapCursor(999).shape(), Qt::ArrowCursor);
}

}  // namespace

namespace {

// The control's English texts come with the client's installed defaults: every text of the panel.
TEST(MapTextsFile, TheInstalledEnglishFileHoldsEveryPanelText)
{
    const std::string file = SourcePath("client/resources/ocx/English.ini");
    for (const char* key :
         {"The former map", "The after map", "The first map", "Pan up", "Pan down", "Pan left", "Pan right",
          "Pan center", "Zoom Out", "Zoom In", "Thumbnail", "Device tree", "Drag to zoom"}) {
        char text[256] = {};
        GetPrivateProfileString("Info", key, "", text, sizeof text, file.c_str());
        // Each English text is the same as its key, so the key serves as the expected value.
        EXPECT_STREQ(text, key);
    }
}

}  // namespace
