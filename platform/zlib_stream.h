#pragma once
// zlib's streams, owned: the one wrapper through which the program inflates
// and deflates with zlib (a document's streams and package parts, the index
// files). A stream is set up when it is made, can be reset for the next data
// (a thread that inflates many small streams keeps one, as setting one up
// costs more than most of them take), and is ended with its owner. zlib
// counts bytes in uInt: a larger input is handed over in pieces.

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <span>

namespace platform {

// The most zlib is handed at once, in and out.
inline constexpr size_t kZlibMaxPiece = size_t(1) << 30;

class ZlibStream {
public:
    // Raw DEFLATE (no zlib or gzip wrapper) with a 32 KiB window.
    static ZlibStream RawInflater() { return ZlibStream(false, 0); }
    // The same for deflating at `level`, memory level 8, default strategy.
    static ZlibStream RawDeflater(int level) { return ZlibStream(true, level); }

    ~ZlibStream();
    ZlibStream(const ZlibStream&) = delete;
    ZlibStream& operator=(const ZlibStream&) = delete;

    // False when zlib could not set the stream up.
    bool Ready() const { return ready_; }
    // Ready for new data as if just made (set up anew when a reset fails or
    // the stream was never set up); false when it cannot be.
    bool Reset();

    z_stream& operator*() { return z_; }
    z_stream* operator->() { return &z_; }

    // Once the stream has taken all it was given, hands it the next piece of
    // `data`; `fed` counts the bytes handed over so far.
    void FeedInput(std::span<const uint8_t> data, size_t& fed);

private:
    ZlibStream(bool deflater, int level);
    bool SetUp();
    void End();

    z_stream z_{};
    bool deflater_;
    int level_;
    bool ready_ = false;
};

}  // namespace platform
