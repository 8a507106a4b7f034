#include "platform/playsdk/mediadecoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/test/heap_calls.h"
#include "base/test/wait_until.h"
#include "platform/playsdk/mediademux.h"
#include "platform/playsdk/testclip.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/log.h>
}

namespace {

// A decoded picture's planes, one after the other without gaps.
std::vector<uint8_t> contiguous(const uint8_t* const plane[3], const int stride[3], int width, int height)
{
    std::vector<uint8_t> out;
    for (int p = 0; p < 3; ++p) {
        const int w = p == 0 ? width : width / 2;
        const int h = p == 0 ? height : height / 2;
        for (int row = 0; row < h; ++row) {
            const uint8_t* line = plane[p] + static_cast<ptrdiff_t>(row) * stride[p];
            out.insert(out.end(), line, line + w);
        }
    }
    return out;
}

std::vector<uint8_t> contiguous(const HeldPicture& held)
{
    const uint8_t* plane[3] = {held.plane(0), held.plane(1), held.plane(2)};
    const int stride[3] = {held.stride(0), held.stride(1), held.stride(2)};
    return contiguous(plane, stride, held.width(), held.height());
}

// A lossless grainy clip: decoded pixels equal the source, and its key pictures are larger than
// the decoder's first packet buffers.
struct Clip {
    std::vector<TestPicture> pictures;
    std::vector<std::vector<uint8_t>> units;
};

const Clip& clip()
{
    static const Clip made = [] {
        Clip c;
        for (int i = 0; i < 8; ++i) {
            c.pictures.push_back(MakeCameraPicture(704, 576, i));
        }
        c.units = EncodeH264(c.pictures, 25, true, 4);
        return c;
    }();
    return made;
}

struct Kept {
    std::shared_ptr<const HeldPicture> held;
    const uint8_t* decoderLuma = nullptr;  // the decoder's plane at the sink call
};

// Decodes the clip as whole units or, through the demux, as an elementary stream in pieces,
// keeping every picture.
void decodeKeeping(MediaDecoder& decoder, bool elementary, std::vector<Kept>* kept)
{
    auto keep = [kept](const DecodedPicture& picture) {
        kept->push_back(Kept{KeepDecodedPicture(picture), picture.plane[0]});
    };
    if (!elementary) {
        MediaUnit unit;
        for (const auto& bytes : clip().units) {
            unit.reset();
            unit.codec = AV_CODEC_ID_H264;
            unit.data = bytes;
            ASSERT_TRUE(decoder.decode(unit, keep, [](const DecodedSound&) {}));
        }
    } else {
        std::vector<uint8_t> stream;
        for (const auto& bytes : clip().units) {
            stream.insert(stream.end(), bytes.begin(), bytes.end());
        }
        auto demux = ProbeMediaDemux(nullptr, 0, stream.data(), stream.size());
        ASSERT_NE(demux, nullptr);
        MediaUnit unit;
        for (size_t at = 0; at < stream.size(); at += 5000) {
            demux->push(stream.data() + at, std::min<size_t>(5000, stream.size() - at));
            while (demux->next(unit)) {
                decoder.decode(unit, keep, [](const DecodedSound&) {});
            }
        }
    }
    decoder.flush(keep);
}

TEST(MediaDecoder, PicturesKeptByReferenceSurviveLaterDecodesAndAreReleased)
{
    ASSERT_TRUE(std::any_of(clip().units.begin(), clip().units.end(),
                            [](const std::vector<uint8_t>& unit) { return unit.size() > 64 * 1024; }));
    for (bool elementary : {false, true}) {
        SCOPED_TRACE(elementary ? "elementary stream through the parser" : "whole units");
        const size_t before = HeldDecodedPictures();
        std::vector<Kept> kept;
        {
            MediaDecoder decoder;
            decodeKeeping(decoder, elementary, &kept);
            EXPECT_EQ(decoder.errors(), 0u);
            ASSERT_EQ(kept.size(), clip().pictures.size());
            EXPECT_EQ(HeldDecodedPictures(), before + kept.size());
        }
        // Read after every later picture was decoded and after the decoder is gone.
        for (size_t i = 0; i < kept.size(); ++i) {
            ASSERT_NE(kept[i].held, nullptr) << i;
            EXPECT_EQ(kept[i].held->plane(0), kept[i].decoderLuma) << i;  // no copy was made
            EXPECT_EQ(contiguous(*kept[i].held), clip().pictures[i].i420) << i;
        }
        kept.clear();
        EXPECT_EQ(HeldDecodedPictures(), before);
    }
}

// Decodes a clip's units once as whole units, in unit (kept by the caller, so that its buffer
// has room for them after the first time), every picture to the sink.
void decodeUnits(MediaDecoder& decoder, const Clip& c, MediaUnit& unit, const MediaDecoder::PictureSink& sink)
{
    for (const auto& bytes : c.units) {
        unit.reset();
        unit.codec = AV_CODEC_ID_H264;
        unit.data = bytes;
        ASSERT_TRUE(decoder.decode(unit, sink, [](const DecodedSound&) {}));
    }
}

// Decodes the clip's units passes times over (each pass begins with its key picture), keeping
// every picture when kept is given.
void decodePasses(MediaDecoder& decoder, int passes, std::vector<std::shared_ptr<const HeldPicture>>* kept)
{
    MediaUnit unit;
    for (int pass = 0; pass < passes; ++pass) {
        decodeUnits(decoder, clip(), unit, [kept](const DecodedPicture& picture) {
            if (kept != nullptr) {
                kept->push_back(KeepDecodedPicture(picture));
            }
        });
    }
}

// Keeping a picture and letting it go, as a player and its windows do (kept on the decoding
// thread, let go on another), is done once per picture: after the first pictures of a stream it
// takes nothing from the heap, so the decoding thread's heap does not feed the other threads'.
TEST(MediaDecoder, KeepingAndLettingGoOfPicturesTakesNoHeapOnceWarm)
{
    if (!HeapCallsCountable()) {
        GTEST_SKIP() << "counting heap calls needs the sanitizers' allocation hooks";
    }
    MediaDecoder decoder;
    std::vector<std::shared_ptr<const HeldPicture>> kept;
    kept.reserve(clip().units.size() * 2);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        long keepAllocations = 0;
        long keepFrees = 0;
        MediaUnit unit;
        decodeUnits(decoder, clip(), unit, [&](const DecodedPicture& picture) {
            std::shared_ptr<const HeldPicture> held;
            const HeapCalls calls = CountHeapCalls([&] { held = KeepDecodedPicture(picture); });
            keepAllocations += calls.allocations;
            keepFrees += calls.frees;
            kept.push_back(std::move(held));
        });
        ASSERT_EQ(kept.size(), clip().pictures.size());
        for (const auto& held : kept) {
            ASSERT_NE(held, nullptr);
        }
        // Let go of on another thread, as a window lets go of the picture it showed.
        long releaseAllocations = 0;
        long releaseFrees = 0;
        std::thread([&] {
            const HeapCalls calls = CountHeapCalls([&] { kept.clear(); });
            releaseAllocations = calls.allocations;
            releaseFrees = calls.frees;
        }).join();
        if (round > 0) {
            EXPECT_EQ(keepAllocations, 0);
            EXPECT_EQ(keepFrees, 0);
            EXPECT_EQ(releaseAllocations, 0);
            EXPECT_EQ(releaseFrees, 0);
        }
    }
}

