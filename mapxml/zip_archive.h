// ZIP archives as the registry distributes its maps: a municipality's
// archive holding one ZIP per map, each holding one XML document. Read
// with libzip, from a file (through the platform's file calls) or from
// memory, never extracted to disk.
#ifndef SIMA2MIF_MAPXML_ZIP_ARCHIVE_H_
#define SIMA2MIF_MAPXML_ZIP_ARCHIVE_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/env.h"

namespace sima2mif {

// What a member may inflate to, and how deep ZIPs may nest. A member whose
// directory states more, or whose data inflates beyond what the directory
// states, is refused before (or as soon as) it would pass the limit.
struct ZipLimits {
  uint64_t max_member_bytes = uint64_t{1} << 30;  // 1 GiB
  int max_depth = 4;  // the archive itself is depth 1
  // How many times its compressed size a member may state, once it is
  // larger than min_ratio_bytes: the registry's archives compress their
  // XML 10 to 80 times; what compresses far more (a bomb of padding) is
  // no map.
  uint64_t max_ratio = 200;
  uint64_t min_ratio_bytes = uint64_t{1} << 20;
};

// One archive, opened for reading. Every failure throws ConvError naming
// the archive (its display name) and, for a member, the member:
// "町.zip/12103-0400-76.zip: …" for a member of a member.
class ZipArchive {
 public:
  struct Member {
    std::string name;   // as stored (UTF-8; CP932 names converted; control
                        // characters shown as their code, \x1B)
    uint64_t index = 0;  // libzip's index
    uint64_t size = 0;   // the size the directory states
    uint64_t compressed = 0;  // its compressed size, as the directory states
  };

  // Opens the ZIP file at `path` (native); `display` names it in errors.
  // An archive that cannot be opened is refused with 「ZIP ファイルとして
  // 読めません」 and the reason.
  static std::unique_ptr<ZipArchive> OpenFile(Env* env, const std::string& path,
                                              const std::string& display);
  // Opens the ZIP held in `bytes`, which the archive keeps.
  static std::unique_ptr<ZipArchive> OpenMemory(std::string bytes, const std::string& display);
  ~ZipArchive();
  ZipArchive(const ZipArchive&) = delete;
  ZipArchive& operator=(const ZipArchive&) = delete;

  // The files of the archive (no folders), sorted by name.
  const std::vector<Member>& Members() const { return members_; }

  // The whole member, checked: not encrypted, a compression method libzip
  // reads, no more than `limits.max_member_bytes` nor `limits.max_ratio`
  // times its compressed size, exactly the size the directory states, and
  // its CRC right.
  std::string Read(const Member& member, const ZipLimits& limits) const;
  // The same into *out, whose memory is kept for the next member (a
  // hundred documents of ten megabytes need not take fresh memory each).
  void ReadInto(const Member& member, const ZipLimits& limits, std::string* out) const;
  // Its first `bytes` bytes (fewer for a shorter member), for a look at
  // what it is; the same checks but the CRC's and the sizes'.
  std::string ReadHead(const Member& member, size_t bytes) const;
  // Throws the error Read would throw for the member's stated sizes.
  void CheckSize(const Member& member, const ZipLimits& limits) const;

  const std::string& display() const { return display_; }

 private:
  struct Impl;
  ZipArchive(std::unique_ptr<Impl> impl, std::string display);
  void ListMembers();
  // Throws ConvError naming `where` and `reason`, or the archive file and
  // the system's reason when a read of that file failed.
  [[noreturn]] void FailReading(const std::string& where, const std::string& reason) const;
  void ReadUpTo(const Member& member, uint64_t want, bool whole, std::string* out) const;

  std::unique_ptr<Impl> impl_;
  std::string display_;
  std::vector<Member> members_;
};

// True when `head` begins like a ZIP archive (a local file header, or the
// end record of an empty archive).
bool LooksLikeZip(std::string_view head);

}  // namespace sima2mif

#endif  // SIMA2MIF_MAPXML_ZIP_ARCHIVE_H_
