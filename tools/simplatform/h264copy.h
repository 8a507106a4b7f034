// H.264 P pictures that only move blocks: each 16x16 block of the picture is a block of the picture
// before it, displaced by whole pixels, and nothing else is coded (no residual, the deblocking filter
// off), so a decoder's picture is exactly the blocks it is told to copy. The simulated cameras follow
// each key frame libavcodec encodes with such pictures: their motion, their names and their time
// strip then cost a few bits a block instead of an encoder's work.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// What a P slice header needs of the stream's SPS and PPS.
struct H264Params {
    uint32_t ppsId = 0;
    int32_t log2MaxFrameNum = 4;
    int32_t pocType = 0;
    int32_t log2MaxPocLsb = 4;  // pocType 0
    bool bottomFieldPocPresent = false;
    bool weightedPred = false;
    bool redundantPicCntPresent = false;
    int32_t mbCols = 0;
    int32_t mbRows = 0;
};

// The parameters of the SPS and PPS an access unit (Annex B) carries. False with *error set when it
// carries none or when a picture of copies cannot follow them (CABAC, fields, slice groups, no
// reference frame, no control of the deblocking filter, a chroma format other than 4:2:0, a picture
// order count of type 1).
bool ReadH264Params(const uint8_t* data, size_t size, H264Params* out, std::string* error);

// A block's displacement in whole luma pixels. Even, so that the chroma moves by whole samples too.
struct BlockMove {
    int32_t dx = 0;
    int32_t dy = 0;
    bool operator==(const BlockMove& o) const { return dx == o.dx && dy == o.dy; }
};

// The access unit (Annex B, one slice) of the P picture `sinceKey` pictures after its key frame (1 for
// the first after it): block i (raster order, params.mbCols a row) is the block of the picture before
// at moves[i] from it. Empty when moves does not hold one move a block or a move is odd.
std::vector<uint8_t> WriteCopyPicture(const H264Params& params, uint32_t sinceKey, const std::vector<BlockMove>& moves);

// Appends a filler-data NAL unit of `size` bytes in all, start code included (nothing when size is
// below 6): pictures of copies padded to a stream's bit rate, which decoders pass over.
void AppendH264Filler(std::vector<uint8_t>* unit, size_t size);
