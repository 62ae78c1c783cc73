// An XML document parsed in place with pugixml, with what the map-XML
// reader needs on top: element names resolved to namespaces, the line of
// every element, texts trimmed, and errors that name the line and column.
//
// Only well-formed XML is read: the text must be UTF-8 without characters
// XML forbids, hold one root element and nothing but comments, processing
// instructions and blanks around it, and no element may name an attribute
// twice (checks pugixml leaves to its callers, made here over what it
// parsed). The parser never reads a DTD, never resolves an entity beyond
// XML's own five and character references, and a document that declares a
// DOCTYPE is refused outright, so no entity can expand and nothing outside
// the document is read.
//
// What a document costs: its text, the parser's nodes (refused when they
// would take out of all proportion to the text, as no map does: see
// kMaxNodeBytesPerByte), a bit a byte for the lines, and for namespace
// declarations a table by prefix, so that every look-up is constant time
// however many the document declares. A large document is better parsed
// in pieces (mapxml/xml_pieces.h), whose nodes and lines are those of one
// piece at a time.
#ifndef SIMA2MIF_MAPXML_XML_DOC_H_
#define SIMA2MIF_MAPXML_XML_DOC_H_

#include <pugixml.hpp>

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/errors.h"
#include "core/text_lines.h"

namespace sima2mif {

// The namespaces of the map XML.
enum class Ns { kOther, kTizu, kZumen };
constexpr const char* kTizuNamespace = "http://www.moj.go.jp/MINJI/tizuxml";
constexpr const char* kZumenNamespace = "http://www.moj.go.jp/MINJI/tizuzumen";

// UTF-8's byte-order mark, which a document may begin with.
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// `text` without the byte-order mark it begins with, if any.
inline std::string_view WithoutBom(std::string_view text) {
  return text.substr(0, kUtf8Bom.size()) == kUtf8Bom ? text.substr(kUtf8Bom.size()) : text;
}

// What the parser's nodes may take for a document, a multiple of its text
// and a constant: the map XML's nodes take about as much as its text
// (64 bytes an element, 40 an attribute; 1.25 times the text of the
// registry's indented files, 2.5 times without blanks); three times as
// much is markup without content (millions of empty elements), refused
// before it takes the memory.
constexpr size_t kMaxNodeBytesPerByte = 3;
constexpr size_t kNodeBytesAllowance = size_t{32} << 20;

// "UTF-16" or "UTF-32" when `head` (a file's first bytes) begins as XML in
// one of them (its byte-order mark, or "<" as two or four bytes); empty
// otherwise.
std::string_view WideEncodingOf(std::string_view head);

// The nodes of one parsed buffer as places of a document: their lines,
// errors that name them, and their texts kept beyond the buffer. The
// buffer is the whole document (XmlDoc) or parts of it parsed on their own
// (mapxml/xml_pieces.h), whose bytes lie elsewhere in the document's text.
class XmlPart {
 public:
  const std::string& name() const { return name_; }

  // The 1-based line of a node (0 when unknown).
  int64_t LineOf(pugi::xml_node node) const;
  // The error "name:line: message" at the line of `node`.
  ConvError ErrorAt(pugi::xml_node node, const std::string& message) const;
  // Throws ErrorAt(node, message).
  [[noreturn]] void Fail(pugi::xml_node node, const std::string& message) const;

  // A text of the buffer's nodes as a view that outlives the buffer: the
  // same bytes in the document's own text when they stand there as they
  // are, else a copy the document keeps.
  std::string_view Keep(std::string_view text) const;

  // From byte `begin` of the buffer on (begins in ascending order, the
  // first 0), a line of the buffer is that line of the document plus
  // `delta`: for a buffer joined from parts of the document.
  void AddSegment(size_t begin, int64_t delta);

 protected:
  explicit XmlPart(std::string name) : name_(std::move(name)) {}
  // The buffer the parser reads (offset_debug counts from its first byte)
  // and the index of its lines, made before the parser changes it.
  void SetBuffer(const char* buffer, size_t size, LineIndex lines);
  // Where the buffer's bytes stand in the document's text, and where the
  // copies of texts that do not are kept.
  void SetOriginal(const char* original, std::deque<std::string>* kept);
  const LineIndex& Lines() const { return lines_; }

 private:
  struct Segment {
    size_t begin = 0;
    int64_t delta = 0;
  };
  std::string name_;
  const char* buffer_ = nullptr;
  size_t buffer_size_ = 0;
  LineIndex lines_;
  Segment segments_[4];
  size_t segment_count_ = 1;
  const char* original_ = nullptr;  // null: the buffer is the document's text
  std::deque<std::string>* kept_ = nullptr;
};

// True when `text` (a document after its byte-order mark, if any) is UTF-8
// without characters XML forbids and declares no other encoding: what
// XmlDoc checks before it parses.
bool IsCleanXmlText(std::string_view text);

// What the attributes of the elements at and below `top` hold that XmlDoc
// refuses or must know: the first element (in document order) naming an
// attribute twice, with that attribute (the later of the two), and
// whether an element other than `root` declares a namespace (up to the
// first such element).
struct AttributeTrouble {
  pugi::xml_node element;
  const char* twice = nullptr;
  bool nested_namespaces = false;
};
AttributeTrouble ScanAttributes(pugi::xml_node top, pugi::xml_node root);

// The parser's options for a document (and its pieces).
constexpr unsigned kXmlParseOptions = pugi::parse_default | pugi::parse_declaration | pugi::parse_doctype |
                                      pugi::parse_embed_pcdata | pugi::parse_fragment;

class XmlDoc : public XmlPart {
 public:
  // Parses `text` (UTF-8, with or without a byte-order mark) in place: the
  // buffer must outlive the document and is changed by it. `name` names
  // the document in errors. Throws ConvError "name:line:column: …" for XML
  // that is not well formed (a file that ends early says so), for text
  // that is not UTF-8 (naming UTF-16 and UTF-32, and the encoding a
  // declaration names), or a DOCTYPE; "name: …" when the parser's nodes
  // would take out of proportion to the text. Throws std::bad_alloc when
  // the system has no memory for the nodes.
  XmlDoc(std::string& text, std::string name);

