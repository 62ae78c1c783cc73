/*
 * Parses an XML document in place, refuses a DOCTYPE or a declared encoding other than UTF-8, and
 * answers questions about names, texts and lines on the parsed tree. XmlDoc notes the line feeds
 * and counts "xmlns" before parsing; the first turn byte offsets into lines for errors, the second
 * tells NsScope whether the root's declarations are enough or ancestors must be walked. ChildNamed
 * finds elements through NsScope::Is. Names, texts and prefixes are handed out as views into the
 * parsed buffer, so the buffer and the XmlDoc must outlive a NsScope and the results of TextOf.
 */
#include "mapxml/xml_doc.h"

#include <algorithm>
#include <cstring>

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

}  // namespace

XmlDoc::XmlDoc(std::string& text, std::string name) : name_(std::move(name)) {
  if (!XmlMemoryInstalled()) throw ConvError(name_, 0, "内部エラー: XML のメモリ管理が準備されていません");
  size_t skip = 0;
  // The byte-order mark is left out of begin_ and size_, so the line feed offsets and the parser's
  // offsets count from the same byte.
  if (text.size() >= 3 && text.compare(0, 3, "\xEF\xBB\xBF") == 0) skip = 3;
  begin_ = text.data() + skip;
  size_ = text.size() - skip;
  // The lines, and the namespace declarations, are counted before the
  // parser writes into the buffer (the files' lines are 20 to 60 bytes).
  newlines_.reserve(size_ / 24);
  for (const char* p = begin_; (p = static_cast<const char*>(
                                    std::memchr(p, '\n', static_cast<size_t>(begin_ + size_ - p)))) != nullptr;
       ++p) {
    newlines_.push_back(static_cast<uint32_t>(p - begin_));
  }
  const std::string_view all(begin_, size_);
  // This counts the word in comments, texts and values too. A count that is too high only sends
  // NsScope down its slower path; one too low would make it miss declarations.
  for (size_t at = all.find("xmlns"); at != std::string_view::npos; at = all.find("xmlns", at + 5)) {
    ++xmlns_count_;
  }
  // Without the last two flags pugixml drops the declaration and the DOCTYPE from the tree, and
  // the loop below would find nothing to refuse.
  const unsigned flags = pugi::parse_default | pugi::parse_declaration | pugi::parse_doctype;
  const pugi::xml_parse_result result =
      doc_.load_buffer_inplace(text.data() + skip, size_, flags, pugi::encoding_utf8);
  if (!result) {
    const auto [line, column] = LineAndColumn(static_cast<size_t>(result.offset));
    throw ConvError(name_, static_cast<long>(line),
                    std::string("XML の形式が正しくありません (") + std::to_string(column) +
                        " 文字目): " + ParseReason(result.status));
  }
  for (pugi::xml_node n = doc_.first_child(); n; n = n.next_sibling()) {
    if (n.type() == pugi::node_doctype) {
      Fail(n, "DOCTYPE (文書型宣言) を含む XML は読みません (外部の定義や実体を読み込まないため)");
    }
    if (n.type() == pugi::node_declaration) {
      const std::string_view encoding = n.attribute("encoding").value();
      // A missing declaration or encoding gives an empty value and passes as UTF-8, which is how
      // the parser was told to read the bytes.
      if (!encoding.empty() && !EqualsIgnoringCase(encoding, "UTF-8")) {
        Fail(n, "文字コード" + QuoteUtf8(encoding) + "の XML には対応していません (UTF-8 のみ)");
      }
    }
  }
}

std::pair<int64_t, int64_t> XmlDoc::LineAndColumn(size_t offset) const {
  offset = std::min(offset, size_);
  const auto it = std::lower_bound(newlines_.begin(), newlines_.end(), offset);
  const int64_t line = (it - newlines_.begin()) + 1;
  const size_t start = it == newlines_.begin() ? 0 : *(it - 1) + 1;
  int64_t column = 1;
  for (size_t i = start; i < offset; ++i) {
    // Each character counts once: UTF-8 continuation bytes do not.
    if ((static_cast<unsigned char>(begin_[i]) & 0xC0) != 0x80) ++column;
  }
  return {line, column};
}

