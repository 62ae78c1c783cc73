/*
 * Builds the findings that the SIMA reader reports, one function for each situation. Those about a
 * point or a block start from AtPoint or AboutBlock, which fill in subject and place, and then add
 * their lines and message.
 */
#include "sima/sima_findings.h"

#include <string>

namespace sima2mif {

namespace {

Finding AtPoint(const PointLine& p) {
  Finding f;
  f.line = p.line;
  f.subject = PointSubject(p.number, p.name);
  f.place = FindingPlace::kPoint;
  f.x = p.x;
  f.y = p.y;
  return f;
}

// A finding about a block, placed on its parcel when it made one.
Finding AboutBlock(std::string_view name, int32_t parcel) {
  // Parcel index 0 means the block made no parcel; the finding then keeps its default place.
  Finding f;
  f.subject = std::string(name);
  if (parcel) {
    f.place = FindingPlace::kParcel;
    f.fude_index = parcel;
  }
  return f;
}

}  // namespace

Finding EncodingFinding(SimaEncoding e) {
  Finding f;
  f.kind = FindingKind::kInfo;
  f.message = std::string("文字コード ") + EncodingName(e) + " として読みました";
  return f;
}

Finding SubstitutedFinding(int64_t line, std::string_view name) {
  Finding f;
  f.line = line;
  f.subject = std::string(name);
  f.message = "CP932 で表せない文字を「〓」に置き換えました";
  return f;
}

// Repeating a point with the same coordinates and name is no finding, and *f is then left
// unwritten. When both differ, the message speaks of the coordinates only.
bool RedefinedFinding(const PointLine& p, int64_t before_line, int32_t before_x,
                      int32_t before_y, std::string_view before_name, Finding* f) {
  const bool moved = p.x != before_x || p.y != before_y;
  if (!moved && p.name == before_name) return false;
  *f = AtPoint(p);
  f->line2 = before_line;
  f->message = "点番号 " + std::to_string(p.number) + " が " + LineText(before_line) + " と異なる" +
               (moved ? "座標" : "名前") + "で再定義されています (後の定義が使われます)";
  return true;
}

Finding ElevationFinding(const PointLine& p) {
  Finding f = AtPoint(p);
  f.message = "標高が範囲外です (0 として扱います)";
  return f;
}

// `line` is the new D00 and `line2` the one still open, while subject and place are the open
// block's.
Finding D00InBlockFinding(int64_t line, int64_t open_line, std::string_view open_name,
                          int32_t open_parcel) {
  Finding f = AboutBlock(open_name, open_parcel);
  f.line = line;
  f.line2 = open_line;
  f.message = "区画 (" + LineText(open_line) +
              " の D00) が D99 で閉じられないまま、次の D00 が始まっています";
  return f;
}

// With no open block to name, the point number serves as subject.
Finding B01AloneFinding(int64_t line, int32_t number, bool appended) {
  Finding f;
  f.line = line;
  f.subject = std::to_string(number);
  f.message = appended ? "B01 が D00 と D99 の間にありません (直前の区画の頂点に加えられます)"
                       : "B01 が D00 と D99 の間にありません";
  return f;
}

Finding D99AloneFinding(int64_t line) {
  Finding f;
  f.line = line;
  f.message = "D99 に対応する D00 がありません";
  return f;
}

// The end of the file has no record to point at, so the finding sits on the D00 that was left
// open.
Finding OpenAtEndFinding(int64_t open_line, std::string_view open_name, int32_t open_parcel) {
  Finding f = AboutBlock(open_name, open_parcel);
  f.line = open_line;
  f.message = "区画が D99 で閉じられないままファイルが終わっています";
  return f;
}

}  // namespace sima2mif
