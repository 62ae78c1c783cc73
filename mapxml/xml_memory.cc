#include "mapxml/xml_memory.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

namespace sima2mif {

namespace {

constexpr size_t kChunk = size_t{4} << 20;

// One thread's region: chunks handed out from the front, all reused at
// once when no block of them is alive.
struct Region {
  explicit Region(size_t kept) : kept_chunks(kept) {}
  std::vector<char*> chunks;
  size_t current = 0;  // the chunk blocks come from
  size_t used = 0;     // bytes of it handed out
  size_t live = 0;     // blocks handed out and not yet freed
  size_t kept_chunks;  // what it keeps for the next document once one is gone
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
  void Give() {
    if (--live > 0) return;
    // The last block of the document: everything is free again.
    current = 0;
    used = 0;
    while (chunks.size() > kept_chunks) {
      std::free(chunks.back());
      chunks.pop_back();
    }
  }
};

// The documents' region keeps 128 MB for the next document, the pieces'
// a chunk (a piece's nodes take less).
thread_local Region documents(32);
thread_local Region pieces(1);
thread_local Region* new_blocks = &documents;

// Each block carries a header: the region it came from, or none for a
// block of the heap.
constexpr size_t kHeader = 16;
struct BlockHeader {
  Region* region;
};
static_assert(sizeof(BlockHeader) <= kHeader);

// The budget of the document being parsed on this thread (XmlNodeBudget).
struct NodeBudget {
  size_t limit = SIZE_MAX;
  size_t taken = 0;
  bool exceeded = false;
};
thread_local NodeBudget node_budget;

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
  Region* region = nullptr;
  if (size > kChunk / 4) {
    block = static_cast<char*>(std::malloc(size));
  } else {
    region = new_blocks;
    block = static_cast<char*>(region->Take(size));
  }
  if (block == nullptr) return nullptr;
  reinterpret_cast<BlockHeader*>(block)->region = region;
  return block + kHeader;
}

void XmlDeallocate(void* p) {
  if (p == nullptr) return;
  char* block = static_cast<char*>(p) - kHeader;
  Region* region = reinterpret_cast<BlockHeader*>(block)->region;
  if (region == nullptr) {
    std::free(block);
  } else {
    region->Give();
  }
}

bool XmlMemoryInstalled() { return installed; }

XmlNodeBudget::XmlNodeBudget(size_t bytes)
    : outer_limit_(node_budget.limit), outer_taken_(node_budget.taken), outer_exceeded_(node_budget.exceeded),
      bound_by_outer_(outer_limit_ - outer_taken_ <= bytes) {
  node_budget = NodeBudget{std::min(bytes, outer_limit_ - outer_taken_), 0, false};
}

XmlNodeBudget::~XmlNodeBudget() {
  const NodeBudget inner = node_budget;
  node_budget = NodeBudget{outer_limit_, outer_taken_ + inner.taken,
                           outer_exceeded_ || (inner.exceeded && bound_by_outer_)};
}

bool XmlNodeBudget::Exceeded() const { return node_budget.exceeded; }

size_t XmlNodeBudget::Taken() const { return node_budget.taken; }

XmlPieceNodes::XmlPieceNodes() { new_blocks = &pieces; }

XmlPieceNodes::~XmlPieceNodes() { new_blocks = &documents; }

}  // namespace sima2mif
