// Replays a fuzz target's seed corpus, then deterministic mutations of every
// seed (bit flips, byte changes, cuts, repeats), so that ctest exercises the
// parser on damaged input without a fuzzing engine.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "platform/open_folder.h"

// Each call runs one input through the fuzz target linked into this program.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

// Lists the corpus folder, skipping names that start with a dot, and sorts the paths so the fixed
// generator below hands the same mutations to the same seeds on every run.
std::vector<std::string> Seeds(const std::string& dir) {
    std::vector<std::string> files;
    platform::OpenFolder d(dir);
    while (const dirent* e = d.next())
        if (e->d_name[0] != '.') files.push_back(dir + "/" + e->d_name);
    std::sort(files.begin(), files.end());
    return files;
}

void Run(const std::vector<uint8_t>& v) { LLVMFuzzerTestOneInput(v.data(), v.size()); }

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s CORPUS_DIR [MUTATIONS_PER_SEED]\n", argv[0]);
        return 2;
    }
    // A count that atoi cannot read gives 0, and then only the seeds themselves are run.
    const int mutations = argc > 2 ? std::atoi(argv[2]) : 300;
    const auto files = Seeds(argv[1]);
    if (files.empty()) {
        std::fprintf(stderr, "no seeds in %s\n", argv[1]);
        return 1;
    }
    // A fixed seed makes every mutated input reproducible from the corpus alone.
    std::mt19937 rng(12345);
    Run({});
    for (const auto& f : files) {
        std::ifstream in(f, std::ios::binary);
        const std::vector<uint8_t> seed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        Run(seed);
        for (int m = 0; m < mutations; ++m) {
            std::vector<uint8_t> v = seed;
            const int edits = 1 + int(rng() % 4);
            // The loop stops once a cut or an erase empties the buffer, since taking a position
            // modulo a zero size would divide by zero.
            for (int e = 0; e < edits && !v.empty(); ++e) {
                const size_t at = rng() % v.size();
                switch (rng() % 6) {
                    case 0: v[at] ^= uint8_t(1u << (rng() % 8)); break;
                    case 1: v[at] = uint8_t(rng()); break;
                    case 2: v.resize(at); break;
                    case 3: v[at] = (rng() % 2) ? 0xFF : 0x00; break;
                    case 4: {
                        // The length is clamped to the bytes left from the position: with 10
                        // bytes, position 8 and a draw of 12, two bytes are taken. The chunk is
                        // copied out first because a vector may not insert a range of its own
                        // elements.
                        const size_t len = std::min<size_t>(v.size() - at, 1 + rng() % 16);
                        std::vector<uint8_t> chunk(v.begin() + long(at), v.begin() + long(at + len));
                        v.insert(v.begin() + long(at), chunk.begin(), chunk.end());
                        break;
                    }
                    case 5: {
                        const size_t len = std::min<size_t>(v.size() - at, 1 + rng() % 16);
                        v.erase(v.begin() + long(at), v.begin() + long(at + len));
                        break;
                    }
                }
            }
            Run(v);
        }
    }
    std::printf("replayed %zu seeds with %d mutations each\n", files.size(), mutations);
    return 0;
}