  pugi::xml_node Root() const { return doc_.document_element(); }

  // The line and the 1-based column (in characters) of a byte offset.
  std::pair<int64_t, int64_t> LineAndColumn(size_t offset) const;

  // Throws ConvError naming the document, the line and the column of the
  // byte at `offset`.
  [[noreturn]] void FailAt(size_t offset, const std::string& message) const;

  // True when an element other than the root declares a namespace.
  bool NestedNamespaces() const { return nested_namespaces_; }

 private:
  void CheckEncoding(std::string_view text) const;
  void CheckParsed(const pugi::xml_parse_result& result) const;
  void CheckTopLevel() const;
  // Every element's attributes once: duplicates refused, declarations of
  // namespaces below the root noted.
  void CheckAttributes();

  const char* begin_;
  size_t size_;
  size_t end_ = 0;             // the text's length without blanks at its end
  bool ends_with_tag_ = false;  // its last character (before parsing) is ">"
  size_t last_tag_end_ = 0;     // the offset after its last ">" (0: none)
  std::pair<int64_t, int64_t> end_place_;  // the line and column of end_
  bool nested_namespaces_ = false;
  pugi::xml_document doc_;
};

// Resolves element names to (namespace, local name) under the xmlns
// declarations in force. Documents declare their namespaces on the root
// element; when some other element declares one too, names are resolved
// by looking at the element's ancestors (a few levels for what the reader
// asks: the elements of the map XML lie a few levels below the root).
class NsScope {
 public:
  explicit NsScope(const XmlDoc& doc);
  // The declarations of `root`; `nested`: an element below it declares a
  // namespace too.
  NsScope(pugi::xml_node root, bool nested);

  Ns NsOf(pugi::xml_node node, std::string_view* local) const;
  // True when `node` is the element `local` of namespace `ns`.
  bool Is(pugi::xml_node node, Ns ns, const char* local) const;
  // The local name of `node` when it is an element of namespace `ns`,
  // else null: one look at the name for an element that may be one of
  // several.
  const char* LocalIn(pugi::xml_node node, Ns ns) const;

 private:
  // The namespaces one element declares, by prefix (empty: the default
  // namespace); a table once there are more than a few.
  class Bindings {
   public:
    void Add(std::string_view prefix, Ns ns);
    bool Find(std::string_view prefix, Ns* ns) const;
    const std::vector<std::pair<std::string_view, Ns>>& Few() const { return few_; }
    bool Many() const { return !many_.empty(); }

   private:
    static constexpr size_t kFew = 8;
    std::vector<std::pair<std::string_view, Ns>> few_;
    std::unordered_map<std::string_view, Ns> many_;
  };
  static void Declarations(pugi::xml_node node, Bindings* out);
  // The namespace `node` itself binds `prefix` to, if it declares it.
  bool DeclaredAt(pugi::xml_node node, std::string_view prefix, Ns* ns) const;

  Bindings root_;
  bool nested_ = false;  // an element below the root declares a namespace
  // The declarations of elements with many attributes, read once.
  mutable std::unordered_map<const void*, Bindings> many_attributes_;
};

// The text inside an element (its character data, CDATA included), with
// blanks, tabs and line ends at both ends removed.
std::string_view TextOf(pugi::xml_node node);

// The same for an element that must hold a value and nothing else: false
// when it holds an element, or markup (a comment, a CDATA section, a
// processing instruction) between pieces of its text.
bool SoleTextOf(pugi::xml_node node, std::string_view* text);

// The first child element of `parent` named `local` in `ns`, or null.
pugi::xml_node ChildNamed(const NsScope& scope, pugi::xml_node parent, Ns ns,
                          const char* local);

// True when the two names are the same (plain bytes, no call).
bool SameName(const char* a, const char* b);

// The first child element of `parent` in `ns` of each of the N names of
// `locals`, in one pass over the children: found[k] for locals[k], null
// when there is none.
template <size_t N>
void ChildrenNamed(const NsScope& scope, pugi::xml_node parent, Ns ns, const char* const (&locals)[N],
                   pugi::xml_node (&found)[N]) {
  for (pugi::xml_node& f : found) f = pugi::xml_node();
  for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling()) {
    const char* local = scope.LocalIn(c, ns);
    if (local == nullptr) continue;
    for (size_t k = 0; k < N; ++k) {
      if (!found[k] && SameName(local, locals[k])) {
        found[k] = c;
        break;
      }
    }
  }
}

}  // namespace sima2mif

#endif  // SIMA2MIF_MAPXML_XML_DOC_H_