int64_t XmlDoc::LineOf(pugi::xml_node node) const {
  const ptrdiff_t offset = node.offset_debug();
  // pugixml gives a negative offset when it can't place the node, a null node for one.
  if (offset < 0) return 0;
  const auto it = std::lower_bound(newlines_.begin(), newlines_.end(), static_cast<size_t>(offset));
  return (it - newlines_.begin()) + 1;
}

void XmlDoc::Fail(pugi::xml_node node, const std::string& message) const {
  throw ConvError(name_, static_cast<long>(LineOf(node)), message);  // documents < 2 GiB
}

void NsScope::Declarations(pugi::xml_node node, std::vector<Binding>* out) {
  for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
    const std::string_view an = a.name();
    if (an.size() < 5 || an.compare(0, 5, "xmlns") != 0) continue;
    std::string_view prefix;
    if (an.size() > 5) {
      // "xmlns" alone binds the empty prefix and "xmlns:a" binds "a"; a name such as "xmlnsx" is
      // an ordinary attribute.
      if (an[5] != ':') continue;
      prefix = an.substr(6);
    }
    const std::string_view uri = a.value();
    // An unknown URI is recorded as well, so that it hides an outer binding of the same prefix.
    const Ns ns = uri == kTizuNamespace ? Ns::kTizu : uri == kZumenNamespace ? Ns::kZumen : Ns::kOther;
    out->push_back({prefix, ns});
  }
}

NsScope::NsScope(const XmlDoc& doc) {
  Declarations(doc.Root(), &root_);
  // If the root's declarations account for each "xmlns" in the text, none can stand on another
  // element.
  nested_ = doc.XmlnsCount() > root_.size();
}

// Sets `local` in every case, also when the prefix is undeclared and the result is kOther. A name
// without a colon looks up the empty prefix, the default namespace.
Ns NsScope::NsOf(pugi::xml_node node, std::string_view* local) const {
  const std::string_view name = node.name();
  const size_t colon = name.find(':');
  const std::string_view prefix = colon == std::string_view::npos ? std::string_view() : name.substr(0, colon);
  *local = colon == std::string_view::npos ? name : name.substr(colon + 1);
  if (nested_) {
    // The nearest declaration of the prefix, from the element up.
    std::vector<Binding> here;
    for (pugi::xml_node n = node; n && n.type() == pugi::node_element; n = n.parent()) {
      here.clear();
      Declarations(n, &here);
      for (auto it = here.rbegin(); it != here.rend(); ++it) {
        if (it->prefix == prefix) return it->ns;
      }
    }
    return Ns::kOther;
  }
  for (auto it = root_.rbegin(); it != root_.rend(); ++it) {
    if (it->prefix == prefix) return it->ns;
  }
  return Ns::kOther;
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

bool SameText(const char* a, const char* b) {
  while (*a != '\0' && *a == *b) {
    ++a;
    ++b;
  }
  // Equal only if both ended together: "ab" against "abc" stops at the zero of the first, which is
  // not 'c'.
  return *a == *b;
}

}  // namespace

bool NsScope::Is(pugi::xml_node node, Ns ns, const char* local) const {
  const char* name = node.name();  // empty for anything but an element
  if (nested_) {
    std::string_view l;
    return node.type() == pugi::node_element && NsOf(node, &l) == ns && l == local;
  }
  // The root's declarations hold everywhere: the prefix the name has must
  // be the last one declared for it, bound to `ns`.
  for (auto it = root_.rbegin(); it != root_.rend(); ++it) {
    const char* rest = AfterPrefix(name, it->prefix);
    // The first match from the back decides even when its namespace is the wrong one, since it
    // overrides earlier bindings of that prefix.
    if (rest != nullptr) return it->ns == ns && SameText(rest, local);
  }
  return false;
}

std::string_view TextOf(pugi::xml_node node) {
  std::string_view text;
  for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
    if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) {
      // Only the first text or CDATA child is taken; pieces after a child element are not joined
      // to it. Without one the view stays empty.
      text = c.value();
      break;
    }
  }
  while (!text.empty() && IsXmlBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsXmlBlank(text.back())) text.remove_suffix(1);
  return text;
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
