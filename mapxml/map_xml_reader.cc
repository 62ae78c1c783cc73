/*
 * Turns the text of one map XML document into rows of the survey stores, and recognises or
 * previews such a document from its first bytes. ReadMapXml wraps a single-use MapXmlReader and
 * rolls the stores back if anything is thrown. The reader parses in pieces or whole, checks the
 * header, then takes shapes, sheets and themes in that order, because each stage looks up ids or
 * scales that an earlier one gathered. Its methods share doc_, part_ and names_, which say where
 * the nodes being read lie and give errors their lines. SniffXml and PeekMapXml use a parser of
 * their own and tolerate a text that is cut off.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/cp932.h"
#include "core/errors.h"
#include "core/numbers.h"
#include "geometry/label_pos.h"
#include "mapxml/map_shapes.h"
#include "mapxml/map_xml.h"
#include "mapxml/xml_doc.h"
#include "mapxml/xml_pieces.h"

namespace sima2mif {

namespace {

// The widths of the built-in columns the map XML fills (Char(20)), and of
// the others (as wide as the data, up to MapInfo's 254).
constexpr size_t kBuiltinWidth = 20;
constexpr size_t kTextWidth = 254;

bool StartsWith(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}

// A placeholder parcel outside the mapped area (地番 地区外…, 別図…).
bool IsOutside(std::string_view chiban) {
  return StartsWith(chiban, "地区外") || StartsWith(chiban, "別図");
}

// The zone of "公共座標N系" (N in half- or full-width digits), 0 for
// "任意座標系", -1 for anything else.
int ZoneOf(std::string_view text) {
  if (text == "任意座標系") return 0;
  constexpr std::string_view kHead = "公共座標", kTail = "系";
  // The length is tested before the cut below: "公共座標" alone is 12 bytes of UTF-8 against the 15
  // that head and tail need, and without the test the subtraction of sizes would wrap.
  if (!StartsWith(text, kHead) || text.size() < kHead.size() + kTail.size() ||
      text.substr(text.size() - kTail.size()) != kTail) {
    return -1;
  }
  std::string_view digits = text.substr(kHead.size(), text.size() - kHead.size() - kTail.size());
  int zone = 0, count = 0;
  // At most three digits are taken, so zone stays below 1000 and cannot overflow; a fourth is left
  // in digits and makes the result -1. For "公共座標1９系" the steps are 0 * 10 + 1 = 1, then 1 * 10 + 9
  // = 19.
  while (!digits.empty() && count < 3) {
    int d = -1;
    if (digits[0] >= '0' && digits[0] <= '9') {
      d = digits[0] - '0';
      digits.remove_prefix(1);
    } else if (digits.size() >= 3 && StartsWith(digits, "\xEF\xBC") &&
               static_cast<unsigned char>(digits[2]) >= 0x90 &&
               static_cast<unsigned char>(digits[2]) <= 0x99) {  // ０..９
      d = static_cast<unsigned char>(digits[2]) - 0x90;
      digits.remove_prefix(3);
    } else {
      return -1;
    }
    zone = zone * 10 + d;
    ++count;
  }
  // No digits at all leaves zone at 0, which must come out as -1 here, since 0 is the answer for
  // 任意座標系.
  return digits.empty() && zone >= 1 && zone <= 19 ? zone : -1;
}

// An element's name without its prefix.
std::string_view LocalName(pugi::xml_node n) {
  std::string_view local = n.name();
  if (const size_t colon = local.find(':'); colon != std::string_view::npos) local.remove_prefix(colon + 1);
  return local;
}

// The header of a map XML document: what its first children say.
struct Header {
  // Views into the parsed document, valid as long as it is; empty when the element is absent.
  // Whether 座標系 is there at all is told by crs_node, not by its text.
  std::string_view map_name, city_code, city_name, crs;
  pugi::xml_node crs_node;
  pugi::xml_node spatial, themes;
  pugi::xml_node marked;  // the first of the texts above that holds markup
};

// Goes over the root's children once, so their order does not matter. Where 空間属性 or 主題属性 occurs
// twice, the later one is kept. Markup inside a text is only noted in marked; the caller raises
// the error.
Header ReadHeaderOf(const NsScope& names, pugi::xml_node root) {
  Header h;
  for (pugi::xml_node c = root.first_child(); c; c = c.next_sibling()) {
    std::string_view local;
    if (c.type() != pugi::node_element || names.NsOf(c, &local) != Ns::kTizu) continue;
    std::string_view* text = local == "地図名"           ? &h.map_name
                             : local == "市区町村コード" ? &h.city_code
                             : local == "市区町村名"     ? &h.city_name
                             : local == "座標系"         ? &h.crs
                                                         : nullptr;
    if (text != nullptr) {
      if (!SoleTextOf(c, text) && !h.marked) h.marked = c;
      if (local == "座標系") h.crs_node = c;
    }
    else if (local == "空間属性") h.spatial = c;
    else if (local == "主題属性") h.themes = c;
  }
  return h;
}

bool IsMapRoot(const NsScope& names, pugi::xml_node root) {
  return root && names.Is(root, Ns::kTizu, "地図");
}

// The elements of the root read in pieces, and their order in XmlPieces'
// list.
enum Run : size_t { kSpatialRun, kThemesRun };
// Run's values index this list, and the piece callbacks get the same index, so the two must stay
// in the same order.
const std::vector<XmlRun> kRuns = {{Ns::kTizu, "空間属性"}, {Ns::kTizu, "主題属性"}};

// Reads one document, once. It holds references to the caller's text, name and stores, and many of
// its views point into the parsed text, so these must outlive it.
class MapXmlReader {
 public:
  MapXmlReader(std::string& text, const std::string& name, SurveyStores& stores, UiPort& ui,
               const MapXmlOptions& options, ReadObserver* observer)
      : text_(text), name_(name), stores_(stores), ui_(ui),
        options_(options), observer_(observer ? observer : &null_observer_) {}

  MapXmlInfo Read();

 private:
  // Parses the document, in pieces when it can be (the shapes and the
  // parcels' ids then read as the pieces go by), else whole.
  void Parse();
  // Whether run `run`'s contents were read in pieces.
  bool InPieces(Run run) const { return pieces_ && pieces_->RunElement(run); }
  // The document's size without its byte-order mark.
  size_t DocumentBytes() const { return WithoutBom(text_).size(); }
  void ReadShapes();
  void ReadSheets(pugi::xml_node root);
  void ReadSheet(pugi::xml_node sheet);
  void ReadThemes();
  void ReadTheme(pugi::xml_node c, int32_t* seen);
  void AddParcel(pugi::xml_node fude);
  void AddRings(int32_t parcel, const std::vector<MapRing>& rings);
  void AddPoint(pugi::xml_node element, bool boundary);

  // The text as CP932, cut to `width` bytes at a character boundary; a
  // replaced character or a cut is reported at `where` for `subject`.
  std::string Cp932(std::string_view utf8, size_t width, pugi::xml_node where,
                    const char* column, std::string_view subject);
  void Report(FindingKey key, FindingKind kind, pugi::xml_node where, std::string subject,
              std::string message);
  std::string_view ChildText(pugi::xml_node parent, const char* local) const {
    return TextIn(ChildNamed(*names_, parent, Ns::kTizu, local), local);
  }
  // The text of `element` (named `local`, or none); refused when it holds
  // markup (an element, a comment) among its text, which would otherwise
  // be cut at the markup.
  std::string_view TextIn(pugi::xml_node element, const char* local) const {
    std::string_view text;
    if (!SoleTextOf(element, &text)) MarkupIn(element, local);
    return text;
  }
  [[noreturn]] void MarkupIn(pugi::xml_node element, std::string_view local) const {
    part_->Fail(element, "「" + std::string(local) + "」の値の中に XML の要素やコメントがあります");
  }

  std::string& text_;
  const std::string& name_;
  SurveyStores& stores_;
  UiPort& ui_;
  const MapXmlOptions& options_;
  ReadObserver null_observer_;
  ReadObserver* observer_;

  // The document parsed whole, or in pieces.
  std::optional<XmlDoc> whole_;
  std::optional<NsScope> whole_names_;
  std::unique_ptr<XmlPieces> pieces_;
  const XmlDoc* doc_ = nullptr;    // the whole document or its skeleton
  // Errors and findings take their lines from this part. It equals doc_ except while ReadThemes
  // goes through the pieces, when it must be the piece that holds the node.
  const XmlPart* part_ = nullptr;  // where the nodes being read lie
  const NsScope* names_ = nullptr;
  std::optional<ConvError> shapes_error_;  // met in the pieces, said in turn

  MapXmlInfo info_;
  Header header_;
  std::string map_name_, city_code_, city_name_;  // CP932
  std::unique_ptr<MapShapes> shapes_;
  // Holds the ids of left-out parcels too, so that a sheet may refer to them. The keys are views:
  // into the whole document, or texts kept through XmlPart::Keep when read in pieces.
  std::unordered_set<std::string_view> parcel_ids_;
  std::unordered_map<std::string_view, std::string> scale_of_;  // by 筆 id: "1/500"
  std::vector<MapRing> rings_;
};

// Tries the pieces first and falls back to the whole document when XmlPieces::Parse returns false.
// Either way doc_, names_ and part_ are set on return, and the rest of the reader works through
// them; only the shapes and parcel ids are gathered at different times.
void MapXmlReader::Parse() {
  if (options_.piece_bytes > 0) {
    shapes_ = std::make_unique<MapShapes>(name_, DocumentBytes());
    // About the registry's files: a shape every 700 bytes.
    shapes_->Reserve(text_.size() / 640);
    pieces_ = std::make_unique<XmlPieces>(text_, name_, kRuns, options_.piece_bytes);
    const bool read = pieces_->Parse([this](size_t run, const XmlPart& part, const NsScope& names,
                                            pugi::xml_node node) {
      if (run == kSpatialRun) {
        // The first bad shape ends the taking of shapes, but the pass goes on and still gathers
        // parcel ids. The error waits for ReadShapes, so that a wrong root or 座標系 is reported
        // before it, as in a whole parse.
        if (shapes_error_) return;
        try {
          shapes_->Add(part, names, node);
        } catch (const ConvError& e) {
          shapes_error_ = e;
        }
      } else if (names.Is(node, Ns::kTizu, "筆")) {
        // The id is used long after this piece has gone by, hence Keep.
        parcel_ids_.insert(part.Keep(node.attribute("id").value()));
      }
    });
    if (read) {
      info_.in_pieces = true;
      doc_ = &pieces_->Skeleton();
      names_ = &pieces_->Names();
      part_ = doc_;
      return;
    }
    // The whole parse must start with nothing from the attempt: an id left in parcel_ids_ would
    // let a sheet refer to a parcel that the second parse has not found.
    pieces_.reset();
    shapes_.reset();
    shapes_error_.reset();
    parcel_ids_ = {};
  }
  whole_.emplace(text_, name_);
  whole_names_.emplace(*whole_);
  doc_ = &*whole_;
  names_ = &*whole_names_;
  part_ = doc_;
}

void MapXmlReader::Report(FindingKey key, FindingKind kind, pugi::xml_node where,
                          std::string subject, std::string message) {
  Finding f;
  f.kind = kind;
  f.line = where ? part_->LineOf(where) : 0;
  f.subject = std::move(subject);
  f.message = std::move(message);
  observer_->OnFinding(key, std::move(f));
}

std::string MapXmlReader::Cp932(std::string_view utf8, size_t width, pugi::xml_node where,
                                const char* column, std::string_view subject) {
  bool substituted = false;
  // What the column can hold comes from the first characters: a value of
  // a gigabyte is not converted whole (at most four bytes a character).
  const std::string_view head = utf8.substr(0, Utf8CutLength(utf8, 4 * (std::max(width, kSubjectChars) + 1)));
  std::string out = Utf8ToCp932Substituting(head, &substituted);
  if (substituted) {
    Report(FindingKey::kSubstituted, FindingKind::kWarning, where, std::string(subject),
           std::string(column) + " の Shift_JIS (CP932) で表せない文字を「〓」に置き換えました");
  }
  if (out.size() > width || head.size() < utf8.size()) {
    // The subject is made before out is shortened, so that the finding quotes the value as it
    // stood; its length is counted from the full UTF-8 text.
    std::string quoted = ValueSubject(out, Utf8CharCount(utf8));
    out.resize(Cp932CutLength(out, width));
    Report(FindingKey::kValueCut, FindingKind::kWarning, where, std::move(quoted),
           std::string(column) + " が " + std::to_string(width) + " バイトを超えるため" +
               QuoteUtf8(Cp932ToUtf8Lossy(out)) + "に切り詰めました");
  }
  return out;
}

// Runs the stages in a fixed order. The header is checked before the shape errors are raised,
// parcel ids are complete before the sheets refer to them, and OnBegin comes before the first
// parcel or point is told and OnEnd after the last.
MapXmlInfo MapXmlReader::Read() {
  Parse();
  const pugi::xml_node root = doc_->Root();
  if (!IsMapRoot(*names_, root)) doc_->Fail(root, "地図XMLではありません");
  header_ = ReadHeaderOf(*names_, root);
  if (header_.marked) MarkupIn(header_.marked, LocalName(header_.marked));
  if (!header_.crs_node) doc_->Fail(root, "座標系がありません");
  info_.zone = ZoneOf(header_.crs);
  if (info_.zone < 0) {
    doc_->Fail(header_.crs_node, "座標系" + QuoteUtf8(header_.crs) +
                                     "は公共座標1系～19系、任意座標系のどれでもありません");
  }
  info_.map_name = std::string(header_.map_name);
  // Header keeps no nodes for these three texts, so findings about them are given at the line of
  // 座標系.
  map_name_ = Cp932(header_.map_name, kTextWidth, header_.crs_node, "地図名", "");
  city_code_ = Cp932(header_.city_code, kTextWidth, header_.crs_node, "市区町村コード", "");
  city_name_ = Cp932(header_.city_name, kTextWidth, header_.crs_node, "市区町村名", "");
  if (info_.zone == 0 && options_.placed) {
    Report(FindingKey::kNoEarthPosition, FindingKind::kInfo, header_.crs_node, "",
           "任意座標系の地図です: 基準点ファイルの点に合わせて平面直角座標系に置きます");
  } else if (info_.zone == 0) {
    Report(FindingKey::kNoEarthPosition, FindingKind::kWarning, header_.crs_node, "",
           "任意座標系の地図です: 地球上の位置を持たないため、テーブルは座標系なし (NonEarth) で書きます");
  }
  if (!header_.spatial) doc_->Fail(root, "空間属性がありません");
  ReadShapes();
  // In pieces the ids were gathered by Parse. Here they are taken in a pass of their own, because
  // ReadSheets needs all of them before ReadThemes visits the parcels.
  if (header_.themes && !InPieces(kThemesRun)) {
    for (pugi::xml_node c = header_.themes.first_child(); c; c = c.next_sibling()) {
      if (names_->Is(c, Ns::kTizu, "筆")) parcel_ids_.insert(c.attribute("id").value());
    }
  }
  // The observer makes room by what the document holds, not by its bytes
  // (which may be padding): as for a SIMA file of as many parcels, 64
  // bytes a parcel.
  observer_->OnBegin(64 * static_cast<uint64_t>(parcel_ids_.size()), "筆");
  // Sheets go first: ReadSheet fills scale_of_, from which AddParcel takes a parcel's scale.
  ReadSheets(root);
  ReadThemes();
  if (info_.outside > 0) {
    Report(FindingKey::kLeftOut, FindingKind::kInfo, pugi::xml_node(), "",
           "地番が「地区外」「別図」で始まる筆 " + std::to_string(info_.outside) +
               " 筆を除きました" +
               (options_.include_outside_how.empty()
                    ? std::string()
                    : " (含めるには " + options_.include_outside_how + ")"));
  }
  observer_->OnEnd();
  return info_;
}

void MapXmlReader::ReadShapes() {
  if (InPieces(kSpatialRun)) {
    // Read with the pieces; what was wrong is said now, as reading them
    // here would.
    if (shapes_error_) throw *shapes_error_;
    return;
  }
  shapes_ = std::make_unique<MapShapes>(name_, DocumentBytes());
  // Room for an id a child, but no more than the text can hold shapes
  // (a point takes some 200 bytes; a child of a few bytes is no shape).
  size_t children = 0;
  for (pugi::xml_node c = header_.spatial.first_child(); c; c = c.next_sibling()) ++children;
  // For example, 5000 children in a document of 64,000 bytes get room for 1000 ids, not 5000. This
  // is only the starting room; it does not limit how many shapes are added.
  shapes_->Reserve(std::min(children, DocumentBytes() / 64));
  for (pugi::xml_node c = header_.spatial.first_child(); c; c = c.next_sibling()) {
    shapes_->Add(*part_, *names_, c);
  }
}

void MapXmlReader::ReadSheets(pugi::xml_node root) {
  for (pugi::xml_node c = root.first_child(); c; c = c.next_sibling()) {
    if (names_->Is(c, Ns::kTizu, "図郭")) ReadSheet(c);
  }
}

// The parcel references are taken before the corners are looked at. A sheet with a corner missing
// therefore still gives its parcels their scale, though it gets no row and is not counted in
// info_.sheets.
void MapXmlReader::ReadSheet(pugi::xml_node sheet) {
  TSheetRec rec;
  const std::string_view number = ChildText(sheet, "地図番号");
  const pugi::xml_node scale_node = ChildNamed(*names_, sheet, Ns::kTizu, "縮尺分母");
  std::string_view scale;
  if (!SoleTextOf(scale_node, &scale)) {
    part_->Fail(scale_node, "縮尺分母が数値ではありません (値の中に XML の要素やコメントがあります)");
  }
  int32_t denominator = 0;
  // rec.Scale keeps its initial value when the text is empty, not an integer, or not above zero.
  if (!scale.empty() && StrToInt(scale, &denominator) && denominator > 0) rec.Scale = denominator;
  // The parcels it refers to; the first sheet of a parcel gives its scale.
  for (pugi::xml_node c = sheet.first_child(); c; c = c.next_sibling()) {
    if (!names_->Is(c, Ns::kTizu, "筆参照")) continue;
    const std::string_view id = c.attribute("idref").value();
    if (parcel_ids_.count(id) == 0) part_->Fail(c, "参照先の筆" + QuoteUtf8(id) + "がありません");
    // Counts references, not distinct parcels: one named twice counts twice, and one left out as
    // 地区外 or 別図 counts too.
    ++rec.Parcels;
    if (!scale.empty()) scale_of_.emplace(id, "1/" + std::string(scale));
  }
  // Lower left, lower right, upper right, upper left: the index into this list is also the index
  // into rec.X and rec.Y, so the order here fixes the order in the table.
  const char* const corners[4] = {"左下座標", "右下座標", "右上座標", "左上座標"};
  for (int k = 0; k < 4; ++k) {
    const pugi::xml_node corner = ChildNamed(*names_, sheet, Ns::kTizu, corners[k]);
    if (!corner) {
      Report(FindingKey::kSheetCorners, FindingKind::kWarning, sheet, std::string(number),
             std::string("図郭に") + corners[k] + " がないため、図郭テーブルに書きません");
      return;
    }
    const MapPos p = MapShapes::ReadXY(*part_, *names_, corner);
    rec.X[k] = p.x;
    rec.Y[k] = p.y;
  }
  const std::string name = Cp932(number, kTextWidth, sheet, "地図番号", "");
  const pugi::xml_node made = ChildNamed(*names_, sheet, Ns::kTizu, "地図作成年月日");
  std::string month;
  if (made) {
    const std::string_view y = ChildText(made, "年"), m = ChildText(made, "月");
    // Year and month are joined as digits, the month padded to two: 2004 and 4 give 200404.
    // Without a month the year stands alone; without a year the text stays empty.
    if (!y.empty()) month = std::string(y) + (m.size() == 1 ? "0" : "") + std::string(m);
  }
  std::array<std::string, SheetStore::kTextCount> texts;
  texts[SheetStore::kKind] = Cp932(ChildText(sheet, "地図種類"), kTextWidth, sheet, "地図種類", name);
  texts[SheetStore::kClass] = Cp932(ChildText(sheet, "地図分類"), kTextWidth, sheet, "地図分類", name);
  texts[SheetStore::kMaterial] = Cp932(ChildText(sheet, "地図材質"), kTextWidth, sheet, "地図材質", name);
  texts[SheetStore::kMade] = Cp932(month, kTextWidth, sheet, "地図作成年月日", name);
  const std::string_view no_north = ChildText(sheet, "方位不明フラグ");
  texts[SheetStore::kNoNorth] = Cp932(no_north, kTextWidth, sheet, "方位不明フラグ", name);
  if (!no_north.empty() && no_north != "true" && no_north != "false" && no_north != "1" &&
      no_north != "0") {
    Report(FindingKey::kNotNumber, FindingKind::kWarning, sheet, name,
           "方位不明フラグ" + QuoteUtf8(no_north) + "は true でも false でもないため、方位不明を F で書きます");
  }
  texts[SheetStore::kMapName] = map_name_;
  int32_t index = 0;
  std::array<std::string_view, SheetStore::kTextCount> views;
  // The views are made only after the last text is set, since assigning to a string can move or
  // change the characters a view points at.
  for (size_t i = 0; i < texts.size(); ++i) views[i] = texts[i];
  if (!stores_.sheet.AddSheet(rec, name, &index) || !stores_.sheet.Texts().SetRow(index, views)) {
    part_->Fail(sheet, "図郭の名前を記録する領域が一杯です");
  }
  ++info_.sheets;
}

void MapXmlReader::ReadThemes() {
  if (!header_.themes) return;
  int32_t seen = 0;
  if (InPieces(kThemesRun)) {
    // The parcels' elements were not kept from the first pass, so the pieces are gone through
    // again. part_ follows the piece for the length of the callback and goes back to doc_
    // afterwards, so that later findings are not resolved against a piece.
    pieces_->ReadAgain(kThemesRun, [&](size_t, const XmlPart& part, const NsScope&, pugi::xml_node c) {
      part_ = &part;
      ReadTheme(c, &seen);
    });
    part_ = doc_;
    return;
  }
  for (pugi::xml_node c = header_.themes.first_child(); c; c = c.next_sibling()) ReadTheme(c, &seen);
}

void MapXmlReader::ReadTheme(pugi::xml_node c, int32_t* seen) {
  const char* local = names_->LocalIn(c, Ns::kTizu);
  if (local == nullptr) return;
  if (SameName(local, "筆")) {
    AddParcel(c);
    // Lets the UI run at every 512th 筆, counting those left out, so that a long run of placeholder
    // parcels does not hold it up.
    if ((++*seen & 511) == 0) ui_.ProcessEvents();
  } else if (SameName(local, "筆界点")) {
    AddPoint(c, true);
  } else if (SameName(local, "基準点")) {
    AddPoint(c, false);
  }
}

// Stores the point that the element's 形状 refers to, not coordinates of its own, so the shapes must
// have been read. `boundary` chooses the store, the name element and the wording of errors.
void MapXmlReader::AddPoint(pugi::xml_node element, bool boundary) {
  const char* name_element = boundary ? "点番名" : "名称";
  const pugi::xml_node shape = ChildNamed(*names_, element, Ns::kTizu, "形状");
  const std::string_view id = shape.attribute("idref").value();
  const int32_t ordinal = shapes_->PointId(id);
  // Ordinal 0 covers two cases, told apart by shape: the element has no 形状, or its idref names no
  // point.
  if (ordinal == 0) {
    part_->Fail(shape ? shape : element,
              shape ? "参照先の点" + QuoteUtf8(id) + "がありません"
                    : std::string(boundary ? "筆界点" : "基準点") + "に形状がありません");
  }
  const MapPos& p = shapes_->Point(ordinal);
  const std::string name =
      Cp932(ChildText(element, name_element), kBuiltinWidth, element, name_element, "");
  int32_t index = 0;
  bool ok;
  if (boundary) {
    TFTenRec rec;
    rec.X = p.x;
    rec.Y = p.y;
    ok = stores_.ften.Pool().PoolAppend(name, &rec.NameOfs, &rec.NameLen) &&
         stores_.ften.AddFTen(rec, &index);
    ++info_.boundary_points;
  } else {
    TZTenRec rec;
    rec.X = p.x;
    rec.Y = p.y;
    // The row of texts is set second because it needs the index that AddZTen gives.
    ok = stores_.zten.AddZTen(rec, name, &index);
    if (ok) {
      const std::string kind = Cp932(ChildText(element, "基準点種別"), kTextWidth, element, "基準点種別", name);
      const std::string mark = Cp932(ChildText(element, "埋標区分"), kTextWidth, element, "埋標区分", name);
      ok = stores_.zten.Texts().SetRow(index, {kind, mark});
    }
    ++info_.control_points;
  }
  // The counts above may already have been raised; Fail throws, so info_ is never returned in that
  // case.
  if (!ok) part_->Fail(element, "点の名前を記録する領域が一杯です");
  // The ordinal is the one OnVertex passes for vertices made from the same GM_Point, which lets an
  // observer match points with corners.
  observer_->OnFinalPoint(boundary, index, part_->LineOf(element), ordinal, false);
}

void MapXmlReader::AddParcel(pugi::xml_node fude) {
  // The parcel's children in one pass: 地番, 形状, then the fields below.
  static constexpr const char* kChildren[] = {"地番", "形状", "大字コード", "大字名", "小字コード",
                                              "小字名", "丁目コード", "丁目名", "予備コード", "予備名",
                                              "精度区分", "座標値種別", "筆界未定構成筆"};
  pugi::xml_node child[std::size(kChildren)];
  ChildrenNamed(*names_, fude, Ns::kTizu, kChildren, child);
  const std::string_view chiban = TextIn(child[0], "地番");
  // Tested before the shape is looked up, so a left-out parcel with a missing or broken surface
  // does not fail the document.
  if (!options_.include_outside && IsOutside(chiban)) {
    ++info_.outside;
    return;
  }
  const pugi::xml_node shape = child[1];
  // On a null node pugixml gives an empty attribute value, so this may stand before the test of
  // shape.
  const std::string_view surface = shape.attribute("idref").value();
  if (!shape) part_->Fail(fude, "筆" + QuoteUtf8(chiban) + "に形状がありません");
  // False means only that no surface has the id; a surface that exists but is faulty throws from
  // within Surface. rings_ then holds this parcel's rings until AddRings has stored them.
  if (!shapes_->Surface(surface, &rings_)) {
    part_->Fail(shape, "参照先の面" + QuoteUtf8(surface) + "がありません");
  }
  const std::string name = Cp932(chiban, kBuiltinWidth, fude, "地番", "");
  using T = FudeStore;
  std::array<std::string, T::kTextCount> texts;
  struct Field {
    const char* element;
    T::Text field;
    size_t width;
  };
  static constexpr Field fields[] = {
      {"大字コード", T::kOazaCode, kTextWidth}, {"大字名", T::kOazaName, kBuiltinWidth},
      {"小字コード", T::kKoazaCode, kTextWidth}, {"小字名", T::kKoazaName, kBuiltinWidth},
      {"丁目コード", T::kChomeCode, kTextWidth}, {"丁目名", T::kChomeName, kTextWidth},
      {"予備コード", T::kYobiCode, kTextWidth},  {"予備名", T::kYobiName, kTextWidth},
      {"精度区分", T::kAccuracy, kTextWidth},    {"座標値種別", T::kCoordKind, kTextWidth},
      {"筆界未定構成筆", T::kUndecided, kTextWidth},
  };
  // Field k is read from child[k + 2], and 11 fields plus 2 make the 13 children. Adding or moving
  // an entry in one table alone would put texts in the wrong columns, so it stops the build here.
  static_assert(
      [] {
        for (size_t k = 0; k < std::size(fields); ++k) {
          if (std::string_view(fields[k].element) != kChildren[k + 2]) return false;
        }
        return std::size(fields) + 2 == std::size(kChildren);
      }(),
      "the fields are the children after 地番 and 形状, in order");
  for (size_t k = 0; k < std::size(fields); ++k) {
    const auto& f = fields[k];
    texts[f.field] = Cp932(TextIn(child[k + 2], f.element), f.width, fude, f.element, name);
  }
  // Codes are written as the file has them; one that is not all digits
  // will not join with the registry's code tables.
  for (const T::Text code : {T::kOazaCode, T::kKoazaCode}) {
    const std::string& t = texts[code];
    if (!t.empty() && t.find_first_not_of("0123456789") != std::string::npos) {
      Report(FindingKey::kNotNumber, FindingKind::kWarning, fude, name,
             std::string(code == T::kOazaCode ? "大字コード" : "小字コード") +
                 QuoteUtf8(Cp932ToUtf8Lossy(t)) + "が半角数字だけではありません");
    }
  }
  const auto scale = scale_of_.find(fude.attribute("id").value());
  // A parcel that no sheet refers to keeps an empty scale text.
  if (scale != scale_of_.end()) texts[T::kScale] = Cp932(scale->second, kBuiltinWidth, fude, "縮尺", name);
  texts[T::kFudeId] = Cp932(fude.attribute("id").value(), kTextWidth, fude, "筆ID", name);
  texts[T::kMapName] = map_name_;
  texts[T::kCityCode] = city_code_;
  texts[T::kCityName] = city_name_;

  int32_t parcel = 0;
  std::array<std::string_view, T::kTextCount> views;
  for (size_t i = 0; i < texts.size(); ++i) views[i] = texts[i];
  if (!stores_.fude.AddFude(name, &parcel) || !stores_.fude.Texts().SetRow(parcel, views)) {
    part_->Fail(fude, "筆の名前を記録する領域が一杯です");
  }
  // The parcel is told before its vertices, which AddRings reports under the same index.
  observer_->OnParcel(parcel, part_->LineOf(fude), true);
  AddRings(parcel, rings_);
  // The label point is worked out from the stores, not from rings_, so the vertices must be in
  // first. The record is fetched after them as well, so that PutFude does not write back a copy
  // older than the rings.
  TFudeRec rec = stores_.fude.Get(parcel);
  FudeLabelPos(stores_, parcel, &rec.LabelX, &rec.LabelY);
  stores_.fude.PutFude(parcel, rec);
  ++info_.parcels;
}

// Relies on Surface giving the outer ring first. AddHoleVtx names only the parcel, so AddHole must
// open each hole before its vertices: three rings make one outline and two holes. The closing
// position is stored too, so a square has five vertices.
void MapXmlReader::AddRings(int32_t parcel, const std::vector<MapRing>& rings) {
  for (size_t r = 0; r < rings.size(); ++r) {
    if (r > 0) stores_.fude_vtx.AddHole(parcel);
    for (const MapPos& p : rings[r]) {
      int32_t vertex = 0;
      const TFudeVtxRec v{p.x, p.y};
      if (r == 0) {
        stores_.fude_vtx.AddFudeVtx(parcel, v, &vertex);
      } else {
        stores_.fude_vtx.AddHoleVtx(parcel, v, &vertex);
      }
      observer_->OnVertex(parcel, vertex, p.line, p.point);
    }
  }
}

}  // namespace

std::string CrsText(int zone) {
  return zone == 0 ? std::string("任意座標系") : "公共座標" + std::to_string(zone) + "系";
}

MapXmlInfo ReadMapXml(std::string& text, const std::string& name, SurveyStores& stores,
                      UiPort& ui, const MapXmlOptions& options, ReadObserver* observer) {
  // The mark is taken before anything is read, so that Rollback removes just what this call added,
  // whatever was thrown. What the observer was told is not taken back, nor are the parser's
  // changes to text.
  const SurveyStores::Mark mark = stores.GetMark();
  try {
    MapXmlReader reader(text, name, stores, ui, options, observer);
    MapXmlInfo info = reader.Read();
    ui.ProcessEvents();
    return info;
  } catch (...) {
    stores.Rollback(mark);
    throw;
  }
}

XmlKind SniffXml(std::string_view head) {
  // XML in an encoding the reader refuses is still XML: it says why.
  if (!WideEncodingOf(head).empty()) return XmlKind::kOtherXml;
  size_t i = 0;
  while (head.size() >= i + 3 && head.compare(i, 3, kUtf8Bom) == 0) i += 3;
  while (i < head.size() && (head[i] == ' ' || head[i] == '\t' || head[i] == '\r' || head[i] == '\n')) ++i;
  // An empty head, or one of nothing but a byte-order mark and blanks, ends here as well.
  if (i >= head.size() || head[i] != '<') return XmlKind::kNotXml;
  // The root's start tag is in the head: parse what there is (the parser
  // keeps what it read before the cut).
  pugi::xml_document doc;
  // The parse result is not looked at, because a cut-off text is expected to report an error.
  // load_buffer works on a copy, so head is left unchanged.
  doc.load_buffer(head.data() + i, head.size() - i, pugi::parse_minimal, pugi::encoding_utf8);
  const pugi::xml_node root = doc.document_element();
  if (!root) return XmlKind::kOtherXml;
  std::string_view local = root.name();
  const size_t colon = local.find(':');
  // The namespace is read from the root's own declaration: a root "a:地図" is looked up under
  // "xmlns:a", one without a prefix under "xmlns". The prefix itself does not matter, only the URI
  // it stands for.
  const std::string prefix_attr =
      colon == std::string_view::npos ? std::string("xmlns") : "xmlns:" + std::string(local.substr(0, colon));
  if (colon != std::string_view::npos) local.remove_prefix(colon + 1);
  const std::string_view uri = root.attribute(prefix_attr.c_str()).value();
  return local == "地図" && uri == kTizuNamespace ? XmlKind::kMapXml : XmlKind::kOtherXml;
}

namespace {

// The first X and Y (a DirectPosition's, X northing, Y easting in metres)
// among the first elements below `spatial`.
void PeekFirstPosition(pugi::xml_node spatial, MapXmlInfo* info) {
  // Walks at most 64 nodes, so the cost is bounded whatever the shapes look like. The first X
  // element settles the matter: if it has no usable Y after it, has_point stays as it was.
  int budget = 64;
  for (pugi::xml_node n = spatial.first_child(); n && budget-- > 0;) {
    if (n.type() == pugi::node_element && LocalName(n) == "X") {
      // The parse options drop comments and blank text between elements, so the Y of a pair is the
      // very next sibling.
      const pugi::xml_node y = n.next_sibling();
      double north = 0, east = 0;
      if (y && LocalName(y) == "Y" && !TextOf(n).empty() && !TextOf(y).empty() &&
          StrToReal(TextOf(n), &north) && StrToReal(TextOf(y), &east) &&
          std::fabs(north) < 2.0e6 && std::fabs(east) < 2.0e6) {
        info->has_point = true;
        // Axes change places here: X 1000.5 and Y -2000.25 give point_x -2000250 and point_y
        // 1000500.
        info->point_x = static_cast<int32_t>(std::lround(east * 1000));
        info->point_y = static_cast<int32_t>(std::lround(north * 1000));
      }
      return;
    }
    // Depth first, in document order.
    if (n.first_child()) {
      n = n.first_child();
      continue;
    }
    while (n && n != spatial && !n.next_sibling()) n = n.parent();
    if (!n || n == spatial) return;
    n = n.next_sibling();
  }
}

}  // namespace

bool PeekMapXml(std::string_view head, MapXmlInfo* info) {
  // The parser writes into its buffer, so it works on a copy. The views taken below point into
  // that copy, which is why the map's name is made a string of its own before returning.
  std::string copy(head);
  const size_t i = copy.size() - WithoutBom(copy).size();
  pugi::xml_document doc;
  doc.load_buffer_inplace(copy.data() + i, copy.size() - i, pugi::parse_minimal | pugi::parse_escapes,
                          pugi::encoding_utf8);
  const pugi::xml_node root = doc.document_element();
  if (!root) return false;
  // Only the root's own declarations: enough for the header.
  std::string_view crs, map_name;
  for (pugi::xml_node c = root.first_child(); c; c = c.next_sibling()) {
    const std::string_view local = LocalName(c);
    if (local == "座標系") crs = TextOf(c);
    if (local == "地図名") map_name = TextOf(c);
    // The header precedes the shapes, so the loop ends here. The position is taken before the zone
    // is known to be valid, so the point fields may be set even when the result is false.
    if (local == "空間属性") {
      PeekFirstPosition(c, info);
      break;
    }
  }
  const int zone = ZoneOf(crs);
  if (zone < 0) return false;
  info->zone = zone;
  info->map_name = std::string(map_name);
  return true;
}

}  // namespace sima2mif
