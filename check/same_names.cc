#include "check/same_names.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "check/block_array.h"
#include "check/prefetch_batch.h"
#include "check/wording.h"
#include "core/compiler.h"

namespace sima2mif {

namespace {

uint32_t NameHash(std::string_view name) {
  uint32_t h = 2166136261u;  // FNV-1a
  for (const char c : name) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
  return h;
}

// The parcels whose name's hash another parcel's name has too: every
// parcel whose name an other parcel has, and a few more by chance; in
// ascending order. An open-addressing table of (hash, parcel + 1), at
// most half full, keeps the first parcel of each hash.
std::vector<uint32_t> NamesSeenTwice(const FileParcels& parcels) {
  size_t size = 1024;
  while (size < 2 * parcels.Count()) size *= 2;
  BlockArray<uint64_t> table(size);
  std::vector<uint8_t> twice(parcels.Count(), 0);
  const auto home = [&](uint32_t h) { return (h * size_t{0x9E3779B1u}) & (size - 1); };
  // A name's hash into the table, its slot fetched a batch earlier.
  struct Item {
    size_t parcel;
    uint32_t hash;
  };
  const auto add = [&](const Item& item) {
    const uint32_t h = item.hash;
    for (size_t slot = home(h);; slot = (slot + 1) & (size - 1)) {
      if (table[slot] == 0) {
        table[slot] = uint64_t{h} << 32 | (item.parcel + 1);
        return;
      }
      if (static_cast<uint32_t>(table[slot] >> 32) == h) {
        twice[static_cast<uint32_t>(table[slot]) - 1] = 1;
        twice[item.parcel] = 1;
        return;
      }
    }
  };
  PrefetchBatch<Item> batch;
  for (size_t i = 0; i < parcels.Count(); ++i) {
    const uint32_t h = NameHash(parcels.Name(i));
    Prefetch(&table[home(h)]);
    batch.Add(Item{i, h}, add);
  }
  batch.Flush(add);
  std::vector<uint32_t> seen;
  for (size_t i = 0; i < twice.size(); ++i) {
    if (twice[i]) seen.push_back(static_cast<uint32_t>(i));
  }
  return seen;
}

// The name's first eight bytes, big-endian, padded with zeros.
uint64_t Prefix(std::string_view name) {
  uint64_t prefix = 0;
  for (size_t k = 0; k < 8; ++k) {
    prefix = prefix << 8 | (k < name.size() ? static_cast<unsigned char>(name[k]) : 0u);
  }
  return prefix;
}

// The codes that tell apart parcels of one 地番 in a municipality (map
// XML's 大字, 丁目, 小字 and 予備; all empty for SIMA): -1, 0 or 1 as
// parcel a's come before, equal or after parcel b's.
int CompareCodes(const FileParcels& parcels, size_t a, size_t b) {
  const auto& texts = parcels.Stores().fude.Texts();
  for (const int field : {FudeStore::kOazaCode, FudeStore::kChomeCode, FudeStore::kKoazaCode,
                          FudeStore::kYobiCode}) {
    const int c = texts.Text(parcels.Index(a), field).compare(texts.Text(parcels.Index(b), field));
    if (c != 0) return c < 0 ? -1 : 1;
  }
  return 0;
}

}  // namespace

void CheckSameNames(const FileParcels& parcels, FileFindings& out) {
  // Only parcels whose name may be another's are sorted, by (name, index),
  // the names' first eight bytes held beside the index, so that most
  // comparisons need not look the names up.
  struct Named {
    uint64_t prefix;
    uint32_t index;
  };
  const std::vector<uint32_t> seen = NamesSeenTwice(parcels);
  std::vector<Named> by_name(seen.size());
  for (size_t k = 0; k < seen.size(); ++k) {
    const size_t i = seen[k];
    by_name[k] = {Prefix(parcels.Name(i)), static_cast<uint32_t>(i)};
  }
  std::sort(by_name.begin(), by_name.end(), [&](const Named& a, const Named& b) {
    if (a.prefix != b.prefix) return a.prefix < b.prefix;
    int c = parcels.Name(a.index).compare(parcels.Name(b.index));
    if (c == 0) c = CompareCodes(parcels, a.index, b.index);
    return c != 0 ? c < 0 : a.index < b.index;
  });
  for (size_t k = 1, head = 0; k < by_name.size(); ++k) {
    if (by_name[k].prefix != by_name[head].prefix ||
        parcels.Name(by_name[k].index) != parcels.Name(by_name[head].index) ||
        CompareCodes(parcels, by_name[k].index, by_name[head].index) != 0) {
      head = k;
      continue;
    }
    const size_t i = by_name[k].index;
    Finding f = parcels.ParcelFinding(i);
    f.line = parcels.Line(i);
    f.line2 = parcels.Line(by_name[head].index);
    f.message = "同じ地番の区画が " + LineText(f.line2) + " にもあります";
    out.Add(FindingKey::kSameName, std::move(f));
  }
}

}  // namespace sima2mif
