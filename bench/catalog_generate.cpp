// Writes the index files of the benchmarks' generated collection into a
// folder, to look at a large index from outside (the load probe, a profiler,
// the window started on it). Usage: catalog_generate <folder>/ [documents]

#include <cstdio>
#include <cstdlib>

#include "app/index/catalog_files.h"
#include "bench/catalog_corpus.h"

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: %s <folder>/ [documents]\n", argv[0]);
        return 2;
    }
    const int documents = argc == 3 ? std::atoi(argv[2]) : bench_corpus::kDocuments;
    if (documents < 1) {
        std::fprintf(stderr, "documents: a number above 0\n");
        return 2;
    }
    const bench_corpus::Corpus corpus(documents);
    app::Catalog c;
    bench_corpus::Build(c, corpus);
    app::SaveCatalog(c, argv[1]);
    std::printf("%zu documents, %zu tags, %zu pairs written\n", c.DocumentCount(),
                c.Table(app::CatalogTable::TTags).RecordCount(), c.Table(app::CatalogTable::TMatch).RecordCount());
    return 0;
}
