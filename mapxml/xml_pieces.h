// An XML document parsed in pieces: the long runs of sibling elements it
// holds (the contents of a few elements below the root, such as a map's
// 空間属性 and 主題属性) a piece at a time, each piece's nodes gone before the
// next is parsed, and the rest of the document (its skeleton: the root,
// its small children and the run's elements, emptied) parsed whole. What
// a document costs then is its text, the nodes of one piece and of the
// skeleton, and what the reader keeps of each piece.
//
// Pieces are cut where the parser says an element below the run's element
// ends: a piece is parsed from where the last one stopped, and ends before
// the last element the parser began in it (which may be cut short). The
// text is never changed (each piece is parsed in a copy of its own), so
// that a document not read so can be parsed whole. That is the rule for
// everything a piece cannot hold as the whole document would: an error of
// any kind, a declaration or DOCTYPE in a run, a namespace declared below
// the root, an attribute named twice, an element of megabytes, a skeleton
// of much of the text, nodes out of proportion to the text.
// A document read in pieces is then one the whole parse would read without
// an error, into the same nodes.
#ifndef SIMA2MIF_MAPXML_XML_PIECES_H_
#define SIMA2MIF_MAPXML_XML_PIECES_H_

#include <pugixml.hpp>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mapxml/xml_doc.h"
#include "mapxml/xml_memory.h"

namespace sima2mif {

// An element of the root whose contents are read in pieces.
struct XmlRun {
  Ns ns;
  const char* local;
};

class XmlPieces {
 public:
  // What the reader is shown: a node at the top of one of run `run`'s
  // pieces (elements, and whatever lies between them), the part it lies
  // in, and the namespaces of the root.
  using Visit = std::function<void(size_t run, const XmlPart& part, const NsScope& names, pugi::xml_node node)>;

  // `text`: the document (with or without a byte-order mark), which must
  // outlive this; `name` names it in errors; `runs`: the elements of the
  // root read in pieces (each the only element of its name in the root);
  // `piece_bytes`: how much text a piece begins with.
  XmlPieces(std::string_view text, std::string name, std::vector<XmlRun> runs, size_t piece_bytes);
  ~XmlPieces();
  XmlPieces(const XmlPieces&) = delete;
  XmlPieces& operator=(const XmlPieces&) = delete;

  // Parses the runs' pieces in the document's order, showing each piece's
  // nodes to `visit` as it goes, then the skeleton. False when the
  // document is not one to read in pieces: then nothing of it is kept, and
  // it is to be parsed whole (which says what is wrong with it, if
  // anything). Throws std::bad_alloc when the system has no memory.
  bool Parse(const Visit& visit);

  // After Parse: the skeleton (lines and errors name the document's
  // lines), its root and namespaces, and the element of run `run` in it,
  // null when the document has no such run (that element, if any, is then
  // in the skeleton with its contents).
  const XmlDoc& Skeleton() const { return *skeleton_; }
  const NsScope& Names() const { return *names_; }
  pugi::xml_node RunElement(size_t run) const { return runs_[run].element; }

  // Parses the pieces of run `run` again and shows their nodes to `visit`
  // in the same order.
  void ReadAgain(size_t run, const Visit& visit);

 private:
  class Piece;
  struct Cut {
    size_t begin, end;  // the bytes parsed
    size_t stop;        // the nodes shown end before the element that begins here
    int64_t line;       // the line of `begin`
  };
  struct Run {
    XmlRun name;
    std::string qname;                 // its element's name as the text has it
    size_t begin = std::string_view::npos, end = 0;  // its contents
    int64_t begin_line = 0, end_line = 0;
    std::vector<Cut> cuts;
    pugi::xml_node element;            // in the skeleton
  };

  // The first start tag of run `run` at or after `from` (an element of
  // that local name, with or without a prefix, without attributes);
  // false when there is none.
  bool FindRun(size_t run, size_t from);
  bool ParseHead(size_t end);
  // The run's end, or npos.
  size_t ParseRun(Run& run, size_t index, const Visit& visit);
  // Shows the nodes of the piece just parsed; false when one is no node a
  // run holds as the whole document would.
  bool Show(size_t index, const Cut& cut, bool check, const Visit& visit);
  bool ParseSkeleton();
  // A skeleton of `size` bytes would cost more than the pieces save: a
  // large copy of the text.
  bool TooMuchSkeleton(size_t size) const;
  int64_t LineAt(size_t offset);
  // Counts what a parse took, less the page any parse takes; false when
  // the pieces and the skeleton have taken more than they may.
  bool Charge(const XmlNodeBudget& parse);
  size_t Rest() const;

  std::string_view text_;  // without a byte-order mark
  std::string name_;
  std::vector<Run> runs_;
  size_t piece_bytes_;
  size_t node_limit_ = 0, charged_ = 0;
  std::deque<std::string> kept_;
  // The line counted up to: line_ begins at or before line_offset_.
  size_t line_offset_ = 0;
  int64_t line_ = 1;
  // The head of the document (up to the first run) while the runs are
  // parsed, for the root's namespaces.
  std::string head_text_;
  std::unique_ptr<pugi::xml_document> head_;
  std::optional<NsScope> names_;
  std::unique_ptr<Piece> piece_;
  std::string skeleton_text_;
  std::optional<XmlDoc> skeleton_;
};

}  // namespace sima2mif

#endif  // SIMA2MIF_MAPXML_XML_PIECES_H_
