#include "mapxml/xml_doc.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>

#include "core/cp932.h"
#include "core/errors.h"
#include "mapxml/xml_memory.h"

namespace sima2mif {

namespace {

const char* ParseReason(pugi::xml_parse_status status) {
  switch (status) {
    case pugi::status_out_of_memory: return "メモリが足りません";
    case pugi::status_unrecognized_tag: return "タグの形式が正しくありません";
    case pugi::status_bad_pi: return "処理命令 (<?…?>) の形式が正しくありません";
    case pugi::status_bad_comment: return "コメントの形式が正しくありません";
    case pugi::status_bad_cdata: return "CDATA セクションの形式が正しくありません";
    case pugi::status_bad_doctype: return "DOCTYPE の形式が正しくありません";
    case pugi::status_bad_pcdata: return "文字データの形式が正しくありません";
    case pugi::status_bad_start_element: return "開始タグの形式が正しくありません";
    case pugi::status_bad_attribute: return "属性の形式が正しくありません";
    case pugi::status_bad_end_element: return "終了タグの形式が正しくありません";
    case pugi::status_end_element_mismatch: return "終了タグが開始タグと対応していません";
    case pugi::status_no_document_element: return "要素がありません";
    default: return "XML として読めません";
  }
}

// Exactly the four characters XML counts as white space, whatever the locale; a full-width space
// is several UTF-8 bytes and is kept.
bool IsXmlBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  // The sizes are compared first because std::equal is given no end for b. Only ASCII letters are
  // folded.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return (x >= 'A' && x <= 'Z' ? x - 'A' + 'a' : x) == (y >= 'A' && y <= 'Z' ? y - 'A' + 'a' : y);
         });
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsXmlBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsXmlBlank(text.back())) text.remove_suffix(1);
  return text;
}

bool IsForbiddenControl(unsigned char c) { return c < 0x20 && c != '\t' && c != '\n' && c != '\r'; }

// The offset of the first byte in [i, end) of `text` that is not UTF-8
// or is a control character XML forbids, or npos; a character may run
// beyond `end`. *next: where the look stopped.
size_t FirstBadByteIn(std::string_view text, size_t i, size_t end, size_t* next) {
  while (i < end) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      if (IsForbiddenControl(c)) return i;
      ++i;
      continue;
    }
    const size_t len = Utf8CharLength(text.substr(i));
    if (len == 0) return i;
    i += len;
  }
  *next = i;
  return std::string_view::npos;
}

// The offset of the first byte that is not UTF-8 or is a control
// character XML forbids, or npos. 64 bytes at a time while they are plain
// ASCII text, byte by byte through 64 that are not.
size_t FirstBadByte(std::string_view text) {
  const size_t n = text.size();
  size_t i = 0;
#if defined(__SSE2__)
  // A byte is odd when it has its top bit or is a control but tab, LF and
  // CR.
  const auto odd = [](__m128i v) {
    const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(0x1F)), v);  // v <= 0x1F
    const __m128i allowed = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\t')),
                                                      _mm_cmpeq_epi8(v, _mm_set1_epi8('\n'))),
                                         _mm_cmpeq_epi8(v, _mm_set1_epi8('\r')));
    return _mm_or_si128(_mm_andnot_si128(allowed, control), v);  // the top bit tells
  };
  while (n - i >= 64) {
    const __m128i* q = reinterpret_cast<const __m128i*>(text.data() + i);
    const __m128i any = _mm_or_si128(_mm_or_si128(odd(_mm_loadu_si128(q)), odd(_mm_loadu_si128(q + 1))),
                                     _mm_or_si128(odd(_mm_loadu_si128(q + 2)), odd(_mm_loadu_si128(q + 3))));
    if (_mm_movemask_epi8(any) == 0) {
      i += 64;
      continue;
    }
    if (const size_t bad = FirstBadByteIn(text, i, i + 64, &i); bad != std::string_view::npos) return bad;
  }
#endif
  return FirstBadByteIn(text, i, n, &i);
}

// The encoding the XML declaration at the start of `text` names, or empty.
std::string_view DeclaredEncoding(std::string_view text) {
  if (text.substr(0, 5) != "<?xml") return {};
  const std::string_view decl = text.substr(0, std::min(text.find("?>"), size_t{1024}));
  const size_t at = decl.find("encoding");
  if (at == std::string_view::npos) return {};
  size_t i = decl.find_first_of("\"'", at);
  if (i == std::string_view::npos) return {};
  const size_t end = decl.find(decl[i], i + 1);
  if (end == std::string_view::npos) return {};
  return decl.substr(i + 1, end - i - 1);
}

}  // namespace

