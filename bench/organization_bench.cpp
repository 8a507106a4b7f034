// Loading the organisation of a large platform: 10,000 devices with 10 channels each in nested
// departments, as two user groups see it. The bare pugixml parse of the same bytes runs in the
// same program so that the cost of building the tree can be read against it.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <pugixml.hpp>
#include <string>

#include "bench/interleave.h"
#include "model/organization/organizationmerge.h"
#include "model/organization/rudorganization.h"
#include "model/organization/test/organizationgenerator.h"

namespace {

const std::string& Document(int group)
{
    static const std::string first = MakeOrganizationDocument(OrganizationShape{});
    static const std::string second = [] {
        OrganizationShape shape;
        shape.group = 2;
        return MakeOrganizationDocument(shape);
    }();
    return group == 1 ? first : second;
}

// A warm heap for every figure but the first parse's: freed memory stays with malloc and blocks
// up to 32 MB come from the heap, so that each pass reuses the pages of the one before. Left to
// itself, glibc maps or trims according to the order of earlier allocations, each pass then
// faults in tens of megabytes afresh, and a fault's cost on a shared machine varies tenfold.
const bool kWarmHeap = [] {
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    return true;
}();

// Bytes in use from the heap, the large blocks that malloc maps on their own included.
size_t HeapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

void BM_PugixmlBareParse(benchmark::State& state)
{
    const std::string& text = Document(1);
    size_t held = 0;
    for (auto _ : state) {
        const size_t before = HeapInUse();
        auto document = std::make_unique<pugi::xml_document>();
        benchmark::DoNotOptimize(
            document->load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_auto));
        state.PauseTiming();
        held = HeapInUse() - before;
        document.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    state.counters["doc_MB"] = static_cast<double>(text.size()) / 1e6;
    state.counters["heap_MB"] = static_cast<double>(held) / 1e6;
}
BENCHMARK(BM_PugixmlBareParse)->Unit(benchmark::kMillisecond);

// pugixml's parse plus building the tree (the document is freed inside Parse).
void BM_OrganizationParse(benchmark::State& state)
{
    const std::string& text = Document(1);
    size_t held = 0;
    for (auto _ : state) {
        const size_t before = HeapInUse();
        auto org = std::make_unique<RUDOrganization>();
        if (org->Parse(text.data(), text.size()) != 0)
            state.SkipWithError("parse failed");
        state.PauseTiming();
        held = HeapInUse() - before;
        org.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    state.counters["tree_MB"] = static_cast<double>(held) / 1e6;
}
BENCHMARK(BM_OrganizationParse)->Unit(benchmark::kMillisecond);

// The anchors: pugixml's parse plus a walk over every element and attribute. Anchor 0 reads every
// name and value whole, as the tree does (each of its fields is a name matched and a value read to
// its end); anchor 1 looks at the first byte of each value only, the least any reader of the
// document does. The document is handed back.
enum Anchor { kNamesAndValues = 0, kFirstBytes = 1 };

const char* AnchorLabel(int anchor)
{
    return anchor == kNamesAndValues ? "anchor: pugixml parse, every name and value read whole"
                                     : "anchor: pugixml parse, first byte of every value";
}

std::unique_ptr<pugi::xml_document> PugixmlParseAndWalk(const std::string& text, int anchor, size_t* seen)
{
    auto document = std::make_unique<pugi::xml_document>();
    if (!document->load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_auto))
        return document;
    struct Walker : pugi::xml_tree_walker {
        size_t* seen;
        bool whole;
        bool for_each(pugi::xml_node& node) override
        {
            if (whole) {
                *seen += std::strlen(node.name());
                for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute())
                    *seen += std::strlen(a.name()) + std::strlen(a.value());
            } else {
                for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute())
                    *seen += a.value()[0] != '\0';
                ++*seen;
            }
            return true;
        }
    } walker;
    walker.seen = seen;
    walker.whole = anchor == kNamesAndValues;
    document->traverse(walker);
    return document;
}

// The tree against an anchor (the argument), interleaved, with a warm heap (goal: at most 1.5
// times the anchor's time).
void BM_TreeVsPugixmlWarm(benchmark::State& state)
{
    const std::string& text = Document(1);
    const int anchor = static_cast<int>(state.range(0));
    state.SetLabel(AnchorLabel(anchor));
    for (auto _ : state) {
        // Each side is timed up to its finished tree; freeing it is not counted.
        const InterleavedRatio r = InterleaveTimed(
            25,
            [&] {
                size_t seen = 0;
                const auto start = std::chrono::steady_clock::now();
                auto document = PugixmlParseAndWalk(text, anchor, &seen);
                benchmark::DoNotOptimize(seen);
                return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            },
            [&] {
                const auto start = std::chrono::steady_clock::now();
                auto org = std::make_unique<RUDOrganization>();
                benchmark::DoNotOptimize(org->Parse(text.data(), text.size()));
                return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            });
        ReportRatio(state, r, 1.5, 1, true);
    }
}
BENCHMARK(BM_TreeVsPugixmlWarm)->Arg(kNamesAndValues)->Arg(kFirstBytes)->Iterations(1)->Unit(benchmark::kMillisecond);

// The first parse of a process (a cold heap: every page is touched for the first time) and the
// memory it writes to (the arena's blocks are mapped outside the heap, so a heap count alone would
// miss them), each measured in a fresh child process; the parent alternates the two.
struct ChildFigures {
    double seconds = 0;
    double heapBytes = 0;
};

