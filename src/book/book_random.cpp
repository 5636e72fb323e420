// The book's random tables: a fixed generator with a seed of our own, so the
// files are the same on every rebuild.
#include "book/book.h"
#include "book/book_builder.h"

namespace {

// SplitMix64: small, fixed and ours, so the tables never depend on a library's generator.
uint64_t NextRandom(uint64_t &state) {
  uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

}  // namespace

void MakeBookRandomFiles(std::vector<uint8_t> &random1, std::vector<uint8_t> &random2) {
  uint64_t state = 0x546F6C76616E6521ULL;  // "Tolvane!"
  for (std::vector<uint8_t> *file : {&random1, &random2}) {
    file->clear();
    for (int i = 0; i < BOOK_RANDOM_COUNT; i++) {
      uint32_t x = (uint32_t)(NextRandom(state) >> 32);
      for (int b = 0; b < 4; b++) file->push_back((uint8_t)(x >> (8 * b)));
    }
  }
}
