#include "app/core/index_compression.h"

#include <sys/mman.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
#include <thread>

namespace app {

namespace {

constexpr int kLevel = 9;
constexpr int kWindowBits = -15;  // negative: raw DEFLATE
constexpr int kMemLevel = 8;
constexpr size_t kDefaultBuffer = 64 * 1024;
constexpr size_t kMaxBuffer = 1024 * 1024;
// zlib counts in uInt; larger inputs are fed in pieces.
constexpr size_t kMaxPiece = 1u << 30;
// Deflate at level 9 is slow on the index's repetitive rows: large streams
// are compressed in pieces of this size in parallel.
constexpr size_t kParallelPiece = 128 * 1024;
constexpr size_t kWindow = 32 * 1024;
constexpr size_t kMaxThreads = 16;

int64_t Finish(MemoryStream& Dest, size_t entry, bool RestorePosition) {
    const int64_t written = int64_t(Dest.Size()) - int64_t(entry);
    if (RestorePosition) Dest.Position = entry;
    return written;
}

using ZStream = std::unique_ptr<z_stream, int (*)(z_stream*)>;

// Deflates `data`, with `dictionary` (the bytes just before it) as the window
// a match may reach into. A last piece ends the stream; any other ends at a
// byte boundary with an empty stored block, so pieces can be joined.
std::vector<uint8_t> DeflatePiece(std::span<const uint8_t> dictionary, std::span<const uint8_t> data, bool last) {
    z_stream z{};
    if (deflateInit2(&z, kLevel, Z_DEFLATED, kWindowBits, kMemLevel, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflate cannot start");
    ZStream guard(&z, deflateEnd);
    if (!dictionary.empty() && deflateSetDictionary(&z, dictionary.data(), uInt(dictionary.size())) != Z_OK)
        throw std::runtime_error("deflate refused its dictionary");

    std::vector<uint8_t> out(deflateBound(&z, uLong(data.size())) + 64);
    size_t fed = 0, produced = 0;
    const int flush = last ? Z_FINISH : Z_SYNC_FLUSH;
    while (true) {
        if (z.avail_in == 0 && fed < data.size()) {
            const size_t piece = std::min(data.size() - fed, kMaxPiece);
            z.next_in = const_cast<Bytef*>(data.data() + fed);
            z.avail_in = uInt(piece);
            fed += piece;
        }
        if (produced == out.size()) out.resize(out.size() * 2);
        z.next_out = out.data() + produced;
        z.avail_out = uInt(std::min(out.size() - produced, kMaxPiece));
        const uInt room = z.avail_out;
        const int rc = deflate(&z, fed == data.size() ? flush : Z_NO_FLUSH);
        if (rc == Z_STREAM_ERROR) throw std::runtime_error("deflate failed");
        produced += room - z.avail_out;
        if (fed == data.size() && z.avail_in == 0 && (last ? rc == Z_STREAM_END : z.avail_out != 0)) break;
    }
    out.resize(produced);
    return out;
}

}  // namespace

void MemoryStream::Write(std::span<const uint8_t> bytes) {
    const size_t end = Position + bytes.size();
    if (end > Data.size()) Data.resize(end);
    std::copy(bytes.begin(), bytes.end(), Data.begin() + long(Position));
    Position = end;
}

std::vector<std::vector<uint8_t>> DeflateRaw(const std::vector<std::span<const uint8_t>>& Sources) {
    // Large sources are deflated in pieces of fixed size on several threads,
    // each piece seeing the 32 KiB before it, and joined into one stream. The
    // pieces do not depend on the number of threads, so neither do the bytes.
    struct Job {
        size_t source, start, length;
        bool last;
    };
    std::vector<Job> jobs;
    for (size_t s = 0; s < Sources.size(); ++s) {
        const size_t size = Sources[s].size();
        for (size_t start = 0; start == 0 || start < size; start += kParallelPiece)
            jobs.push_back({s, start, std::min(kParallelPiece, size - start), start + kParallelPiece >= size});
    }
    std::vector<std::vector<uint8_t>> pieces(jobs.size());
    std::vector<std::exception_ptr> errors(jobs.size());
    std::atomic<size_t> next{0};
    auto work = [&] {
        for (size_t i; (i = next++) < jobs.size();) {
            try {
                const Job& j = jobs[i];
                const auto data = Sources[j.source];
                const size_t window = std::min(kWindow, j.start);
                pieces[i] = DeflatePiece(data.subspan(j.start - window, window), data.subspan(j.start, j.length), j.last);
            } catch (...) {
                errors[i] = std::current_exception();
            }
        }
    };
    const size_t threads = std::clamp<size_t>(std::thread::hardware_concurrency(), 1, std::min(jobs.size(), kMaxThreads));
    std::vector<std::thread> pool;
    for (size_t t = 1; t < threads; ++t) pool.emplace_back(work);
    work();
    for (auto& t : pool) t.join();
    for (const auto& e : errors)
        if (e) std::rethrow_exception(e);

    std::vector<std::vector<uint8_t>> out(Sources.size());
    for (size_t i = 0; i < jobs.size(); ++i) {
        auto& dest = out[jobs[i].source];
        if (dest.empty()) dest = std::move(pieces[i]);
        else dest.insert(dest.end(), pieces[i].begin(), pieces[i].end());
    }
    return out;
}

int64_t CompressStream(const MemoryStream& Source, MemoryStream& Dest, bool RestorePosition) {
    const size_t entry = Dest.Position;
    Dest.Write(DeflateRaw({std::span<const uint8_t>(Source.Data)})[0]);
    return Finish(Dest, entry, RestorePosition);
}

namespace {

// Inflates raw DEFLATE from data[start] on, `chunk` bytes at a time:
// sink.Room(chunk) gives the place of the next bytes, sink.Took(n) takes n of
// them. Returns the offset just after the compressed data.
template <class Sink>
size_t InflateInto(std::span<const uint8_t> data, size_t start, size_t chunk, uint64_t MaxOutput, Sink& sink) {
    z_stream z{};
    if (inflateInit2(&z, kWindowBits) != Z_OK) throw std::runtime_error("inflate cannot start");
    ZStream guard(&z, inflateEnd);
    size_t fed = start;
    uint64_t produced = 0;
    while (true) {
        if (z.avail_in == 0 && fed < data.size()) {
            const size_t piece = std::min(data.size() - fed, kMaxPiece);
            z.next_in = const_cast<Bytef*>(data.data() + fed);
            z.avail_in = uInt(piece);
            fed += piece;
        }
        z.next_out = sink.Room(chunk);
        z.avail_out = uInt(chunk);
        const uInt inBefore = z.avail_in;
        const int rc = inflate(&z, Z_NO_FLUSH);
        const size_t got = chunk - z.avail_out;
        produced += got;
        if (produced > MaxOutput) throw DecompressError("compressed data inflates beyond the allowed size");
        sink.Took(got);
        if (rc == Z_STREAM_END) break;
        if (rc == Z_NEED_DICT || rc == Z_DATA_ERROR || rc == Z_MEM_ERROR || rc == Z_STREAM_ERROR)
            throw DecompressError("compressed data is damaged");
        // No progress with all input given: the data ends before its final block.
        if (got == 0 && z.avail_in == inBefore && fed >= data.size())
            throw DecompressError("compressed data ends too early");
    }
    return fed - z.avail_in;
}

}  // namespace

int64_t DecompressStream(MemoryStream& Source, int32_t BufSize, MemoryStream& Dest, bool RestorePosition,
                         uint64_t MaxOutput) {
    const size_t entry = Dest.Position;
    const size_t bufSize = BufSize < 1 ? kDefaultBuffer : std::min<size_t>(size_t(BufSize), kMaxBuffer);
    // Through a buffer into the stream at its position.
    struct StreamSink {
        std::vector<uint8_t> buf;
        MemoryStream& dest;
        uint8_t* Room(size_t) { return buf.data(); }
        void Took(size_t n) { dest.Write(std::span(buf.data(), n)); }
    } sink{std::vector<uint8_t>(bufSize), Dest};
    Source.Position = InflateInto(Source.Data, std::min(Source.Position, Source.Size()), bufSize, MaxOutput, sink);
    return Finish(Dest, entry, RestorePosition);
}

// ---------------------------------------------------------------- InflatedBuffer

InflatedBuffer::InflatedBuffer(size_t limit) : limit_(limit) {
    void* p = mmap(nullptr, limit, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p != MAP_FAILED) map_ = static_cast<uint8_t*>(p);
}

InflatedBuffer::~InflatedBuffer() {
    if (map_) munmap(map_, limit_);
}

uint8_t* InflatedBuffer::Room(size_t n) {
    if (n > limit_ - std::min(size_, limit_)) throw DecompressError("compressed data inflates beyond the allowed size");
    if (map_) return map_ + size_;
    if (fallback_.size() < size_ + n) fallback_.resize(size_ + n);
    return fallback_.data() + size_;
}

std::span<const uint8_t> InflatedBuffer::Bytes() const {
    return {map_ ? map_ : fallback_.data(), size_};
}

InflatedBuffer InflateRaw(std::span<const uint8_t> packed, uint64_t MaxOutput) {
    constexpr size_t kChunk = kMaxBuffer;
    InflatedBuffer out(size_t(std::min<uint64_t>(MaxOutput, SIZE_MAX - kChunk)) + kChunk);
    if (InflateInto(packed, 0, kChunk, MaxOutput, out) != packed.size())
        throw DecompressError("data follows the compressed stream");
    return out;
}

}  // namespace app