std::string_view WideEncodingOf(std::string_view head) {
  const auto starts = [&](std::string_view p) { return head.substr(0, p.size()) == p; };
  using namespace std::string_view_literals;
  if (starts("\x00\x00\xFE\xFF"sv) || starts("\xFF\xFE\x00\x00"sv) || starts("<\x00\x00\x00"sv) ||
      starts("\x00\x00\x00<"sv)) {
    return "UTF-32";
  }
  if (starts("\xFE\xFF"sv) || starts("\xFF\xFE"sv) || starts("<\x00"sv) || starts("\x00<"sv)) {
    return "UTF-16";
  }
  return {};
}

XmlDoc::XmlDoc(std::string& text, std::string name) : XmlPart(std::move(name)) {
  if (!XmlMemoryInstalled()) throw ConvError(this->name(), 0, "内部エラー: XML のメモリ管理が準備されていません");
  if (const std::string_view wide = WideEncodingOf(text); !wide.empty()) {
    throw ConvError(this->name(), 0, "UTF-8 ではありません (" + std::string(wide) + ")");
  }
  const size_t skip = text.size() - WithoutBom(text).size();
  begin_ = text.data() + skip;
  size_ = text.size() - skip;
  // The lines are indexed before the parser writes into the buffer.
  SetBuffer(begin_, size_, LineIndex(std::string_view(begin_, size_)));
  CheckEncoding(std::string_view(begin_, size_));
  end_ = size_;
  while (end_ > 0 && IsXmlBlank(begin_[end_ - 1])) --end_;
  ends_with_tag_ = end_ > 0 && begin_[end_ - 1] == '>';
  // The parser, reading in place, writes over the text's last byte.
  end_place_ = LineAndColumn(end_);
  const size_t gt = std::string_view(begin_, end_).rfind('>');
  last_tag_end_ = gt == std::string_view::npos ? 0 : gt + 1;
  pugi::xml_parse_result result;
  {
    XmlNodeBudget budget(kMaxNodeBytesPerByte * size_ + kNodeBytesAllowance);
    result = doc_.load_buffer_inplace(text.data() + skip, size_, kXmlParseOptions, pugi::encoding_utf8);
    if (!result && budget.Exceeded()) {
      doc_.reset();
      throw ConvError(this->name(), 0,
                      "XML の要素が文書の大きさに比べて多すぎます (中身のない要素ばかりの文書は"
                      "地図XMLではありません)");
    }
    if (result.status == pugi::status_out_of_memory) {
      doc_.reset();
      throw std::bad_alloc();
    }
  }
  CheckParsed(result);
  CheckTopLevel();
  CheckAttributes();
}

void XmlDoc::CheckEncoding(std::string_view text) const {
  if (text.substr(0, 3) == kUtf8Bom) FailAt(0, "UTF-8 のバイト順マーク (BOM) が二つ続いています");
  const std::string_view declared = DeclaredEncoding(text);
  if (!declared.empty() && !EqualsIgnoringCase(declared, "UTF-8")) {
    throw ConvError(name(), 1,
                    "UTF-8 ではありません (文字コード" + QuoteUtf8(declared) +
                        "と宣言されています。地図XMLは UTF-8 で読みます)");
  }
  const size_t bad = FirstBadByte(text);
  if (bad == std::string_view::npos) return;
  // A character cut off by the end of the text: the file ends early.
  const unsigned char lead = static_cast<unsigned char>(text[bad]);
  const size_t wanted = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
  if (wanted > text.size() - bad &&
      std::all_of(text.begin() + static_cast<ptrdiff_t>(bad) + 1, text.end(),
                  [](char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; })) {
    FailAt(bad, "ファイルが途中で終わっています (文字の途中で切れています)");
  }
  char hex[8];
  std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(text[bad]));
  if (IsForbiddenControl(static_cast<unsigned char>(text[bad]))) {
    FailAt(bad, std::string("XML に使えない制御文字 (") + hex + ") があります");
  }
  // A text in the system code page of Japanese Windows says so.
  std::string unused;
  const std::string_view sample = text.substr(0, Cp932CutLength(text, std::min(text.size(), bad + 4096)));
  const bool cp932 = Cp932ToUtf8(sample, &unused);
  FailAt(bad, std::string("UTF-8 ではありません (バイト ") + hex + ")" +
                  (cp932 ? "。Shift_JIS (CP932) の文書のようです: 地図XMLは UTF-8 で読みます" : ""));
}

