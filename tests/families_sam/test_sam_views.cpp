// The user-signature view stays inside the user-row image whatever page
// sizes the settings carry (a project file or a unit can bring any value).
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <span>

#include "ChipSelectATx.h"
#include "FamilyHandlers.h"
#include "HdlChipSettSAMx.h"
#include "ImageViews.h"

namespace {

using dvt::HexLayout;

// Stands in for the window and keeps what the user-signature view hands over. The other calls do
// nothing or answer false, except the user-row erase flag, which is stored. The image is kept as a
// span without a copy, so the context must outlive any use of it.
class ViewHost : public dvt::IFileCommandsHost {
public:
    // Empty until the view is shown, which lets a test tell "not shown" from a layout with no
    // rows.
    std::optional<HexLayout> layout;
    std::span<const std::uint8_t> image;
    std::optional<bool> userSigBoxes, userRowErase;

    void ShowHexView(dvt::HexViewId v, std::span<const std::uint8_t> img, const HexLayout& l) override {
        // Other hex views come through the same call and must not overwrite the recorded layout.
        if (v != dvt::HexViewId::UserSignature) return;
        layout = l;
        image = img;
    }
    void SetEepromPageVisible(bool) override {}
    void SetEepromBoxes(bool) override {}
    void SetUserSignatureBoxes(bool t) override { userSigBoxes = t; }
    void SetUserRowEraseBox(bool t) override { userRowErase = t; }
    void SetProductName(const std::string&) override {}
    void SetStatusPanel(int, const std::string&) override {}
    bool DigestChecksumOption() const override { return false; }
    bool TouchIndexOption() const override { return false; }
    void ShowNoTargetFile() override {}
};

// Rows by family as the view defines them, before the image's limit.
std::size_t WantedRows(std::uint8_t family, std::uint16_t flashPage, std::uint8_t eepromPage) {
    // 0xA0 and 0xA8 have a fixed row count and ignore both page sizes.
    if (family == 0xA0) return 16;
    if (family == 0xA8) return 32;
    // These three families take the EEPROM page size, one byte, so they ask for 255 / 16 = 15 rows
    // at most.
    if (family == 0x70 || family == 0x74 || family == 0x78) return eepromPage / 16u;
    // The division drops a part row: 15 gives 0 rows and 64 gives 4. 0xFFFF gives 4095, so the
    // caller has to apply the image's limit.
    return flashPage / 16u;
}

constexpr std::size_t kImageRows = dvt::kUserRowImageSize / 16;

TEST(UserSignatureView, RowsNeverReachPastTheUserRowImage) {
    const std::uint8_t families[] = {0x00, 0x22, 0x50, 0x70, 0x74, 0x78, 0x80, 0xA0,
                                     0xA2, 0xA8, 0xAF, 0xB0, 0xB8, 0xC0, 0xFA, 0xFD};
    // The values sit around the edges: 15 is just short of a row, 16 is exactly one, and 4096 and
    // 4112 ask for 256 and 257 rows.
    const std::uint16_t flashPages[] = {0, 15, 16, 64, 512, 4096, 4112, 8192, 0xFFFF};
    const std::uint8_t eepromPages[] = {0, 15, 32, 64, 255};
    for (std::uint8_t f : families)
        for (std::uint16_t fp : flashPages)
            for (std::uint8_t ep : eepromPages) {
                dvt::TChipSettings s;
                s.FamilyCode = f;
                s.FlashPageSize = fp;
                s.EepromPageSize = ep;
                // The smaller of the two wins, so a page size beyond the image shows the full
                // image instead of failing.
                const std::size_t want = std::min(WantedRows(f, fp, ep), kImageRows);
                EXPECT_EQ(dvt::UserSignatureRows(s), want) << int(f) << " " << fp << " " << int(ep);
                const HexLayout l = dvt::UserSignatureViewLayout(s);
                EXPECT_EQ(l.Rows(), want);
                // Checks the end of the last row as well as the row count, since a layout starting
                // past index 0 could overrun with a permitted number of rows.
                EXPECT_LE(l.FirstIndex() + l.Rows() * 16, dvt::kUserRowImageSize);
            }
}

// The view as the SAM set-ups refresh it, with the largest page size a
// settings field can hold: every cell it shows comes from the image.
TEST(UserSignatureView, LargestPageSizeShowsTheWholeImageAndNoMore) {
    for (const char* chip : {"ATSAM4S16CA-xxx", "ATSAMG55J19A-MU", "ATSAMC21J18", "ATSAM4LC4CA-xxx"}) {
        auto ctx = dvt::MakeContext();
        ASSERT_TRUE(dvt::SelectChipByName(*ctx, chip));
        // Set after the chip is chosen, so that the choice cannot replace these extremes with the
        // chip's own sizes.
        ctx->ChipSettings.FlashPageSize = 0xFFFF;
        ctx->ChipSettings.EepromPageSize = 255;
        // 251 is not a multiple of 16, so rows 256 bytes apart differ: index 256 holds 5, not 0. A
        // cell read from the wrong row is therefore noticed.
        for (std::size_t i = 0; i < ctx->UserRowImage.size(); ++i) ctx->UserRowImage[i] = std::uint8_t(i % 251);

        ViewHost host;
        dvt::RecordingInfoLog log;
        dvt::TImageViews views(*ctx, host, log);
        // Links the set-up to the real view: when the set-up asks for the user signature, the call
        // goes on to TImageViews, which then reports to the host.
        struct Controls : dvt::RecordingFormControls {
            dvt::TImageViews* v = nullptr;
            void ShowUserSignature() override { v->ShowUserSignature(); }
        } controls;
        // Must come before the set-up runs, because the override uses the pointer without testing
        // it.
        controls.v = &views;
        const dvt::FamilyHandlerSet set = dvt::MakeFamilyHandlers();
        set.Setup[std::size_t(dvt::FamilySetupFor(ctx->ChipSettings.FamilyCode))](*ctx, controls);

        // The layout is dereferenced next, so the test stops here if the set-up did not refresh
        // the view.
        ASSERT_TRUE(host.layout) << chip;
        const HexLayout& l = *host.layout;
        // The same address, not just equal bytes: the view shows the context's own image.
        ASSERT_EQ(host.image.data(), ctx->UserRowImage.data());
        ASSERT_EQ(host.image.size(), dvt::kUserRowImageSize);
        ASSERT_EQ(l.Rows(), kImageRows) << chip;
        for (std::size_t r = 0; r < l.Rows(); ++r) {
            // Proves that the row ends inside the image before the loop below reads the bytes
            // directly.
            ASSERT_LE(l.RowIndex(r) + std::size_t(l.RowByteCount(r)), host.image.size());
            for (int col = 1; col <= 16; ++col) {
                // Byte columns count from 1, so column 1 is the row's first byte.
                const std::size_t i = l.RowIndex(r) + std::size_t(col - 1);
                const std::uint8_t b = host.image[i];
                // The high four bits give the first digit and the low four the second: 250 shows
                // as "FA".
                ASSERT_EQ(l.CellText(host.image, r, col), (std::string{"0123456789ABCDEF"[b >> 4],
                                                                        "0123456789ABCDEF"[b & 0xF]}));
            }
        }
        // One row past the end must give an empty text.
        EXPECT_EQ(l.CellText(host.image, kImageRows, 1), "");
        // 0xFF0 is 4080, or 255 x 16: the last of 256 rows when addresses start at 0.
        EXPECT_EQ(l.AddressText(kImageRows - 1), "0x000FF0");
        EXPECT_EQ(host.userSigBoxes, true);
    }
}

}  // namespace
