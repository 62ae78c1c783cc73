// An XML document parsed in place with pugixml, with what the map-XML
// reader needs on top: element names resolved to namespaces, the line of
// every element, texts trimmed, and errors that name the line and column.
//
// The parser never reads a DTD, never resolves an entity beyond XML's own
// five and character references, and a document that declares a DOCTYPE
// is refused outright, so no entity can expand and nothing outside the
// document is read.
#ifndef SIMA2MIF_MAPXML_XML_DOC_H_
#define SIMA2MIF_MAPXML_XML_DOC_H_

#include <pugixml.hpp>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sima2mif {

// The namespaces of the map XML.
enum class Ns { kOther, kTizu, kZumen };
constexpr const char* kTizuNamespace = "http://www.moj.go.jp/MINJI/tizuxml";
constexpr const char* kZumenNamespace = "http://www.moj.go.jp/MINJI/tizuzumen";

class XmlDoc {
 public:
  // Parses `text` (UTF-8, with or without a byte-order mark) in place: the
  // buffer must outlive the document and is changed by it. `name` names
  // the document in errors. Throws ConvError "name:line: …" for malformed
  // XML (with the column), a DOCTYPE, or text that is not UTF-8.
  XmlDoc(std::string& text, std::string name);

  pugi::xml_node Root() const { return doc_.document_element(); }
  const std::string& name() const { return name_; }

  // The 1-based line of an element (0 when unknown).
  int64_t LineOf(pugi::xml_node node) const;
  // The line and the 1-based column (in characters) of a byte offset.
  std::pair<int64_t, int64_t> LineAndColumn(size_t offset) const;

  // Throws ConvError naming the document and the line of `node`.
  [[noreturn]] void Fail(pugi::xml_node node, const std::string& message) const;

  // How many times "xmlns" stands in the document's text: when no more
  // than the root's own declarations, no other element declares one.
  size_t XmlnsCount() const { return xmlns_count_; }

 private:
  std::string name_;
  const char* begin_;
  size_t size_;
  std::vector<uint32_t> newlines_;  // offsets of the line feeds, ascending
  size_t xmlns_count_ = 0;
  pugi::xml_document doc_;
};

// Resolves element names to (namespace, local name) under the xmlns
// declarations in force. Documents declare their namespaces on the root
// element; when some other element declares one too, names are resolved
// by looking at the element's ancestors, which is slower but as correct.
class NsScope {
 public:
  explicit NsScope(const XmlDoc& doc);

  Ns NsOf(pugi::xml_node node, std::string_view* local) const;
  // True when `node` is the element `local` of namespace `ns`.
  bool Is(pugi::xml_node node, Ns ns, const char* local) const;

 private:
  struct Binding {
    std::string_view prefix;  // empty: the default namespace
    Ns ns;
  };
  static void Declarations(pugi::xml_node node, std::vector<Binding>* out);
  std::vector<Binding> root_;
  bool nested_ = false;  // an element below the root may declare a namespace
};

// The text inside an element (its character data, CDATA included), with
// blanks, tabs and line ends at both ends removed.
std::string_view TextOf(pugi::xml_node node);

// The first child element of `parent` named `local` in `ns`, or null.
pugi::xml_node ChildNamed(const NsScope& scope, pugi::xml_node parent, Ns ns,
                          const char* local);

}  // namespace sima2mif

#endif  // SIMA2MIF_MAPXML_XML_DOC_H_
