#include "mapxml/xml_memory.h"

#include <pugixml.hpp>

#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

namespace sima2mif {

namespace {

// Each block carries a header: which kind it is.
constexpr size_t kHeader = 16;
constexpr uint64_t kFromRegion = 0x5245474e;  // "REGN"
constexpr uint64_t kFromHeap = 0x48454150;    // "HEAP"
constexpr size_t kChunk = size_t{4} << 20;
// What a region keeps for the next document once a document is gone.
constexpr size_t kKeptChunks = 32;  // 128 MB

// One thread's region: chunks handed out from the front, all reused at
// once when no block of them is alive.
struct Region {
  std::vector<char*> chunks;
  size_t current = 0;  // the chunk blocks come from
  size_t used = 0;     // bytes of it handed out
  size_t live = 0;     // blocks handed out and not yet freed
  ~Region() {
    for (char* c : chunks) std::free(c);
  }
  void* Take(size_t bytes) {
    if (chunks.empty() || used + bytes > kChunk) {
      if (!chunks.empty()) ++current;
      if (current == chunks.size()) {
        char* c = static_cast<char*>(std::malloc(kChunk));
        if (c == nullptr) return nullptr;
        chunks.push_back(c);
      }
      used = 0;
    }
    char* block = chunks[current] + used;
    used += bytes;
    ++live;
    return block;
  }
  void Give(char* /*block*/) {
    if (--live > 0) return;
    // The last block of the document: everything is free again.
    current = 0;
    used = 0;
    while (chunks.size() > kKeptChunks) {
      std::free(chunks.back());
      chunks.pop_back();
    }
  }
};

thread_local Region region;

// The budget of the document being parsed on this thread (XmlNodeBudget).
struct NodeBudget {
  size_t limit = SIZE_MAX;
  size_t taken = 0;
  bool exceeded = false;
};
thread_local NodeBudget node_budget;

void Tag(char* block, uint64_t tag) { *reinterpret_cast<uint64_t*>(block) = tag; }

const bool installed = [] {
  pugi::set_memory_management_functions(XmlAllocate, XmlDeallocate);
  return true;
}();

}  // namespace

void* XmlAllocate(size_t bytes) {
  const size_t size = (bytes + 15) / 16 * 16 + kHeader;
  if (size > node_budget.limit - node_budget.taken) {
    node_budget.exceeded = true;
    return nullptr;
  }
  node_budget.taken += size;
  char* block;
  if (size > kChunk / 4) {
    block = static_cast<char*>(std::malloc(size));
    if (block == nullptr) return nullptr;
    Tag(block, kFromHeap);
  } else {
    block = static_cast<char*>(region.Take(size));
    if (block == nullptr) return nullptr;
    Tag(block, kFromRegion);
  }
  return block + kHeader;
}

void XmlDeallocate(void* p) {
  if (p == nullptr) return;
  char* block = static_cast<char*>(p) - kHeader;
  if (*reinterpret_cast<uint64_t*>(block) == kFromHeap) {
    std::free(block);
  } else {
    region.Give(block);
  }
}

}  // namespace sima2mif

namespace sima2mif {

bool XmlMemoryInstalled() { return installed; }

XmlNodeBudget::XmlNodeBudget(size_t bytes) { node_budget = NodeBudget{bytes, 0, false}; }

XmlNodeBudget::~XmlNodeBudget() { node_budget = NodeBudget(); }

bool XmlNodeBudget::Exceeded() const { return node_budget.exceeded; }

}  // namespace sima2mif