// A camera repeats its parameter sets with every key picture. Given the same again, the decoder
// takes no large block from the heap per key picture (its parsed state of a picture parameter set
// is some 200 KB), and every picture still decodes exactly; parameter sets that change (another
// stream's, the first ones again) still reach the decoder.
TEST(MediaDecoder, RepeatedParameterSetsTakeNoLargeBlockAndChangedOnesStillDecode)
{
    const Clip small = [] {
        Clip c;
        for (int i = 0; i < 8; ++i) {
            c.pictures.push_back(MakeCameraPicture(352, 288, i));
        }
        c.units = EncodeH264(c.pictures, 25, true, 4);
        return c;
    }();
    const bool counted = HeapCallsCountable();
    MediaDecoder decoder;
    MediaUnit unit;
    // The clips one after the other in one stream (each begins with its key picture).
    const std::vector<const Clip*> runs = {&clip(), &clip(), &clip(), &small, &small, &clip(), &small};
    for (size_t run = 0; run < runs.size(); ++run) {
        SCOPED_TRACE(run);
        const Clip& c = *runs[run];
        std::vector<std::shared_ptr<const HeldPicture>> decoded;
        decoded.reserve(c.pictures.size() * 2);
        const long large = CountHeapCalls([&] {
                               decodeUnits(decoder, c, unit, [&](const DecodedPicture& picture) {
                                   decoded.push_back(KeepDecodedPicture(picture));
                               });
                           }).large;
        ASSERT_EQ(decoded.size(), c.pictures.size());
        for (size_t i = 0; i < decoded.size(); ++i) {
            ASSERT_NE(decoded[i], nullptr);
            EXPECT_EQ(contiguous(*decoded[i]), c.pictures[i].i420) << i;
        }
        if (counted && (run == 1 || run == 2 || run == 4)) {
            EXPECT_EQ(large, 0);  // the same parameter sets as the run before
        }
    }
    EXPECT_EQ(decoder.errors(), 0u);
}