// Memory the child has written to since the fork: the pages it dirtied, whether they were new or
// free heap pages inherited from the parent (a copy is made on the first write).
double DirtiedBytes()
{
    double kilobytes = 0;
    if (FILE* f = std::fopen("/proc/self/smaps_rollup", "r")) {
        char line[256];
        while (std::fgets(line, sizeof(line), f) != nullptr) {
            long value = 0;
            if (std::sscanf(line, "Private_Dirty: %ld kB", &value) == 1)
                kilobytes = static_cast<double>(value);
        }
        std::fclose(f);
    }
    return kilobytes * 1024;
}

template <typename Work>
ChildFigures InChild(Work work)
{
    int fds[2];
    ChildFigures figures;
    if (::pipe(fds) != 0)
        return figures;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        // A first parse finds no blocks kept from the parent's trees.
        NodeArena::DropKeptBlocks();
        const double before = DirtiedBytes();
        const auto start = std::chrono::steady_clock::now();
        auto kept = work();
        ChildFigures out;
        out.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        out.heapBytes = DirtiedBytes() - before;
        benchmark::DoNotOptimize(kept);
        const ssize_t written = ::write(fds[1], &out, sizeof(out));
        ::_exit(written == sizeof(out) ? 0 : 1);
    }
    ::close(fds[1]);
    if (pid > 0 && ::read(fds[0], &figures, sizeof(figures)) != sizeof(figures))
        figures = {};
    ::close(fds[0]);
    if (pid > 0)
        ::waitpid(pid, nullptr, 0);
    return figures;
}

void BM_TreeVsPugixmlFirstParse(benchmark::State& state)
{
    const std::string& text = Document(1);
    const int anchor = static_cast<int>(state.range(0));
    state.SetLabel(AnchorLabel(anchor));
    ChildFigures anchorHeap, oursHeap;
    for (auto _ : state) {
        const InterleavedRatio r = InterleaveTimed(
            7,
            [&] {
                anchorHeap = InChild([&] {
                    size_t seen = 0;
                    auto document = PugixmlParseAndWalk(text, anchor, &seen);
                    benchmark::DoNotOptimize(seen);
                    return document;
                });
                return anchorHeap.seconds;
            },
            [&] {
                oursHeap = InChild([&] {
                    auto org = std::make_unique<RUDOrganization>();
                    org->Parse(text.data(), text.size());
                    return org;
                });
                return oursHeap.seconds;
            });
        ReportRatio(state, r, 1.5, 1, true);
    }
    state.counters["anchor_dirtied_MB"] = anchorHeap.heapBytes / 1e6;
    state.counters["ours_dirtied_MB"] = oursHeap.heapBytes / 1e6;
    state.counters["memory_ratio"] = anchorHeap.heapBytes > 0 ? oursHeap.heapBytes / anchorHeap.heapBytes : 0;
}
BENCHMARK(BM_TreeVsPugixmlFirstParse)
    ->Arg(kNamesAndValues)
    ->Arg(kFirstBytes)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// What the data store does with the document of one user group: parse it, start the resident
// tree as a copy of it and merge the tree into the resident one.
void BM_OrganizationParseAndMerge(benchmark::State& state)
{
    const std::string& text = Document(1);
    for (auto _ : state) {
        auto org = std::make_unique<RUDOrganization>();
        auto resident = std::make_unique<RUDOrganization>();
        if (org->Parse(text.data(), text.size()) != 0)
            state.SkipWithError("parse failed");
        resident->CopyFrom(org.get());
        MergeOrganization(resident.get(), org.get());
        state.PauseTiming();
        org.reset();
        resident.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_OrganizationParseAndMerge)->Unit(benchmark::kMillisecond);

// The same at login with two user groups: both documents parsed, the second tree merged into a
// copy of the first.
void BM_TwoGroupsParseAndMerge(benchmark::State& state)
{
    const std::string& first = Document(1);
    const std::string& second = Document(2);
    for (auto _ : state) {
        auto a = std::make_unique<RUDOrganization>();
        auto b = std::make_unique<RUDOrganization>();
        auto resident = std::make_unique<RUDOrganization>();
        if (a->Parse(first.data(), first.size()) != 0 || b->Parse(second.data(), second.size()) != 0)
            state.SkipWithError("parse failed");
        resident->CopyFrom(a.get());
        MergeOrganization(resident.get(), b.get());
        state.PauseTiming();
        a.reset();
        b.reset();
        resident.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * (first.size() + second.size())));
}
BENCHMARK(BM_TwoGroupsParseAndMerge)->Unit(benchmark::kMillisecond);

void BM_OrganizationCopy(benchmark::State& state)
{
    const std::string& text = Document(1);
    RUDOrganization source;
    source.Parse(text.data(), text.size());
    for (auto _ : state) {
        auto copy = std::make_unique<RUDOrganization>();
        copy->CopyFrom(&source);
        state.PauseTiming();
        copy.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OrganizationCopy)->Unit(benchmark::kMillisecond);

void BM_OrganizationMerge(benchmark::State& state)
{
    const std::string& first = Document(1);
    const std::string& second = Document(2);
    RUDOrganization a;
    RUDOrganization b;
    a.Parse(first.data(), first.size());
    b.Parse(second.data(), second.size());
    for (auto _ : state) {
        state.PauseTiming();
        auto resident = std::make_unique<RUDOrganization>();
        resident->CopyFrom(&a);
        state.ResumeTiming();
        MergeOrganization(resident.get(), &b);
        state.PauseTiming();
        resident.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OrganizationMerge)->Unit(benchmark::kMillisecond);

void BM_OrganizationDelete(benchmark::State& state)
{
    const std::string& text = Document(1);
    for (auto _ : state) {
        state.PauseTiming();
        auto org = std::make_unique<RUDOrganization>();
        org->Parse(text.data(), text.size());
        state.ResumeTiming();
        org.reset();
    }
}
BENCHMARK(BM_OrganizationDelete)->Unit(benchmark::kMillisecond);

}  // namespace