void XmlDoc::CheckParsed(const pugi::xml_parse_result& result) const {
  if (result) {
    if (!Root()) FailAt(0, "XML の形式が正しくありません: 要素がありません");
    return;
  }
  const size_t offset = std::min(static_cast<size_t>(result.offset), size_);
  // An error after the last ">" of the text, or at its last byte: the
  // text stops inside the root element (a download or a copy cut short).
  if (Root() && end_ > 0 && (offset >= last_tag_end_ || offset + 1 >= end_)) {
    throw ConvError(name(), static_cast<long>(end_place_.first), static_cast<long>(end_place_.second),
                    "ファイルが途中で終わっています (要素" + QuoteUtf8(Root().name()) + "が閉じられていません)");
  }
  FailAt(offset, std::string("XML の形式が正しくありません: ") + ParseReason(result.status));
}

void XmlDoc::CheckTopLevel() const {
  const pugi::xml_node root = Root();
  for (pugi::xml_node n = doc_.first_child(); n; n = n.next_sibling()) {
    const size_t at = static_cast<size_t>(std::max<ptrdiff_t>(n.offset_debug(), 0));
    switch (n.type()) {
      case pugi::node_doctype:
        Fail(n, "DOCTYPE (文書型宣言) を含む XML は読みません (外部の定義や実体を読み込まないため)");
      case pugi::node_declaration:
        if (n != doc_.first_child()) FailAt(at, "XML 宣言 (<?xml …?>) が文書の先頭にありません");
        break;
      case pugi::node_element:
        if (n != root) FailAt(at, "ルート要素が二つ以上あります (二つ目の要素" + QuoteUtf8(n.name()) + ")");
        break;
      case pugi::node_pcdata:
      case pugi::node_cdata: {
        const std::string_view text = n.value();
        const size_t blanks = std::min(text.find_first_not_of(" \t\r\n"), text.size());
        FailAt(at + blanks, std::string("ルート要素の") +
                                (at < static_cast<size_t>(root.offset_debug()) ? "前" : "後") + "に文字" +
                                QuoteUtf8(Trim(text)) + "があります");
      }
      default:
        break;
    }
  }
  // The parser, reading in place, leaves out a last character after the
  // root: a document ends with the ">" of its root or of a comment or
  // processing instruction after it.
  if (!ends_with_tag_) FailAt(end_ - 1, "ルート要素の後に文字があります");
}

namespace {

// True for "xmlns" and "xmlns:…", without measuring the name (or a call:
// this runs for every attribute of a document).
bool DeclaresNamespace(const char* name) {
  return name[0] == 'x' && name[1] == 'm' && name[2] == 'l' && name[3] == 'n' && name[4] == 's' &&
         (name[5] == '\0' || name[5] == ':');
}

}  // namespace

AttributeTrouble ScanAttributes(pugi::xml_node top, pugi::xml_node root) {
  AttributeTrouble trouble;
  std::vector<const char*> names;
  pugi::xml_node n = top;
  while (n) {
    const pugi::xml_attribute first = n.first_attribute();
    const pugi::xml_attribute second = first ? first.next_attribute() : pugi::xml_attribute();
    if (first && !second) {
      // Most elements have one attribute or none.
      if (n != root && DeclaresNamespace(first.name())) trouble.nested_namespaces = true;
    } else if (first) {
      // Two are compared as they are, more sorted.
      names.clear();
      for (pugi::xml_attribute a = first; a; a = a.next_attribute()) {
        if (n != root && DeclaresNamespace(a.name())) trouble.nested_namespaces = true;
        names.push_back(a.name());
      }
      const char* twice = nullptr;
      if (names.size() == 2) {
        if (std::strcmp(names[0], names[1]) == 0) twice = names[1];
      } else {
        std::vector<const char*> sorted = names;
        std::sort(sorted.begin(), sorted.end(), [](const char* x, const char* y) { return std::strcmp(x, y) < 0; });
        for (size_t i = 1; i < sorted.size() && twice == nullptr; ++i) {
          // At the later of the two.
          if (std::strcmp(sorted[i - 1], sorted[i]) == 0) twice = std::max(sorted[i - 1], sorted[i]);
        }
      }
      if (twice != nullptr) {
        trouble.element = n;
        trouble.twice = twice;
        return trouble;
      }
    }
    // The next node in document order, without recursion.
    if (const pugi::xml_node child = n.first_child()) {
      n = child;
      continue;
    }
    while (n != top && !n.next_sibling()) n = n.parent();
    if (n == top) break;
    n = n.next_sibling();
  }
  return trouble;
}

