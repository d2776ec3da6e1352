// Textures: writes by lower-left coordinates, refused writes, and uploads of only what changed.

#include "engine/render/Texture2D.h"

#include <gmock/gmock.h>

#include "BitmapPrinter.h"
#include "EngineFixture.h"

namespace Vela::Engine::Testing {
namespace {

using ::testing::HasSubstr;

constexpr Rgba8 kClear{0, 0, 0, 0};
constexpr Rgba8 kRed{255, 0, 0, 255};
constexpr Rgba8 kBlue{0, 0, 255, 255};

// Create() returns a result that is dereferenced unchecked, so callers must pass sizes it accepts.
Bitmap Block(int width, int height, Rgba8 colour) {
    return *Bitmap::Create(width, height, colour);
}

class Texture2DTest : public EngineTest {};

TEST_F(Texture2DTest, BlocksLandByTheirLowerLeftCornerAndOutOfBoundsOnesChangeNothing) {
    Ref<Texture2D> texture = *Texture2D::Create(8, 8, "atlas");
    Bitmap block = Block(2, 3, kRed);
    block.Set(0, 0, kBlue);  // the block's upper-left pixel
    // The block covers columns 1..2 and rows 2..4 counted from the bottom, so its top row lands on
    // row 2 + 3 - 1 = 4.
    ASSERT_TRUE(texture->SetPixels(1, 2, block));
    EXPECT_EQ(texture->GetPixel(1, 4), kBlue);
    EXPECT_EQ(texture->GetPixel(2, 2), kRed);
    EXPECT_EQ(texture->GetPixel(1, 1), kClear);
    EXPECT_EQ(texture->GetPixel(3, 2), kClear);
    // The upper-left pixel of the bitmap rows (top first) is texture row 4 counted from the bottom.
    EXPECT_EQ(texture->Pixels().At(1, 8 - 1 - 4), kBlue);

    const Bitmap before = texture->Pixels();
    // The first two start left of or below the texture, 7 + 2 and 6 + 3 both exceed 8, and 1 << 30
    // tries a position far outside.
    for (auto [x, y] : {std::pair{-1, 0}, {0, -1}, {7, 0}, {0, 6}, {1 << 30, 0}}) {
        Status status = texture->SetPixels(x, y, block);
        ASSERT_FALSE(status) << x << "," << y;
        EXPECT_THAT(status.Error(), HasSubstr("does not fit in the 8x8 texture \"atlas\""));
    }
    EXPECT_EQ(texture->Pixels(), before);
}

TEST_F(Texture2DTest, AnUploadSendsTheRectangleAroundTheChangesAndShowsThemOnlyThen) {
    Ref<Texture2D> texture = *Texture2D::Create(64, 32, "atlas");
    // Later counts are compared with this one, so the test holds whether or not creating the
    // texture counts as an upload.
    const std::uint64_t uploads = texture->UploadCount();
    texture->Apply();
    EXPECT_EQ(texture->UploadCount(), uploads) << "nothing changed, nothing sent";

    ASSERT_TRUE(texture->SetPixels(2, 3, Block(4, 5, kRed)));
    ASSERT_TRUE(texture->SetPixels(10, 1, Block(2, 2, kBlue)));
    EXPECT_TRUE(texture->NeedsUpload());
    // Shown() has its top row first too, so row 3 from the bottom is row 31 - 3 = 28.
    EXPECT_EQ(texture->Shown().At(2, 31 - 3), kClear) << "written, not yet uploaded";

    texture->Apply();
    EXPECT_FALSE(texture->NeedsUpload());
    EXPECT_EQ(texture->UploadCount(), uploads + 1);
    EXPECT_EQ(texture->Shown(), texture->Pixels());
    // Columns 2..11 and rows 1..7: 10 x 7 pixels, not the texture's 64 x 32.
    EXPECT_EQ(texture->UploadedBytes(), 10u * 7u * 4u);

    // One far corner pixel adds just 4 bytes, so the previous Apply() must have emptied the
    // changed rectangle; otherwise it would stretch from column 2 to column 63.
    ASSERT_TRUE(texture->SetPixels(63, 31, Block(1, 1, kBlue)));
    texture->Apply();
    EXPECT_EQ(texture->Shown(), texture->Pixels());
    EXPECT_EQ(texture->UploadedBytes(), 10u * 7u * 4u + 4u);
}

}  // namespace
}  // namespace Vela::Engine::Testing
