#include "app/index/index_compression.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <thread>

#include "platform/deflate_level9.h"
#include "platform/side_by_side.h"
#include "platform/zlib_stream.h"

namespace app {

namespace {

constexpr size_t kDefaultBuffer = 64 * 1024;
constexpr size_t kMaxBuffer = 1024 * 1024;
// The bytes a reader is asked for at a time, and the pieces InflateRawPieces hands over.
constexpr size_t kReadChunk = 256 * 1024;
// Deflate at level 9 is slow on the index's repetitive rows: large streams
// are compressed in pieces of this size in parallel.
constexpr size_t kParallelPiece = kDeflatePieceSize;
// More than deflate ever makes of one piece: a larger earlier piece is not looked at.
constexpr size_t kMaxPackedPiece = 2 * kParallelPiece;
constexpr size_t kWindow = 32 * 1024;
constexpr size_t kMaxThreads = 16;

int64_t Finish(MemoryStream& Dest, size_t entry, bool RestorePosition) {
    const int64_t written = int64_t(Dest.Size()) - int64_t(entry);
    if (RestorePosition) Dest.Position = entry;
    return written;
}

}  // namespace

void MemoryStream::Write(std::span<const uint8_t> bytes) {
    const size_t end = Position + bytes.size();
    if (end > Data.size()) Data.resize(end);
    std::copy(bytes.begin(), bytes.end(), Data.begin() + long(Position));
    Position = end;
}

namespace {

uint64_t Load64(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

uint64_t Scramble(uint64_t k) {
    k *= 0x87c37b91114253d5ull;
    k = std::rotl(k, 31);
    return k * 0x4cf5ad432745937full;
}

uint64_t Avalanche(uint64_t h) {
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ull;
    return h ^ (h >> 33);
}

// A 64-bit hash of some bytes: four lanes of eight bytes, mixed at the end.
uint64_t HashBytes(std::span<const uint8_t> bytes) {
    const uint8_t* p = bytes.data();
    const size_t n = bytes.size();
    uint64_t lane[4] = {0x9e3779b97f4a7c15ull, 0xbf58476d1ce4e5b9ull, 0x94d049bb133111ebull, 0x2545f4914f6cdd1dull};
    size_t i = 0;
    for (; i + 32 <= n; i += 32)
        for (int l = 0; l < 4; ++l) lane[l] = std::rotl(lane[l] ^ Scramble(Load64(p + i + 8 * l)), 27) * 5 + 0x52dce729;
    for (; i + 8 <= n; i += 8) lane[0] = std::rotl(lane[0] ^ Scramble(Load64(p + i)), 27) * 5 + 0x52dce729;
    uint64_t tail = 0;
    for (size_t b = 0; i < n; ++i, ++b) tail |= uint64_t(p[i]) << (8 * b);
    uint64_t h = uint64_t(n) ^ Scramble(tail);
    for (uint64_t l : lane) h = (std::rotl(h, 29) ^ Avalanche(l)) * 0x9fb21c651e98df25ull;
    return Avalanche(h);
}

// Whether `packed` inflates, after `window`, to exactly `data` and ends as a
// piece must: at the end of the stream when `last`, else at the end of a
// block on a byte boundary, so that the next piece can follow.
bool PieceInflatesTo(std::span<const uint8_t> window, std::span<const uint8_t> packed, std::span<const uint8_t> data,
                     bool last, std::vector<uint8_t>& scratch) {
    if (packed.size() > kMaxPackedPiece || data.size() > kParallelPiece) return false;
    // A piece that is not the last ends as a flush ends it: with an empty stored block.
    static constexpr uint8_t kEmptyStoredEnd[] = {0x00, 0x00, 0xFF, 0xFF};
    if (!last && (packed.size() < 4 || !std::equal(packed.end() - 4, packed.end(), kEmptyStoredEnd))) return false;
    platform::ZlibStream stream = platform::ZlibStream::RawInflater();
    if (!stream.Ready()) return false;
    z_stream& z = *stream;
    if (!window.empty() && inflateSetDictionary(&z, window.data(), uInt(window.size())) != Z_OK) return false;
    scratch.resize(data.size() + 1);  // one byte more: a piece that inflates to more is seen
    z.next_in = const_cast<Bytef*>(packed.data());
    z.avail_in = uInt(packed.size());
    z.next_out = scratch.data();
    z.avail_out = uInt(scratch.size());
    // Block by block, so that the state at the end of the input can be seen.
    // The last piece runs on to the end of the stream (its final block may
    // be held whole in inflate's bits once the input is all taken).
    int rc;
    while ((rc = inflate(&z, Z_BLOCK)) == Z_OK && z.avail_out > 0)
        if (!last && z.avail_in == 0 && (z.data_type & 128) != 0) break;
    if (z.avail_in != 0 || z.total_out != data.size()) return false;
    if (!std::equal(data.begin(), data.end(), scratch.begin())) return false;
    if (last) return rc == Z_STREAM_END;
    const bool atBlockEnd = (z.data_type & 128) != 0, inFinalBlock = (z.data_type & 64) != 0;
    const int bitsLeft = z.data_type & 63;
    return rc == Z_OK && atBlockEnd && !inFinalBlock && bitsLeft == 0;
}

// DeflatePiece through the faster compressor, whose bytes equal zlib's; what
// it made is inflated and compared before it is used, and zlib makes a piece
// that would not come back whole.
std::vector<uint8_t> DeflatePiece(std::span<const uint8_t> dictionary, std::span<const uint8_t> data, bool last,
                                  platform::Level9Deflater& deflater, std::vector<uint8_t>& scratch) {
    std::vector<uint8_t> packed = deflater.Deflate(dictionary, data, last);
    if (PieceInflatesTo(dictionary, packed, data, last, scratch)) return packed;
    return platform::ZlibDeflateLevel9(dictionary, data, last);
}

}  // namespace

uint64_t WindowHash(std::span<const uint8_t> stream, size_t start) {
    start = std::min(start, stream.size());
    const size_t window = std::min(kWindow, start);
    return HashBytes(stream.subspan(start - window, window));
}

namespace {

// Large sources are deflated in pieces of fixed size on several threads, each
// piece seeing the 32 KiB before it, and joined into one stream. The pieces
// do not depend on the number of threads, so neither do the bytes.
struct PieceJob {
    size_t source, start, length;
    bool last;
};

std::vector<PieceJob> PieceJobs(const std::vector<std::span<const uint8_t>>& Sources) {
    std::vector<PieceJob> jobs;
    for (size_t s = 0; s < Sources.size(); ++s) {
        const size_t size = Sources[s].size();
        for (size_t start = 0; start == 0 || start < size; start += kParallelPiece)
            jobs.push_back({s, start, std::min(kParallelPiece, size - start), start + kParallelPiece >= size});
    }
    return jobs;
}

struct Piece {
    std::vector<uint8_t> deflated;
    std::span<const uint8_t> taken;  // earlier bytes taken over, when not deflated
    uint64_t windowHash = 0;
    bool reused = false;
};

// Takes over the same piece of the earlier stream when it stood after the same
// window and inflates to exactly the new bytes.
void TakeEarlierPiece(const PieceJob& j, const std::vector<EarlierDeflate>& earlier,
                      std::span<const uint8_t> dictionary, std::span<const uint8_t> data, Piece& piece,
                      std::vector<uint8_t>& scratch) {
    const size_t number = j.start / kParallelPiece;
    if (j.source >= earlier.size() || !earlier[j.source].pieces || number >= earlier[j.source].pieces->size()) return;
    const DeflatedPiece& old = (*earlier[j.source].pieces)[number];
    const auto packed = earlier[j.source].packed;
    if (old.windowHash != piece.windowHash || old.begin > old.end || old.end > packed.size()) return;
    const auto bytes = packed.subspan(old.begin, old.end - old.begin);
    if (!PieceInflatesTo(dictionary, bytes, data, j.last, scratch)) return;
    piece.taken = bytes;
    piece.reused = true;
}

void MakePiece(const PieceJob& j, std::span<const uint8_t> source, const std::vector<EarlierDeflate>& earlier,
               platform::Level9Deflater& deflater, std::vector<uint8_t>& scratch, Piece& piece) {
    const size_t window = std::min(kWindow, j.start);
    const auto dictionary = source.subspan(j.start - window, window);
    const auto data = source.subspan(j.start, j.length);
    piece.windowHash = WindowHash(source, j.start);
    TakeEarlierPiece(j, earlier, dictionary, data, piece, scratch);
    if (!piece.reused) piece.deflated = DeflatePiece(dictionary, data, j.last, deflater, scratch);
}

// Every piece made (deflated, or taken over from `earlier`) on several threads.
std::vector<Piece> MakePieces(const std::vector<PieceJob>& jobs, const std::vector<std::span<const uint8_t>>& Sources,
                              const std::vector<EarlierDeflate>& earlier) {
    std::vector<Piece> pieces(jobs.size());
    std::vector<std::exception_ptr> errors(jobs.size());
    std::atomic<size_t> next{0};
    auto work = [&] {
        platform::Level9Deflater deflater;
        std::vector<uint8_t> scratch;
        for (size_t i; (i = next++) < jobs.size();) {
            try {
                MakePiece(jobs[i], Sources[jobs[i].source], earlier, deflater, scratch, pieces[i]);
            } catch (...) {
                errors[i] = std::current_exception();
            }
        }
    };
    // One thread at least (no sources: no jobs), no more than jobs or cores.
    const size_t cores = std::thread::hardware_concurrency();
    const size_t threads = std::max<size_t>(1, std::min({cores, jobs.size(), kMaxThreads}));
    platform::RunSideBySide(std::vector<std::function<void()>>(threads, work));
    for (const auto& e : errors)
        if (e) std::rethrow_exception(e);
    return pieces;
}

std::span<const uint8_t> BytesOf(const Piece& piece) {
    return piece.reused ? piece.taken : std::span<const uint8_t>(piece.deflated);
}

// Hands the pieces of one source, in order, to `put`, noting where each lies
// in the source's output; each piece's bytes are let go once handed over.
void PutPieces(const std::vector<PieceJob>& jobs, std::vector<Piece>& pieces, size_t source, DeflateOutput& dest,
               const std::function<void(std::span<const uint8_t>)>& put) {
    uint64_t end = 0;
    for (size_t i = 0; i < jobs.size(); ++i) {
        if (jobs[i].source != source) continue;
        const Piece& piece = pieces[i];
        const std::span<const uint8_t> bytes = BytesOf(piece);
        put(bytes);
        dest.pieces.push_back({end, end + bytes.size(), piece.windowHash});
        end += bytes.size();
        ++(piece.reused ? dest.reused : dest.deflated);
        pieces[i] = Piece{};  // the deflated bytes are not needed twice
    }
}

}  // namespace

std::vector<DeflateOutput> DeflateRawReusing(const std::vector<std::span<const uint8_t>>& Sources,
                                             const std::vector<EarlierDeflate>& earlier) {
    const std::vector<PieceJob> jobs = PieceJobs(Sources);
    std::vector<Piece> pieces = MakePieces(jobs, Sources, earlier);
    std::vector<DeflateOutput> out(Sources.size());
    std::vector<size_t> total(Sources.size());
    for (size_t i = 0; i < jobs.size(); ++i) total[jobs[i].source] += BytesOf(pieces[i]).size();
    for (size_t s = 0; s < Sources.size(); ++s) {
        std::vector<uint8_t>& packed = out[s].packed;
        packed.reserve(total[s]);
        PutPieces(jobs, pieces, s, out[s],
                  [&](std::span<const uint8_t> b) { packed.insert(packed.end(), b.begin(), b.end()); });
    }
    return out;
}

DeflateOutput DeflateRawReusingInto(std::span<const uint8_t> Source, const EarlierDeflate& earlier,
                                    const PackedSink& sink) {
    const std::vector<std::span<const uint8_t>> sources = {Source};
    const std::vector<PieceJob> jobs = PieceJobs(sources);
    std::vector<Piece> pieces = MakePieces(jobs, sources, {earlier});
    uint64_t total = 0;
    for (const Piece& piece : pieces) total += BytesOf(piece).size();
    sink.begin(total);
    DeflateOutput out;
    PutPieces(jobs, pieces, 0, out, sink.write);
    return out;
}

std::vector<std::vector<uint8_t>> DeflateRaw(const std::vector<std::span<const uint8_t>>& Sources) {
    auto deflated = DeflateRawReusing(Sources, {});
    std::vector<std::vector<uint8_t>> out;
    out.reserve(deflated.size());
    for (auto& d : deflated) out.push_back(std::move(d.packed));
    return out;
}

int64_t CompressStream(const MemoryStream& Source, MemoryStream& Dest, bool RestorePosition) {
    const size_t entry = Dest.Position;
    Dest.Write(DeflateRaw({std::span<const uint8_t>(Source.Data)})[0]);
    return Finish(Dest, entry, RestorePosition);
}

namespace {

// Notes where a piece of a stream deflated in pieces may end: inflate
// stands at the end of a block, on a byte boundary, after a whole number of
// pieces. The last such place for a number counts (a piece that is not the
// last ends with an empty block); pieceEnds[k] is the end of piece k.
void NotePieceEnd(const z_stream& z, size_t consumed, uint64_t produced, std::vector<uint64_t>& pieceEnds) {
    const bool atBlockEnd = (z.data_type & 128) != 0;
    const int bitsLeft = z.data_type & 63;
    if (!atBlockEnd || bitsLeft != 0 || produced == 0 || produced % kParallelPiece != 0) return;
    const uint64_t k = produced / kParallelPiece;
    if (pieceEnds.size() == k - 1)
        pieceEnds.push_back(consumed);
    else if (pieceEnds.size() == k)
        pieceEnds.back() = consumed;
}

// The compressed bytes of a whole buffer, from `start` on.
struct BufferInput {
    std::span<const uint8_t> data;
    size_t fed;
    void Feed(platform::ZlibStream& z) { z.FeedInput(data, fed); }
    bool AtEnd() const { return fed >= data.size(); }
    // The offset just after what the stream took.
    size_t Taken(const z_stream& z) const { return fed - z.avail_in; }
};

// The compressed bytes as a reader hands them over, a buffer at a time.
struct ReaderInput {
    const std::function<size_t(std::span<uint8_t>)>& read;
    std::vector<uint8_t> buffer;
    uint64_t fed = 0;
    bool end = false;
    void Feed(platform::ZlibStream& stream) {
        z_stream& z = *stream;
        if (z.avail_in != 0 || end) return;
        const size_t n = read(buffer);
        if (n == 0 || n > buffer.size()) {
            end = true;
            return;
        }
        z.next_in = buffer.data();
        z.avail_in = uInt(n);
        fed += n;
    }
    bool AtEnd() const { return end; }
    uint64_t Taken(const z_stream& z) const { return fed - z.avail_in; }
};

// Inflates raw DEFLATE from `input`, `chunk` bytes at a time: sink.Room(chunk)
// gives the place of the next bytes, sink.Took(n) takes n of them. Returns
// the offset just after the compressed data. With pieceEnds, inflates block
// by block and notes the ends of pieces (NotePieceEnd).
template <class Input, class Sink>
uint64_t InflateInto(Input& input, size_t chunk, uint64_t MaxOutput, Sink& sink,
                     std::vector<uint64_t>* pieceEnds = nullptr) {
    platform::ZlibStream stream = platform::ZlibStream::RawInflater();
    if (!stream.Ready()) throw std::runtime_error("inflate cannot start");
    z_stream& z = *stream;
    uint64_t produced = 0;
    while (true) {
        input.Feed(stream);
        z.next_out = sink.Room(chunk);
        z.avail_out = uInt(chunk);
        const uInt inBefore = z.avail_in;
        const int rc = inflate(&z, pieceEnds ? Z_BLOCK : Z_NO_FLUSH);
        const size_t got = chunk - z.avail_out;
        produced += got;
        if (produced > MaxOutput) throw DecompressError("compressed data inflates beyond the allowed size");
        sink.Took(got);
        if (rc == Z_STREAM_END) break;
        if (rc == Z_NEED_DICT || rc == Z_DATA_ERROR || rc == Z_MEM_ERROR || rc == Z_STREAM_ERROR)
            throw DecompressError("compressed data is damaged");
        if (pieceEnds) NotePieceEnd(z, input.Taken(z), produced, *pieceEnds);
        // No progress with all input given: the data ends before its final
        // block. (Block by block, a block held whole in inflate's bits may end
        // without progress: the rest is inflated in one go before that is said.)
        if (got == 0 && z.avail_in == inBefore && input.AtEnd()) {
            if (!pieceEnds) throw DecompressError("compressed data ends too early");
            pieceEnds = nullptr;
        }
    }
    return input.Taken(z);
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
    BufferInput input{Source.Data, std::min(Source.Position, Source.Size())};
    Source.Position = size_t(InflateInto(input, bufSize, MaxOutput, sink));
    return Finish(Dest, entry, RestorePosition);
}

// ---------------------------------------------------------------- InflatedBuffer

uint8_t* InflatedBuffer::Room(size_t n) {
    if (n > limit_ - std::min(size_, limit_)) throw DecompressError("compressed data inflates beyond the allowed size");
    if (map_.Data()) return map_.Data() + size_;
    if (fallback_.size() < size_ + n) fallback_.resize(size_ + n);
    return fallback_.data() + size_;
}

std::span<const uint8_t> InflatedBuffer::Bytes() const { return {map_.Data() ? map_.Data() : fallback_.data(), size_}; }

namespace {

// Where the pieces of a stream deflated in pieces lie (see DeflatedPieces),
// from the ends inflate noted: piece k runs from the end of piece k - 1 to
// its own end; the last piece to the end of the `packedSize` bytes.
DeflatedPieces PiecesOf(std::span<const uint8_t> stream, std::vector<uint64_t> ends, uint64_t packedSize) {
    const size_t count = stream.empty() ? 1 : (stream.size() + kParallelPiece - 1) / kParallelPiece;
    ends.resize(std::min(ends.size(), count - 1));
    if (ends.size() == count - 1) ends.push_back(packedSize);
    DeflatedPieces pieces;
    pieces.reserve(ends.size());
    for (size_t k = 0; k < ends.size(); ++k) {
        const uint64_t begin = k == 0 ? 0 : ends[k - 1];
        pieces.push_back({begin, ends[k], WindowHash(stream, k * kParallelPiece)});
    }
    return pieces;
}

// An inflated buffer of at most MaxOutput bytes (and room for one more chunk,
// which finds a stream that inflates beyond it).
InflatedBuffer BufferFor(uint64_t MaxOutput) {
    return InflatedBuffer(size_t(std::min<uint64_t>(MaxOutput, SIZE_MAX - kMaxBuffer)) + kMaxBuffer);
}

// Whatever the stream left of what was read, or the reader still has, follows it.
void ExpectNothingAfter(ReaderInput& input, uint64_t taken) {
    std::vector<uint8_t> probe(1);
    if (taken != input.fed || (!input.end && input.read(probe) != 0))
        throw DecompressError("data follows the compressed stream");
}

}  // namespace

InflatedBuffer InflateRaw(std::span<const uint8_t> packed, uint64_t MaxOutput, DeflatedPieces* pieces) {
    InflatedBuffer out = BufferFor(MaxOutput);
    std::vector<uint64_t> ends;
    BufferInput input{packed, 0};
    if (InflateInto(input, kMaxBuffer, MaxOutput, out, pieces ? &ends : nullptr) != packed.size())
        throw DecompressError("data follows the compressed stream");
    if (pieces) *pieces = PiecesOf(out.Bytes(), std::move(ends), packed.size());
    return out;
}

InflatedBuffer InflateRawChecked(const std::function<size_t(std::span<uint8_t>)>& read, uint64_t MaxOutput,
                                 const std::function<void(std::span<const uint8_t>)>& take, DeflatedPieces* pieces) {
    InflatedBuffer out = BufferFor(MaxOutput);
    // Into the buffer, each piece handed to `take` as soon as it is there.
    struct TakingSink {
        InflatedBuffer& out;
        const std::function<void(std::span<const uint8_t>)>& take;
        uint8_t* Room(size_t n) { return out.Room(n); }
        void Took(size_t n) {
            out.Took(n);
            if (n) take(out.Bytes().last(n));
        }
    } sink{out, take};
    ReaderInput input{read, std::vector<uint8_t>(kReadChunk)};
    std::vector<uint64_t> ends;
    const uint64_t taken = InflateInto(input, kMaxBuffer, MaxOutput, sink, pieces ? &ends : nullptr);
    ExpectNothingAfter(input, taken);
    if (pieces) *pieces = PiecesOf(out.Bytes(), std::move(ends), taken);
    return out;
}

uint64_t InflateRawPieces(const std::function<size_t(std::span<uint8_t>)>& read, uint64_t MaxOutput,
                          const std::function<void(std::span<const uint8_t>)>& take) {
    ReaderInput input{read, std::vector<uint8_t>(kReadChunk)};
    struct PieceSink {
        const std::function<void(std::span<const uint8_t>)>& take;
        std::vector<uint8_t> buffer;
        uint64_t total = 0;
        uint8_t* Room(size_t) { return buffer.data(); }
        void Took(size_t n) {
            total += n;
            if (n) take(std::span<const uint8_t>(buffer.data(), n));
        }
    } sink{take, std::vector<uint8_t>(kReadChunk)};
    ExpectNothingAfter(input, InflateInto(input, kReadChunk, MaxOutput, sink));
    return sink.total;
}

}  // namespace app