void XmlDoc::CheckAttributes() {
  const AttributeTrouble trouble = ScanAttributes(Root(), Root());
  nested_namespaces_ = trouble.nested_namespaces;
  if (trouble.twice != nullptr) {
    const size_t at = static_cast<size_t>(std::max(trouble.twice, begin_) - begin_);
    FailAt(at, "要素" + QuoteUtf8(trouble.element.name()) + "に属性" + QuoteUtf8(trouble.twice) + "が二つあります");
  }
}

std::pair<int64_t, int64_t> XmlDoc::LineAndColumn(size_t offset) const {
  offset = std::min(offset, size_);
  const int64_t line = Lines().LineOf(offset);
  int64_t column = 1;
  for (size_t i = Lines().LineStart(offset); i < offset; ++i) {
    // Each character counts once: UTF-8 continuation bytes do not.
    if ((static_cast<unsigned char>(begin_[i]) & 0xC0) != 0x80) ++column;
  }
  return {line, column};
}

void XmlDoc::FailAt(size_t offset, const std::string& message) const {
  const auto [line, column] = LineAndColumn(offset);
  throw ConvError(name(), static_cast<long>(line), static_cast<long>(column), message);
}

void XmlPart::SetBuffer(const char* buffer, size_t size, LineIndex lines) {
  buffer_ = buffer;
  buffer_size_ = size;
  lines_ = std::move(lines);
  segment_count_ = 1;
  segments_[0] = Segment();
}

void XmlPart::SetOriginal(const char* original, std::deque<std::string>* kept) {
  original_ = original;
  kept_ = kept;
}

void XmlPart::AddSegment(size_t begin, int64_t delta) {
  if (begin == 0) {
    segments_[0].delta = delta;
    return;
  }
  if (segment_count_ == std::size(segments_)) throw std::logic_error("XmlPart: too many segments");
  segments_[segment_count_++] = Segment{begin, delta};
}

int64_t XmlPart::LineOf(pugi::xml_node node) const {
  const ptrdiff_t at = node.offset_debug();
  if (at < 0) return 0;
  const size_t offset = static_cast<size_t>(at);
  size_t k = segment_count_ - 1;
  while (k > 0 && segments_[k].begin > offset) --k;
  return lines_.LineOf(offset) + segments_[k].delta;
}

ConvError XmlPart::ErrorAt(pugi::xml_node node, const std::string& message) const {
  return ConvError(name_, static_cast<long>(LineOf(node)), message);  // documents < 2 GiB
}

void XmlPart::Fail(pugi::xml_node node, const std::string& message) const { throw ErrorAt(node, message); }

std::string_view XmlPart::Keep(std::string_view text) const {
  if (original_ == nullptr || text.empty()) return text;
  const size_t at = static_cast<size_t>(text.data() - buffer_);
  if (text.data() >= buffer_ && at <= buffer_size_ && text.size() <= buffer_size_ - at &&
      std::memcmp(original_ + at, text.data(), text.size()) == 0) {
    return std::string_view(original_ + at, text.size());
  }
  kept_->emplace_back(text);
  return kept_->back();
}

bool IsCleanXmlText(std::string_view text) {
  if (!WideEncodingOf(text).empty() || text.substr(0, 3) == kUtf8Bom) return false;
  const std::string_view declared = DeclaredEncoding(text);
  if (!declared.empty() && !EqualsIgnoringCase(declared, "UTF-8")) return false;
  return FirstBadByte(text) == std::string_view::npos;
}

void NsScope::Bindings::Add(std::string_view prefix, Ns ns) {
  if (!many_.empty()) {
    many_[prefix] = ns;
    return;
  }
  few_.emplace_back(prefix, ns);
  if (few_.size() > kFew) {
    many_.reserve(2 * few_.size());
    for (const auto& [p, n] : few_) many_[p] = n;
    few_.clear();
  }
}

bool NsScope::Bindings::Find(std::string_view prefix, Ns* ns) const {
  if (!many_.empty()) {
    const auto it = many_.find(prefix);
    if (it == many_.end()) return false;
    *ns = it->second;
    return true;
  }
  for (const auto& [p, n] : few_) {
    if (p == prefix) {
      *ns = n;
      return true;
    }
  }
  return false;
}

void NsScope::Declarations(pugi::xml_node node, Bindings* out) {
  for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
    const std::string_view an = a.name();
    if (an.size() < 5 || an.compare(0, 5, "xmlns") != 0) continue;
    std::string_view prefix;
    if (an.size() > 5) {
      if (an[5] != ':') continue;
      prefix = an.substr(6);
    }
    const std::string_view uri = a.value();
    out->Add(prefix, uri == kTizuNamespace ? Ns::kTizu : uri == kZumenNamespace ? Ns::kZumen : Ns::kOther);
  }
}

