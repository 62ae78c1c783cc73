// What the SIMA reader tells an observer as it reads: the records it acts
// on, each with its line number, so that a check pass can name the lines
// without the stores keeping them.
#ifndef SIMA2MIF_SIMA_SIMA_OBSERVER_H_
#define SIMA2MIF_SIMA_SIMA_OBSERVER_H_

#include <cstdint>
#include <string_view>

namespace sima2mif {

// The character encoding a SIMA file was read in.
//
// The rule: a file that begins with the UTF-8 byte-order mark (EF BB BF)
// is UTF-8. Otherwise the first line holding a byte above 0x7F decides:
// when that whole line is valid UTF-8 the file is UTF-8, else CP932. (CP932
// Japanese text is almost never valid UTF-8: its lead bytes 0x81–0x9F are
// UTF-8 continuation bytes, and half-width katakana stand alone.) A file
// of ASCII bytes only is the same in both.
enum class SimaEncoding {
  kAscii,    // no byte above 0x7F
  kCp932,
  kUtf8,     // without a byte-order mark
  kUtf8Bom,  // with one
};

// Japanese name of an encoding for the user ("UTF-8 (BOM付き)" ...).
const char* EncodingName(SimaEncoding e);

// Called by the reader; every line number is 1-based. Names are CP932
// bytes, converted and cut as the stores receive them. The default
// implementations do nothing.
class SimaObserver {
 public:
  virtual ~SimaObserver() = default;

  // Once, at the line that decides the encoding (see SimaEncoding), or at
  // the end for an ASCII file.
  virtual void OnEncoding(int64_t /*line*/, SimaEncoding /*encoding*/) {}

  // Before the first line; `file_bytes` is the file's size (0 when not
  // known), a hint for what to reserve.
  virtual void OnBegin(uint64_t /*file_bytes*/) {}

  // A01 defining point `number`. `redefined` when an earlier A01 of the
  // same file defined the number already, with its coordinates and name in
  // before_x, before_y, before_name (valid during the call only) and its
  // line in before_line.
  // `elevation_out_of_range` when the elevation field did not fit (it is
  // kept as 0).
  struct PointLine {
    int64_t line;
    int32_t number;
    std::string_view name;
    int32_t x, y;  // store orientation, thousandths
    bool redefined;
    int32_t before_x, before_y;
    std::string_view before_name;
    bool elevation_out_of_range;
    int64_t before_line;
  };
  virtual void OnPoint(const PointLine& /*p*/) {}

  // D00 of type `type`; `open` when the block before it had no D99.
  virtual void OnBlockStart(int64_t /*line*/, std::string_view /*name*/, int32_t /*type*/) {}

  // B01 naming point `number`. `parcel` is the parcel (FudeStore index) the
  // vertex `vertex` (FudeVtxStore index) was appended to, or 0 when the line
  // added no vertex (outside a block of type 1). `in_block` tells whether a
  // D00 opened a block that no D99 has closed yet.
  virtual void OnVertex(int64_t /*line*/, int32_t /*number*/, int32_t /*parcel*/,
                        int32_t /*vertex*/, bool /*in_block*/) {}

  // D99. `parcel` is the parcel it closed by repeating its first vertex,
  // or 0. `in_block` as for OnVertex (false: a D99 without a block).
  virtual void OnBlockEnd(int64_t /*line*/, int32_t /*parcel*/, bool /*in_block*/) {}

  // After the last line, once for each point the file defines, in
  // ascending number: its final definition (the A01 at `line`), at x, y,
  // went into stores.ften (when `boundary`) or stores.zten at index
  // `store_index`. The indexes of each store follow one another.
  virtual void OnFinalPoint(int32_t /*number*/, int32_t /*x*/, int32_t /*y*/, bool /*boundary*/,
                            int32_t /*store_index*/, int64_t /*line*/) {}

  // A character of a UTF-8 file that CP932 cannot hold (or a byte sequence
  // that is not UTF-8) in the name field of the line was replaced by 〓.
  virtual void OnSubstituted(int64_t /*line*/, std::string_view /*name*/) {}

  // The file has been read (`lines` lines in all) and its points and
  // parcels are in the stores, with their labels.
  virtual void OnEnd(int64_t /*lines*/) {}
};

}  // namespace sima2mif

#endif  // SIMA2MIF_SIMA_SIMA_OBSERVER_H_
