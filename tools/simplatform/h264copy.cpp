#include "tools/simplatform/h264copy.h"

#include <algorithm>

namespace {

enum NalType : uint8_t { kNalSlice = 1, kNalSps = 7, kNalPps = 8, kNalFiller = 12 };

// The payloads of an Annex B byte stream's NAL units (header byte first), escapes kept.
std::vector<std::pair<const uint8_t*, size_t>> SplitNals(const uint8_t* data, size_t size)
{
    std::vector<std::pair<const uint8_t*, size_t>> nals;
    size_t start = SIZE_MAX;
    size_t i = 0;
    while (i + 3 <= size) {
        if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1) {
            if (start != SIZE_MAX) {
                size_t end = i;
                while (end > start && data[end - 1] == 0) {
                    --end;  // a four-byte start code's zero, or trailing zeros
                }
                nals.emplace_back(data + start, end - start);
            }
            i += 3;
            start = i;
        } else {
            ++i;
        }
    }
    if (start != SIZE_MAX && start < size) {
        nals.emplace_back(data + start, size - start);
    }
    return nals;
}

// A NAL unit's payload without its emulation prevention bytes.
std::vector<uint8_t> Unescape(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> out;
    out.reserve(size);
    int zeros = 0;
    for (size_t i = 0; i < size; ++i) {
        if (zeros >= 2 && data[i] == 3) {
            zeros = 0;
            continue;
        }
        zeros = data[i] == 0 ? zeros + 1 : 0;
        out.push_back(data[i]);
    }
    return out;
}