// Pictures held at once (a window fallen behind, a burst) take buffers of the decoder. Given back,
// they are spared for the pictures that follow while the hold lasts; after it the decoder keeps no
// more than a stream that never held them.
TEST(MediaDecoder, ABurstOfHeldPicturesLeavesNoBuffersBehindAfterTheHold)
{
    MediaDecoder steady;
    steady.setSpareHold(std::chrono::milliseconds(0));
    decodePasses(steady, 4, nullptr);
    const size_t needed = steady.pictureBuffers();
    ASSERT_GT(needed, 0u);

    for (const int holdMs : {60000, 200}) {
        SCOPED_TRACE(::testing::Message() << "hold " << holdMs << " ms");
        MediaDecoder burst;
        burst.setSpareHold(std::chrono::milliseconds(holdMs));
        std::vector<std::shared_ptr<const HeldPicture>> kept;
        decodePasses(burst, 3, &kept);
        ASSERT_GE(kept.size(), 2 * clip().pictures.size());
        const size_t held = burst.pictureBuffers();
        EXPECT_GE(held, kept.size());
        for (size_t i = 0; i < kept.size(); ++i) {
            ASSERT_NE(kept[i], nullptr) << i;
            EXPECT_EQ(contiguous(*kept[i]), clip().pictures[i % clip().pictures.size()].i420) << i;
        }
        kept.clear();
        decodePasses(burst, 1, nullptr);
        if (holdMs == 60000) {
            EXPECT_EQ(burst.pictureBuffers(), held);  // spared, none made anew
            continue;
        }
        EXPECT_TRUE(WaitUntil(
            [&] {
                decodePasses(burst, 1, nullptr);
                return burst.pictureBuffers() <= needed + 1;
            },
            30000))
            << burst.pictureBuffers() << " buffers, a stream that needs " << needed;
    }
}

std::atomic<int> roomCalls{0};
void countRoom(void*)
{
    roomCalls.fetch_add(1);
}

