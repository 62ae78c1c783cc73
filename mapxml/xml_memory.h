// Where the XML parser keeps a document's nodes: a region of this thread's
// that the next document reuses once every node of the last one is gone,
// instead of memory taken from the system for each document and given back
// after it (a municipality has a hundred documents; on a virtual machine
// every page fault of the fresh memory costs microseconds).
//
// A document read in pieces (mapxml/xml_pieces.h) parses one piece after
// another while the document's own small parts stay parsed: the pieces
// take their nodes from a second region, which each piece gone empties.
#ifndef SIMA2MIF_MAPXML_XML_MEMORY_H_
#define SIMA2MIF_MAPXML_XML_MEMORY_H_

#include <cstddef>

namespace sima2mif {

// The parser's allocation functions; installed for the whole program before
// main runs (pugi::set_memory_management_functions), so that every block
// the parser frees is one these gave.
void* XmlAllocate(size_t bytes);
void XmlDeallocate(void* block);

// True once the functions are installed; a call keeps this file in the
// program, whose start installs them.
bool XmlMemoryInstalled();

// While one lives, the parser's allocations on this thread are refused
// (the parser then stops, out of memory) once they would pass `bytes` in
// all, or what an enclosing budget has left; what is taken counts in the
// enclosing budget too.
class XmlNodeBudget {
 public:
  explicit XmlNodeBudget(size_t bytes);
  ~XmlNodeBudget();
  XmlNodeBudget(const XmlNodeBudget&) = delete;
  XmlNodeBudget& operator=(const XmlNodeBudget&) = delete;
  // True when an allocation was refused.
  bool Exceeded() const;
  // What the parser took while this is the innermost budget.
  size_t Taken() const;

 private:
  size_t outer_limit_, outer_taken_;
  bool outer_exceeded_;
  bool bound_by_outer_;  // the enclosing budget's rest is the lower limit
};

// While one lives, the parser's new blocks on this thread come from the
// region of pieces (a block goes back to the region it came from). Not
// nested.
class XmlPieceNodes {
 public:
  XmlPieceNodes();
  ~XmlPieceNodes();
  XmlPieceNodes(const XmlPieceNodes&) = delete;
  XmlPieceNodes& operator=(const XmlPieceNodes&) = delete;
};

}  // namespace sima2mif

#endif  // SIMA2MIF_MAPXML_XML_MEMORY_H_
