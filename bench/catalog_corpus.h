#pragma once
// A generated document collection for the index benchmarks: 100,000
// documents (1,000,000 in the benchmarks built with
// MORVEL_CORPUS_DOCUMENTS=1000000) with 10 tags each out of 5,000 distinct
// tags, every tenth tag in one of 50 pool categories, the ten document types
// in turn, and creation and modification dates spread over five years (a few
// documents without). A smaller collection is the first documents of a larger one.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "app/index/catalog.h"

namespace bench_corpus {

#ifndef MORVEL_CORPUS_DOCUMENTS
#define MORVEL_CORPUS_DOCUMENTS 100'000
#endif
constexpr int kDocuments = MORVEL_CORPUS_DOCUMENTS;
constexpr int kTagsPerDocument = 10;
constexpr int kDistinctTags = 5'000;
constexpr int kCategories = 50;

inline std::string TagName(int i) { return "tag-" + std::to_string(i); }
inline std::string CategoryName(int i) { return "category-" + std::to_string(i); }

struct Corpus {
    std::vector<std::string> paths;
    std::vector<formats::Info> infos;
    explicit Corpus(int documents = kDocuments) {
        static const char* const kExtensions[] = {"pdf", "docx", "xlsx", "pptx", "odt",
                                                  "ods", "odp",  "odg",  "jpg",  "mp3"};
        std::mt19937 rng(42);
        for (int d = 0; d < documents; ++d) {
            paths.push_back("/home/user/Documents/folder-" + std::to_string(d % 997) + "/document-" +
                            std::to_string(d) + "." + kExtensions[d % 10]);
            formats::Info info;
            std::vector<int> chosen;
            while (int(chosen.size()) < kTagsPerDocument) {
                const int t = int(rng() % kDistinctTags);
                if (std::find(chosen.begin(), chosen.end(), t) == chosen.end()) chosen.push_back(t);
            }
            for (int t : chosen) {
                if (!info.Keywords.empty()) info.Keywords += ';';
                info.Keywords += TagName(t);
            }
            char date[40];
            if (d % 50 != 0) {
                std::snprintf(date, sizeof date, "D:%04d%02d%02d093000+01'00'", 2020 + int(rng() % 5),
                              1 + int(rng() % 12), 1 + int(rng() % 28));
                info.CreationDate = date;
            }
            if (d % 40 != 0) {
                std::snprintf(date, sizeof date, "%04d-%02d-%02dT10:00:00Z", 2020 + int(rng() % 5), 1 + int(rng() % 12),
                              1 + int(rng() % 28));
                info.ModDate = date;
            }
            infos.push_back(std::move(info));
        }
    }
};

inline const Corpus& TheCorpus() {
    static const Corpus corpus;
    return corpus;
}

// Every tenth tag sits in one of the pool's categories, ten tags in each.
inline std::string CategoryOfTag(const std::string& tag) {
    const int n = std::atoi(tag.c_str() + 4);
    return n % 10 == 0 ? CategoryName(n / 10 % kCategories) : std::string();
}

// The pool of tags the index was built with (every tenth tag in its
// category), as "keywords.dat" in the data folder `dir` (ending in '/'), so
// that a session's start finds the index's categories in its pool.
inline void WritePool(const std::string& dir) {
    std::string text;
    for (int c = 0; c < kCategories; ++c) {
        text += CategoryName(c) + "\r\n";
        for (int t = c * 10; t < kDistinctTags; t += kCategories * 10) text += "\t" + TagName(t) + "\r\n";
    }
    if (FILE* f = std::fopen((dir + "keywords.dat").c_str(), "wb")) {
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
}

// AddFileToCatalog for each document in the collection's order, into the
// catalog as it is (Fill) or cleared first as a rebuild fills the index
// (Build; the rebuild then builds the lookups and the order of the paths
// once, PrepareAfterFill: BuiltCatalog does that too).
inline void Fill(app::Catalog& c, const Corpus& corpus = TheCorpus()) {
    c.SetCategoryOfTag(CategoryOfTag);
    for (size_t i = 0; i < corpus.paths.size(); ++i) c.AddFileToCatalog(corpus.paths[i], corpus.infos[i]);
}
inline void Build(app::Catalog& c, const Corpus& corpus = TheCorpus()) {
    c.Clear();
    Fill(c, corpus);
}

// The corpus indexed once per benchmark program.
inline const app::Catalog& BuiltCatalog() {
    static const app::Catalog catalog = [] {
        app::Catalog c;
        Build(c);
        c.PrepareAfterFill();
        return c;
    }();
    return catalog;
}

}  // namespace bench_corpus