NsScope::NsScope(const XmlDoc& doc) : NsScope(doc.Root(), doc.NestedNamespaces()) {}

NsScope::NsScope(pugi::xml_node root, bool nested) : nested_(nested) { Declarations(root, &root_); }

bool NsScope::DeclaredAt(pugi::xml_node node, std::string_view prefix, Ns* ns) const {
  // Few attributes are looked at as they are; many are read into a table
  // once, so that no element's attributes are read again and again.
  const auto cached = many_attributes_.find(node.internal_object());
  if (cached != many_attributes_.end()) return cached->second.Find(prefix, ns);
  Bindings here;
  size_t attributes = 0;
  for (pugi::xml_attribute a = node.first_attribute(); a && attributes <= 8; a = a.next_attribute()) {
    ++attributes;
  }
  Declarations(node, &here);
  if (attributes > 8) {
    const bool found = here.Find(prefix, ns);
    many_attributes_.emplace(node.internal_object(), std::move(here));
    return found;
  }
  return here.Find(prefix, ns);
}

Ns NsScope::NsOf(pugi::xml_node node, std::string_view* local) const {
  const std::string_view name = node.name();
  const size_t colon = name.find(':');
  const std::string_view prefix = colon == std::string_view::npos ? std::string_view() : name.substr(0, colon);
  *local = colon == std::string_view::npos ? name : name.substr(colon + 1);
  Ns ns = Ns::kOther;
  if (nested_) {
    // The nearest declaration of the prefix, from the element up.
    for (pugi::xml_node n = node; n && n.type() == pugi::node_element; n = n.parent()) {
      if (n.first_attribute() && DeclaredAt(n, prefix, &ns)) return ns;
    }
    return Ns::kOther;
  }
  return root_.Find(prefix, &ns) ? ns : Ns::kOther;
}

namespace {

// `name` with the prefix p and a colon cut off (p empty: a name without
// a colon), or null. Names are a few bytes long: plain loops beat calls.
const char* AfterPrefix(const char* name, std::string_view p) {
  if (p.empty()) {
    for (const char* c = name; *c != '\0'; ++c) {
      if (*c == ':') return nullptr;
    }
    return name;
  }
  // With p "a", the name "a:b" gives "b", while "ab:c" fails at the missing colon. A name shorter
  // than p stops at its terminating zero, which differs from the prefix character.
  for (char c : p) {
    if (*name++ != c) return nullptr;
  }
  return *name == ':' ? name + 1 : nullptr;
}

}  // namespace

bool SameName(const char* a, const char* b) {
  while (*a != '\0' && *a == *b) {
    ++a;
    ++b;
  }
  return *a == *b;
}

const char* NsScope::LocalIn(pugi::xml_node node, Ns ns) const {
  const char* name = node.name();  // empty for anything but an element
  if (nested_ || root_.Many()) {
    std::string_view l;
    if (node.type() != pugi::node_element || NsOf(node, &l) != ns) return nullptr;
    return l.data();  // the end of the name, within it
  }
  // The root's few declarations hold everywhere: the prefix the name has
  // must be one of them, bound to `ns`.
  for (const auto& [prefix, bound] : root_.Few()) {
    const char* rest = AfterPrefix(name, prefix);
    if (rest != nullptr) return bound == ns ? rest : nullptr;
  }
  return nullptr;
}

bool NsScope::Is(pugi::xml_node node, Ns ns, const char* local) const {
  const char* rest = LocalIn(node, ns);
  return rest != nullptr && SameName(rest, local);
}

std::string_view TextOf(pugi::xml_node node) {
  // The parser keeps an element's first piece of text as its value.
  std::string_view text = node.type() == pugi::node_element ? node.value() : "";
  if (text.empty()) {
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
      if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) {
        text = c.value();
        break;
      }
    }
  }
  return Trim(text);
}

bool SoleTextOf(pugi::xml_node node, std::string_view* text) {
  const pugi::xml_node first = node.first_child();
  const std::string_view value = node.value();
  if (!value.empty()) {
    *text = Trim(value);
    return !first;
  }
  *text = {};
  if (!first) return true;
  if ((first.type() != pugi::node_pcdata && first.type() != pugi::node_cdata) || first.next_sibling()) {
    return false;
  }
  *text = Trim(first.value());
  return true;
}

// Looks at direct children only. A null parent has no children and gives null, so lookups can be
// chained.
pugi::xml_node ChildNamed(const NsScope& scope, pugi::xml_node parent, Ns ns,
                          const char* local) {
  for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling()) {
    if (scope.Is(c, ns, local)) return c;
  }
  return pugi::xml_node();
}

}  // namespace sima2mif