// With a picture hold the buffers are made once, at the first picture, and kept (whatever the
// spare hold); a picture kept past them finds no room, and one decoded without room has a buffer
// of its own that goes when it comes back.
TEST(MediaDecoder, APictureHoldMakesItsBuffersOnceAndKeepsThem)
{
    constexpr size_t kHold = 3;
    MediaDecoder decoder;
    decoder.setSpareHold(std::chrono::milliseconds(0));
    decoder.setPictureHold(kHold);
    decoder.setRoomCallback(countRoom, nullptr);
    EXPECT_TRUE(decoder.pictureRoom());
    decodePasses(decoder, 1, nullptr);
    const size_t set = decoder.pictureBuffers();
    EXPECT_GT(set, kHold);
    decodePasses(decoder, 3, nullptr);
    EXPECT_EQ(decoder.pictureBuffers(), set);  // none given back, none made anew

    // Kept until no buffer is free: then as many are in use as the set has.
    std::vector<std::shared_ptr<const HeldPicture>> kept;
    MediaUnit unit;
    for (size_t i = 0; decoder.pictureRoom() && i < 4 * clip().units.size(); ++i) {
        unit.reset();
        unit.codec = AV_CODEC_ID_H264;
        unit.data = clip().units[i % clip().units.size()];
        ASSERT_TRUE(decoder.decode(
            unit, [&](const DecodedPicture& picture) { kept.push_back(KeepDecodedPicture(picture)); },
            [](const DecodedSound&) {}));
    }
    EXPECT_FALSE(decoder.pictureRoom());
    EXPECT_GE(kept.size(), kHold);
    EXPECT_LE(kept.size(), set);
    EXPECT_EQ(decoder.pictureBuffers(), set);

    // Decoded anyway: one buffer more, unmapped as it comes back.
    const int callsBefore = roomCalls.load();
    const size_t before = kept.size();
    decodePasses(decoder, 1, &kept);
    ASSERT_GT(kept.size(), before);
    EXPECT_GT(decoder.pictureBuffers(), set);
    for (size_t i = 0; i < kept.size(); ++i) {
        ASSERT_NE(kept[i], nullptr) << i;
        const size_t place = (i < before ? i : i - before) % clip().pictures.size();
        EXPECT_EQ(contiguous(*kept[i]), clip().pictures[place].i420) << i;
    }
    kept.clear();
    EXPECT_GT(roomCalls.load(), callsBefore);
    EXPECT_TRUE(decoder.pictureRoom());
    EXPECT_EQ(decoder.pictureBuffers(), set);
}

// The library's own warnings reach the operator's terminal: opening and running a decoder (both
// ways a stream comes in) gives none.
std::vector<std::string>* libraryWarnings = nullptr;

void keepLibraryWarning(void*, int level, const char* format, va_list args)
{
    if (level <= AV_LOG_WARNING && libraryWarnings != nullptr) {
        char line[512];
        std::vsnprintf(line, sizeof line, format, args);
        libraryWarnings->push_back(line);
    }
}

TEST(MediaDecoder, DecodingWarnsNothingOnTheTerminal)
{
    std::vector<std::string> warnings;
    libraryWarnings = &warnings;
    av_log_set_callback(&keepLibraryWarning);
    for (bool elementary : {false, true}) {
        std::vector<Kept> kept;
        MediaDecoder decoder;
        decodeKeeping(decoder, elementary, &kept);
        EXPECT_EQ(kept.size(), clip().pictures.size());
    }
    av_log_set_callback(&av_log_default_callback);
    libraryWarnings = nullptr;
    EXPECT_TRUE(warnings.empty()) << warnings.size() << " warning(s), the first: " << warnings.front();
}

TEST(MediaDecoder, APictureWithoutADecoderFrameIsNotKept)
{
    TestPicture source = MakeFlatPicture(16, 16, 1, 2, 3);
    DecodedPicture picture;
    picture.width = 16;
    picture.height = 16;
    picture.plane[0] = source.i420.data();
    picture.plane[1] = source.i420.data() + 256;
    picture.plane[2] = source.i420.data() + 320;
    picture.stride[0] = 16;
    picture.stride[1] = picture.stride[2] = 8;
    const size_t before = HeldDecodedPictures();
    EXPECT_EQ(KeepDecodedPicture(picture), nullptr);
    EXPECT_EQ(HeldDecodedPictures(), before);
}

}  // namespace
