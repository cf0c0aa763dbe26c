// The contract every target-file reader keeps, run on all four: bytes land
// where the chip's map says, the sums and the extent are right, nothing else
// changes, and bytes past the image are reported and not stored.
#include "ATxComRT.h"
#include "InfoLog.h"
#include "ParseELF.h"
#include "ReaderCase.h"

using namespace readers_test;

namespace {

// Flash data as offsets from the start of the chip's flash.
struct Piece {
    std::uint32_t offset;
    Bytes data;
};

// Files carry the chip's own addresses where flash lies above 0x10000, and
// addresses from 0 below (the toolchains' convention).
std::uint32_t FileBase(const ChipMap& m) { return m.flashBase > 0x10000 ? m.flashBase : 0; }
// On chips with flash above 0x10000 the image starts at the flash base, so offset and index are
// equal. On the others the image is indexed by address: offset 0x10 on kTiny1614, whose flash
// starts at 0x8000, has index 0x8010.
std::size_t ImageIndex(const ChipMap& m, std::uint32_t offset) {
    return m.flashBase > 0x10000 ? offset : m.flashBase + offset;
}

// Gives each piece the address it carries in a file. Offset 0x10 becomes 0x400010 for kSam4SD32
// but stays 0x10 for kTiny1614, where the reader has to add the flash base itself.
std::vector<Chunk> AsChunks(const ChipMap& m, const std::vector<Piece>& pieces) {
    std::vector<Chunk> c;
    for (const auto& p : pieces) c.push_back({FileBase(m) + p.offset, p.data});
    return c;
}

std::string AsString(const Bytes& b) { return std::string(b.begin(), b.end()); }
Bytes AsBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Both ends are inclusive, in the addresses the reader reports and not as image indexes.
struct Extent {
    std::int32_t start, end;
};

// Each reader struct offers the same three static functions, so the typed tests can build a file,
// load it and know its extent without knowing the format.
struct HexReader {
    static Bytes Make(const ChipMap& m, const std::vector<Piece>& p) { return AsBytes(HexFile(AsChunks(m, p))); }
    static void Load(dvt::DvtContext& ctx, dvt::IDialogs& dlg, const Bytes& f) {
        TargetLoad(false)(ctx, dlg, AsString(f));
    }
    // Takes the first piece as the lowest and the last as the highest, so pieces must be in
    // ascending order. For kSam4SD32 and a last piece of 16 bytes at 0x3FF0 the end is 0x403FFF.
    static Extent Expected(const ChipMap& m, const std::vector<Piece>& p) {
        return {std::int32_t(FileBase(m) + p.front().offset),
                std::int32_t(FileBase(m) + p.back().offset + p.back().data.size() - 1)};
    }
};

struct SRecReader {
    static Bytes Make(const ChipMap& m, const std::vector<Piece>& p) { return AsBytes(SRecFile(AsChunks(m, p))); }
    static void Load(dvt::DvtContext& ctx, dvt::IDialogs& dlg, const Bytes& f) {
        TargetLoad(true)(ctx, dlg, AsString(f));
    }
    static Extent Expected(const ChipMap& m, const std::vector<Piece>& p) { return HexReader::Expected(m, p); }
};

struct ElfReader {
    static Bytes Make(const ChipMap& m, const std::vector<Piece>& p) {
        std::vector<Segment> segs;
        for (const auto& c : AsChunks(m, p)) segs.push_back({c.address, c.data});
        return BuildElf(segs);
    }
    static void Load(dvt::DvtContext& ctx, dvt::IDialogs& dlg, const Bytes& f) {
        dvt::RecordingInfoLog log;
        dvt::LoadElfImage(ctx, dlg, log, f);
    }
    // An ELF load leaves the start at 0 even when the lowest segment lies higher; only the end
    // follows the file's addresses.
    static Extent Expected(const ChipMap& m, const std::vector<Piece>& p) {
        return {0, HexReader::Expected(m, p).end};
    }
};

// A raw image of the flash from its start, gaps filled with 0xFF.
struct BinaryReader {
    static Bytes Make(const ChipMap&, const std::vector<Piece>& p) {
        // The last piece sets the size of the file, so an earlier piece that reached further would
        // be copied past the end of the buffer.
        Bytes b(p.back().offset + p.back().data.size(), 0xFF);
        for (const auto& x : p) std::copy(x.data.begin(), x.data.end(), b.begin() + x.offset);
        return b;
    }
    static void Load(dvt::DvtContext& ctx, dvt::IDialogs& dlg, const Bytes& f) {
        const std::uint32_t base = ctx.ChipSettings.FlashBase;
        // Mirrors ImageIndex: a base of 0x8000 starts the destination at index 0x8000, a base of
        // 0x400000 at index 0. The span runs on to the end of the image, which is the limit the
        // overflow test meets.
        const std::size_t start = base <= 0x10000 ? base & ~0xFu : 0;
        dvt::LoadBinaryData(ctx, dlg, f, std::span(ctx.FlashImage).subspan(start), ctx.ImageEnd, ctx.FileChecksum,
                            "flash.bin");
    }
    // A raw image carries no addresses, so its extent is counted in file offsets and is the same
    // on all chips.
    static Extent Expected(const ChipMap&, const std::vector<Piece>& p) {
        return {0, std::int32_t(p.back().offset + p.back().data.size() - 1)};
    }
};

template <typename R>
class ReaderContract : public ::testing::Test {};

using Readers = ::testing::Types<HexReader, SRecReader, ElfReader, BinaryReader>;
class ReaderNames {
public:
    template <typename T>
    static std::string GetName(int) {
        if (std::is_same_v<T, HexReader>) return "IntelHex";
        if (std::is_same_v<T, SRecReader>) return "SRecord";
        if (std::is_same_v<T, ElfReader>) return "Elf";
        return "Binary";
    }
};
TYPED_TEST_SUITE(ReaderContract, Readers, ReaderNames);

struct Loaded {
    std::unique_ptr<dvt::DvtContext> ctx;
    Snapshot before;
    dvt::ScriptedDialogs dlg;
};

// The snapshot is taken after the reset and before the load, so any difference from it is the
// reader's doing.
template <typename R>
std::unique_ptr<Loaded> LoadOn(const ChipMap& chip, const Bytes& file) {
    auto l = std::make_unique<Loaded>();
    l->ctx = dvt::MakeContext();
    ApplyChip(*l->ctx, chip);
    ResetImages(*l->ctx);
    l->before = Snapshot::Of(*l->ctx);
    R::Load(*l->ctx, l->dlg, file);
    return l;
}

TYPED_TEST(ReaderContract, BytesLandWhereTheChipsMapSays) {
    // 300 bytes exceed the 255 a HEX record can hold, so that piece spans several records. The
    // last piece ends at 0x3FFF, the last flash offset of kTiny1614.
    const std::vector<Piece> pieces = {{0x10, Pattern(40, 1)}, {0x1000, Pattern(300, 2)}, {0x3FF0, Pattern(16, 3)}};
    for (const ChipMap& chip : {kMega328P, kTiny1614, kSam4SD32, kSamD21}) {
        SCOPED_TRACE(chip.name);
        const Bytes file = TypeParam::Make(chip, pieces);
        auto l = LoadOn<TypeParam>(chip, file);
        auto& ctx = *l->ctx;

        std::vector<Write> writes;
        std::uint32_t dataSum = 0;
        // A raw file also holds the 0xFF gap bytes, so they are written and summed; the other
        // formats carry the pieces alone.
        if (std::is_same_v<TypeParam, BinaryReader>) {
            writes.push_back({Area::Flash, ImageIndex(chip, 0), file});
            dataSum = Sum(file);
        } else {
            for (const auto& p : pieces) {
                writes.push_back({Area::Flash, ImageIndex(chip, p.offset), p.data});
                dataSum += Sum(p.data);
            }
        }
        ExpectImages(ctx, l->before, writes);
        EXPECT_TRUE(l->dlg.shown.empty());
        EXPECT_EQ(std::uint32_t(ctx.FileChecksum), dataSum);
        const Extent want = TypeParam::Expected(chip, pieces);
        EXPECT_EQ(ctx.ImageStart, want.start);
        EXPECT_EQ(ctx.ImageEnd, want.end);

        // The image sums over the chip's flash range see exactly these bytes.
        const std::uint32_t first = std::uint32_t(ImageIndex(chip, 0));
        const std::uint32_t last = first + dvt::FlashSizeBytes(chip.flashSizeKB) - 1;
        // The copy only gives the buffer its size. Its content is replaced by 0xFF and the
        // expected writes, so that the sums are not compared with what the reader itself stored.
        Bytes expect(ctx.FlashImage.begin() + first, ctx.FlashImage.begin() + last + 1);
        std::fill(expect.begin(), expect.end(), 0xFF);
        for (const auto& w : writes)
            std::copy(w.bytes.begin(), w.bytes.end(), expect.begin() + long(w.index - first));
        EXPECT_EQ(dvt::CalcImageByteSum(ctx.FlashImage, first, last), Sum(expect));
        EXPECT_EQ(dvt::CalcImageCheckValue(ctx.FlashImage, first, last), dvt::CheckValue(expect));
    }
}

TYPED_TEST(ReaderContract, BytesPastTheImageAreReportedAndNotStored) {
    const Bytes tail = Pattern(32, 4);
    // The tail starts 16 bytes before the end of the 2 MiB image: 0x1FFFF0 + 32 is 0x200010, so
    // its first 16 bytes fit and the other 16 do not.
    const std::vector<Piece> pieces = {{0, Pattern(16, 5)}, {0x1FFFF0, tail}};
    const Bytes file = TypeParam::Make(kSam4SD32, pieces);
    auto l = LoadOn<TypeParam>(kSam4SD32, file);
    std::vector<Write> writes = {{Area::Flash, 0, pieces[0].data},
                                 {Area::Flash, 0x1FFFF0, Bytes(tail.begin(), tail.begin() + 16)}};
    // The raw file is one run of 0x200010 bytes, gap included, and exactly the first 2 MiB of it
    // are stored.
    if (std::is_same_v<TypeParam, BinaryReader>) writes = {{Area::Flash, 0, Bytes(file.begin(), file.begin() + (2 << 20))}};
    ExpectImages(*l->ctx, l->before, writes);
    EXPECT_FALSE(l->dlg.shown.empty());
}

}  // namespace