// Reads an RBSP; every read past its end fails (and keeps failing).
class BitReader {
public:
    explicit BitReader(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
    bool ok() const { return ok_; }
    uint32_t U(int count)
    {
        uint32_t v = 0;
        for (int i = 0; i < count; ++i) {
            if (at_ >= bytes_.size() * 8) {
                ok_ = false;
                return 0;
            }
            v = (v << 1) | ((bytes_[at_ / 8] >> (7 - at_ % 8)) & 1u);
            ++at_;
        }
        return v;
    }
    uint32_t Ue()
    {
        int zeros = 0;
        while (ok_ && U(1) == 0) {
            if (++zeros > 31) {
                ok_ = false;
                return 0;
            }
        }
        return ok_ ? ((1u << zeros) - 1) + U(zeros) : 0;
    }
    int32_t Se()
    {
        const uint32_t k = Ue();
        return (k & 1) != 0 ? static_cast<int32_t>((k + 1) / 2) : -static_cast<int32_t>(k / 2);
    }

private:
    std::vector<uint8_t> bytes_;
    size_t at_ = 0;
    bool ok_ = true;
};

class BitWriter {
public:
    void Bits(uint64_t value, int count)
    {
        for (int i = count - 1; i >= 0; --i) {
            Bit(static_cast<uint32_t>(value >> i) & 1u);
        }
    }
    void Bit(uint32_t b)
    {
        current_ = static_cast<uint8_t>((current_ << 1) | b);
        if (++filled_ == 8) {
            bytes_.push_back(current_);
            current_ = 0;
            filled_ = 0;
        }
    }
    void Ue(uint32_t v)
    {
        const uint64_t x = static_cast<uint64_t>(v) + 1;
        int length = 0;
        while ((x >> (length + 1)) != 0) {
            ++length;
        }
        Bits(0, length);
        Bits(x, length + 1);
    }
    void Se(int32_t v)
    {
        Ue(v > 0 ? static_cast<uint32_t>(2 * static_cast<int64_t>(v) - 1)
                 : static_cast<uint32_t>(-2 * static_cast<int64_t>(v)));
    }
    // rbsp_trailing_bits: a one, then zeros to the byte's end.
    std::vector<uint8_t> Finish()
    {
        Bit(1);
        while (filled_ != 0) {
            Bit(0);
        }
        return std::move(bytes_);
    }

private:
    std::vector<uint8_t> bytes_;
    uint8_t current_ = 0;
    int filled_ = 0;
};

void SkipScalingList(BitReader& r, int size)
{
    int32_t last = 8;
    int32_t next = 8;
    for (int j = 0; j < size && r.ok(); ++j) {
        if (next != 0) {
            next = (last + r.Se() + 256) % 256;
        }
        last = next == 0 ? last : next;
    }
}

struct Sps {
    uint32_t id = 0;
    int32_t log2MaxFrameNum = 4;
    int32_t pocType = 0;
    int32_t log2MaxPocLsb = 4;
    int32_t mbCols = 0;
    int32_t mbRows = 0;
};

bool ParseSps(BitReader& r, Sps* sps, std::string* error)
{
    const uint32_t profile = r.U(8);
    r.U(16);  // constraint flags, level
    sps->id = r.Ue();
    uint32_t chromaFormat = 1;
    static const uint32_t kHighProfiles[] = {100, 110, 122, 244, 44, 83, 86, 118, 128, 138, 139, 134, 135};
    if (std::find(std::begin(kHighProfiles), std::end(kHighProfiles), profile) != std::end(kHighProfiles)) {
        chromaFormat = r.Ue();
        if (chromaFormat == 3) {
            r.U(1);
        }
        r.Ue();  // bit depths
        r.Ue();
        r.U(1);
        if (r.U(1) != 0) {
            for (int i = 0; i < (chromaFormat != 3 ? 8 : 12) && r.ok(); ++i) {
                if (r.U(1) != 0) {
                    SkipScalingList(r, i < 6 ? 16 : 64);
                }
            }
        }
    }
    sps->log2MaxFrameNum = static_cast<int32_t>(r.Ue()) + 4;
    sps->pocType = static_cast<int32_t>(r.Ue());
    if (sps->pocType == 0) {
        sps->log2MaxPocLsb = static_cast<int32_t>(r.Ue()) + 4;
    }
    const uint32_t refFrames = sps->pocType == 1 ? 0 : r.Ue();
    r.U(1);  // gaps in frame_num
    sps->mbCols = static_cast<int32_t>(r.Ue()) + 1;
    sps->mbRows = static_cast<int32_t>(r.Ue()) + 1;
    const bool frameMbsOnly = r.U(1) != 0;
    if (!r.ok()) {
        *error = "a short SPS";
        return false;
    }
    if (chromaFormat != 1 || sps->pocType == 1 || refFrames == 0 || !frameMbsOnly || sps->log2MaxFrameNum > 16 ||
        sps->log2MaxPocLsb > 16) {
        *error = "an SPS a picture of copies cannot follow";
        return false;
    }
    return true;
}

bool ParsePps(BitReader& r, const Sps& sps, H264Params* out, std::string* error)
{
    out->ppsId = r.Ue();
    const uint32_t spsId = r.Ue();
    const bool cabac = r.U(1) != 0;
    out->bottomFieldPocPresent = r.U(1) != 0;
    const uint32_t sliceGroups = r.Ue() + 1;
    if (sliceGroups != 1) {
        *error = "slice groups";
        return false;
    }
    r.Ue();  // default reference counts: every P slice here sets its own
    r.Ue();
    out->weightedPred = r.U(1) != 0;
    r.U(2);
    r.Se();  // initial QP, QS, chroma offset
    r.Se();
    r.Se();
    const bool deblockingControl = r.U(1) != 0;
    r.U(1);  // constrained intra
    out->redundantPicCntPresent = r.U(1) != 0;
    if (!r.ok()) {
        *error = "a short PPS";
        return false;
    }
    if (spsId != sps.id || cabac || !deblockingControl) {
        *error = "a PPS a picture of copies cannot follow";
        return false;
    }
    out->log2MaxFrameNum = sps.log2MaxFrameNum;
    out->pocType = sps.pocType;
    out->log2MaxPocLsb = sps.log2MaxPocLsb;
    out->mbCols = sps.mbCols;
    out->mbRows = sps.mbRows;
    return true;
}

struct Mv {
    int32_t x = 0;  // quarter pixels
    int32_t y = 0;
    bool operator==(const Mv& o) const { return x == o.x && y == o.y; }
};

int32_t Median(int32_t a, int32_t b, int32_t c)
{
    return std::max(std::min(a, b), std::min(std::max(a, b), c));
}

// A neighbour's motion as the prediction sees it: every block here is inter with reference 0, so a
// block is either available (reference 0) or not (reference -1, no motion).
struct Neighbour {
    bool available = false;
    Mv mv;
};

}  // namespace

bool ReadH264Params(const uint8_t* data, size_t size, H264Params* out, std::string* error)
{
    bool haveSps = false;
    Sps sps;
    for (const auto& [nal, length] : SplitNals(data, size)) {
        if (length < 1) {
            continue;
        }
        const uint8_t type = nal[0] & 0x1F;
        if (type == kNalSps && !haveSps) {
            BitReader r(Unescape(nal + 1, length - 1));
            if (!ParseSps(r, &sps, error)) {
                return false;
            }
            haveSps = true;
        } else if (type == kNalPps && haveSps) {
            BitReader r(Unescape(nal + 1, length - 1));
            return ParsePps(r, sps, out, error);
        }
    }
    *error = "no SPS and PPS in the access unit";
    return false;
}

std::vector<uint8_t> WriteCopyPicture(const H264Params& params, uint32_t sinceKey, const std::vector<BlockMove>& moves)
{
    const size_t blocks = static_cast<size_t>(params.mbCols) * static_cast<size_t>(params.mbRows);
    if (params.mbCols <= 0 || moves.size() != blocks || std::any_of(moves.begin(), moves.end(), [](const BlockMove& m) {
            return (m.dx & 1) != 0 || (m.dy & 1) != 0;
        })) {
        return {};
    }
    BitWriter w;
    // Slice header of a P picture that is a reference, one slice.
    w.Ue(0);  // first_mb_in_slice
    w.Ue(5);  // slice_type: P, as every slice of the picture
    w.Ue(params.ppsId);
    w.Bits(sinceKey & ((1u << params.log2MaxFrameNum) - 1), params.log2MaxFrameNum);  // frame_num
    if (params.pocType == 0) {
        w.Bits((2 * sinceKey) & ((1u << params.log2MaxPocLsb) - 1), params.log2MaxPocLsb);
        if (params.bottomFieldPocPresent) {
            w.Se(0);
        }
    }
    if (params.redundantPicCntPresent) {
        w.Ue(0);
    }
    w.Bit(1);  // num_ref_idx_active_override_flag: one reference, the picture before
    w.Ue(0);
    w.Bit(0);  // no reference list modification
    if (params.weightedPred) {
        w.Ue(0);  // luma and chroma weight denominators, no weights
        w.Ue(0);
        w.Bit(0);
        w.Bit(0);
    }
    w.Bit(0);  // dec_ref_pic_marking: sliding window
    w.Se(0);   // slice_qp_delta
    w.Ue(1);   // disable_deblocking_filter_idc: off, so copies stay exact
    // Slice data: a block whose motion is the one a skipped block would get is skipped; every other
    // is P_L0_16x16 with its motion difference and no coded blocks.
    std::vector<Mv> mvs(blocks);
    uint32_t skipRun = 0;
    const int32_t cols = params.mbCols;
    for (int32_t row = 0; row < params.mbRows; ++row) {
        for (int32_t col = 0; col < cols; ++col) {
            const size_t i = static_cast<size_t>(row) * static_cast<size_t>(cols) + static_cast<size_t>(col);
            const Mv want{moves[i].dx * 4, moves[i].dy * 4};
            auto at = [&](int32_t c, int32_t r) {
                Neighbour n;
                if (c >= 0 && c < cols && r >= 0) {
                    n.available = true;
                    n.mv = mvs[static_cast<size_t>(r) * static_cast<size_t>(cols) + static_cast<size_t>(c)];
                }
                return n;
            };
            const Neighbour a = at(col - 1, row);
            Neighbour b = at(col, row - 1);
            Neighbour c = at(col + 1, row - 1);
            if (!c.available) {
                c = at(col - 1, row - 1);  // D stands in for C
            }
            // Skipped block's motion: none beside the picture's top or left edge or a still neighbour.
            Mv skip;
            const bool still = (a.available && a.mv == Mv{}) || (b.available && b.mv == Mv{});
            // Motion prediction: the median of A, B and C (A alone on the top row).
            if (!b.available && !c.available && a.available) {
                b = a;
                c = a;
            }
            const int matches = (a.available ? 1 : 0) + (b.available ? 1 : 0) + (c.available ? 1 : 0);
            Mv predicted;
            if (matches == 1) {
                predicted = a.available ? a.mv : b.available ? b.mv : c.mv;
            } else {
                predicted = {Median(a.mv.x, b.mv.x, c.mv.x), Median(a.mv.y, b.mv.y, c.mv.y)};
            }
            if (col > 0 && row > 0 && !still) {
                skip = predicted;
            }
            mvs[i] = want;
            if (want == skip) {
                ++skipRun;
                continue;
            }
            w.Ue(skipRun);
            skipRun = 0;
            w.Ue(0);  // mb_type P_L0_16x16
            w.Se(want.x - predicted.x);
            w.Se(want.y - predicted.y);
            w.Ue(0);  // coded_block_pattern: nothing
        }
    }
    if (skipRun > 0) {
        w.Ue(skipRun);
    }
    const std::vector<uint8_t> rbsp = w.Finish();
    std::vector<uint8_t> out = {0, 0, 0, 1, static_cast<uint8_t>((2 << 5) | kNalSlice)};
    out.reserve(out.size() + rbsp.size() + rbsp.size() / 64 + 4);
    int zeros = 0;
    for (uint8_t byte : rbsp) {
        if (zeros >= 2 && byte <= 3) {
            out.push_back(3);  // emulation prevention
            zeros = 0;
        }
        out.push_back(byte);
        zeros = byte == 0 ? zeros + 1 : 0;
    }
    return out;
}

void AppendH264Filler(std::vector<uint8_t>* unit, size_t size)
{
    if (size < 6) {
        return;
    }
    unit->insert(unit->end(), {0, 0, 0, 1, kNalFiller});
    unit->insert(unit->end(), size - 6, 0xFF);
    unit->push_back(0x80);  // rbsp_trailing_bits
}
