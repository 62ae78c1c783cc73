#include "mapxml/xml_pieces.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "core/errors.h"
#include "core/text_lines.h"
#include "mapxml/xml_memory.h"

namespace sima2mif {

namespace {

// A byte of an element's name (ASCII name characters, or any byte of a
// character beyond ASCII).
bool IsNameByte(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  return u >= 0x80 || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
         c == '_' || c == '-' || c == '.';
}

// What the parser takes for any document, pieces included: a page of 32 KB
// (and its header), whatever the document holds.
constexpr size_t kParserPage = size_t{33} << 10;

// The longest piece: an element of the registry's files takes a few
// kilobytes (a surface of many curves some dozens).
constexpr size_t kLongestPiece = size_t{8} << 20;

}  // namespace

// One piece of the document, parsed in a copy of its bytes; the copy is the
// part's buffer, the document's text the original of its texts.
class XmlPieces::Piece : public XmlPart {
 public:
  explicit Piece(std::string name) : XmlPart(std::move(name)) {}

  // Parses the bytes [begin, end) of `text` as a fragment.
  pugi::xml_parse_result Parse(std::string_view text, size_t begin, size_t end) {
    buffer_.assign(text.data() + begin, end - begin);
    const XmlPieceNodes from_pieces;
    return doc_.load_buffer_inplace(buffer_.data(), buffer_.size(), kXmlParseOptions, pugi::encoding_utf8);
  }

  // The piece's lines, those of the document's text from `begin` (at
  // line `line`) to `stop`, and its texts' originals there.
  void Place(std::string_view text, size_t begin, size_t stop, int64_t line, std::deque<std::string>* kept) {
    SetBuffer(buffer_.data(), buffer_.size(), LineIndex(text.substr(begin, stop - begin)));
    AddSegment(0, line - 1);
    SetOriginal(text.data() + begin, kept);
  }

  pugi::xml_node Top() const { return doc_; }

 private:
  std::string buffer_;
  pugi::xml_document doc_;
};

XmlPieces::XmlPieces(std::string_view text, std::string name, std::vector<XmlRun> runs, size_t piece_bytes)
    : text_(WithoutBom(text)),
      name_(std::move(name)),
      piece_bytes_(std::max<size_t>(piece_bytes, 16)),
      piece_(std::make_unique<Piece>(name_)) {
  for (const XmlRun& r : runs) {
    runs_.emplace_back();
    runs_.back().name = r;
  }
}

XmlPieces::~XmlPieces() = default;

bool XmlPieces::TooMuchSkeleton(size_t size) const {
  return size > text_.size() / 4 && size > (size_t{1} << 20);
}

size_t XmlPieces::Rest() const { return node_limit_ - charged_ + kParserPage; }

bool XmlPieces::Charge(const XmlNodeBudget& parse) {
  const size_t taken = parse.Taken();
  charged_ += taken > kParserPage ? taken - kParserPage : 0;
  return !parse.Exceeded() && charged_ <= node_limit_;
}

int64_t XmlPieces::LineAt(size_t offset) {
  if (offset < line_offset_) {
    line_offset_ = 0;
    line_ = 1;
  }
  line_ += static_cast<int64_t>(CountLineEnds(text_.substr(line_offset_, offset - line_offset_)));
  line_offset_ = offset;
  return line_;
}

bool XmlPieces::FindRun(size_t index, size_t from) {
  Run& run = runs_[index];
  const std::string tail = std::string(run.name.local) + ">";
  for (size_t p = text_.find(tail, from); p != std::string_view::npos; p = text_.find(tail, p + 1)) {
    if (p == 0) continue;
    size_t lt = p - 1;
    if (text_[lt] == ':') {
      // A prefix: name bytes back to the "<".
      size_t q = lt;
      while (q > 0 && lt - q < 64 && IsNameByte(text_[q - 1])) --q;
      if (q == lt || q == 0) continue;
      lt = q - 1;
    }
    if (text_[lt] != '<') continue;
    run.qname = std::string(text_.substr(lt + 1, p + tail.size() - 1 - (lt + 1)));
    run.begin = p + tail.size();
    return true;
  }
  return false;
}

bool XmlPieces::ParseHead(size_t end) {
  // As much of the head as holds the root's start tag: then the root has
  // a child.
  for (size_t size = std::min<size_t>(end, 64 << 10);; size = std::min(end, 2 * size)) {
    head_text_.assign(text_.data(), size);
    head_ = std::make_unique<pugi::xml_document>();
    const XmlNodeBudget budget(Rest());
    const pugi::xml_parse_result r =
        head_->load_buffer_inplace(head_text_.data(), head_text_.size(), kXmlParseOptions, pugi::encoding_utf8);
    if (!Charge(budget) || r.status == pugi::status_out_of_memory) return false;
    const pugi::xml_node root = head_->document_element();
    if (root && root.first_child()) {
      names_.emplace(root, false);
      return true;
    }
    if (size == end) return false;
  }
}

bool XmlPieces::Show(size_t index, const Cut& cut, bool check, const Visit& visit) {
  piece_->Place(text_, cut.begin, cut.stop, cut.line, &kept_);
  for (pugi::xml_node n = piece_->Top().first_child(); n; n = n.next_sibling()) {
    if (n.type() == pugi::node_element &&
        cut.begin + static_cast<size_t>(std::max<ptrdiff_t>(n.offset_debug(), 1)) - 1 >= cut.stop) {
      break;
    }
    if (check) {
      // Inside an element, the whole parse refuses a declaration or a
      // DOCTYPE, and reads names by the root's namespaces only when no
      // element below it declares one.
      if (n.type() == pugi::node_declaration || n.type() == pugi::node_doctype) return false;
      const AttributeTrouble trouble = ScanAttributes(n, pugi::xml_node());
      if (trouble.twice != nullptr || trouble.nested_namespaces) return false;
    }
    visit(index, *piece_, *names_, n);
  }
  return true;
}

size_t XmlPieces::ParseRun(Run& run, size_t index, const Visit& visit) {
  constexpr size_t kNone = std::string_view::npos;
  const size_t n = text_.size();
  size_t a = run.begin;
  size_t want = piece_bytes_;
  // The piece just parsed, [a, b), its nodes before `stop` shown; false
  // when one is no node a run holds as the whole document would.
  const auto take = [&](size_t b, size_t stop) {
    const Cut cut{a, b, stop, LineAt(a)};
    if (!Show(index, cut, true, visit)) return false;
    run.cuts.push_back(cut);
    a = stop;
    want = piece_bytes_;
    return true;
  };
  while (a < n) {
    const size_t b = std::min(n, a + std::min(want, n - a));
    pugi::xml_parse_result r;
    {
      const XmlNodeBudget budget(Rest());
      r = piece_->Parse(text_, a, b);
      if (!Charge(budget) || r.status == pugi::status_out_of_memory) return kNone;
    }
    if (r) {
      // Whole, and the run goes on.
      if (b == n || !take(b, b)) return kNone;
      continue;
    }
    // The elements before the last the parser began are whole.
    pugi::xml_node last = piece_->Top().last_child();
    while (last && last.type() != pugi::node_element) last = last.previous_sibling();
    if (last && last.offset_debug() > 1) {
      const size_t stop = a + static_cast<size_t>(last.offset_debug()) - 1;
      if (text_[stop] != '<' || !take(b, stop)) return kNone;
      continue;
    }
    // An end tag at the top of the piece: the run's element ends there,
    // if every node before it is whole.
    const size_t mark = a + static_cast<size_t>(r.offset);
    if (r.status == pugi::status_end_element_mismatch && mark >= a + 2 && text_.compare(mark - 2, 2, "</") == 0 &&
        text_.compare(mark, run.qname.size(), run.qname) == 0) {
      const size_t e = mark - 2;
      if (e > a) {
        const XmlNodeBudget budget(Rest());
        if (!piece_->Parse(text_, a, e) || !Charge(budget) || !take(e, e)) return kNone;
      }
      return e;
    }
    // An element longer than the piece: a longer piece, up to what no
    // map's element takes (a longer one is parsed whole, not copied).
    const size_t longest = std::max(kLongestPiece, piece_bytes_);
    if (b == n || b - a >= longest) return kNone;
    want = std::min(2 * want, longest);
  }
  return kNone;
}

bool XmlPieces::ParseSkeleton() {
  std::vector<Run*> order;
  for (Run& r : runs_) {
    if (r.begin != std::string_view::npos) order.push_back(&r);
  }
  std::sort(order.begin(), order.end(), [](const Run* x, const Run* y) { return x->begin < y->begin; });
  // A document that is mostly skeleton is parsed whole: a large copy of
  // it would cost more than the pieces save.
  size_t size = text_.size();
  for (const Run* r : order) size -= r->end - r->begin;
  if (TooMuchSkeleton(size)) return false;
  skeleton_text_.clear();
  skeleton_text_.reserve(size);
  size_t from = 0;
  for (const Run* r : order) {
    skeleton_text_.append(text_.substr(from, r->begin - from));
    from = r->end;
  }
  skeleton_text_.append(text_.substr(from));
  try {
    const XmlNodeBudget budget(Rest());
    skeleton_.emplace(skeleton_text_, name_);
    if (!Charge(budget)) return false;
  } catch (const ConvError&) {
    return false;
  }
  if (skeleton_->NestedNamespaces()) return false;
  // Lines: after each run's cut, those of the document from its end.
  int64_t delta = 0;
  size_t shift = 0;
  for (const Run* r : order) {
    const int64_t skeleton_line = r->begin_line - delta;
    delta = r->end_line - skeleton_line;
    shift += r->end - r->begin;
    skeleton_->AddSegment(r->end - shift, delta);
  }
  names_.emplace(skeleton_->Root(), false);
  // Each run's element: the root's child whose start tag ends where the
  // contents were cut out, and the only one of its name there.
  shift = 0;
  for (Run* r : order) {
    const size_t name_at = r->begin - r->qname.size() - 1 - shift;
    shift += r->end - r->begin;
    int named = 0;
    for (pugi::xml_node c = skeleton_->Root().first_child(); c; c = c.next_sibling()) {
      std::string_view local;
      if (c.type() != pugi::node_element || names_->NsOf(c, &local) != r->name.ns || local != r->name.local) continue;
      ++named;
      if (c.offset_debug() == static_cast<ptrdiff_t>(name_at)) r->element = c;
    }
    if (named != 1 || !r->element || r->element.first_child()) return false;
  }
  return true;
}

bool XmlPieces::Parse(const Visit& visit) {
  if (!IsCleanXmlText(text_)) return false;
  // The nodes of all pieces and the skeleton together, within three
  // quarters of what the whole document's may take: a document near that
  // is parsed whole, which refuses it or not. (The whole parse's nodes are
  // those of the pieces, the page each piece began aside: a piece of a few
  // hundred kilobytes takes tens of pages.)
  node_limit_ = (kMaxNodeBytesPerByte * text_.size() + kNodeBytesAllowance) / 4 * 3;
  std::vector<size_t> pending;
  for (size_t k = 0; k < runs_.size(); ++k) pending.push_back(k);
  size_t from = 0;
  bool any = false;
  while (!pending.empty()) {
    size_t best = runs_.size();
    for (size_t k : pending) {
      if (FindRun(k, from) && (best == runs_.size() || runs_[k].begin < runs_[best].begin)) best = k;
    }
    for (size_t k : pending) {
      if (k != best) runs_[k].begin = std::string_view::npos;
    }
    if (best == runs_.size()) break;
    Run& run = runs_[best];
    // The skeleton holds the head at least.
    if (!any && (TooMuchSkeleton(run.begin) || !ParseHead(run.begin))) return false;
    any = true;
    run.begin_line = LineAt(run.begin);
    const size_t end = ParseRun(run, best, visit);
    if (end == std::string_view::npos) return false;
    run.end = end;
    run.end_line = LineAt(end);
    pending.erase(std::find(pending.begin(), pending.end(), best));
    from = end;
  }
  if (!any) return false;
  head_.reset();
  head_text_ = std::string();
  return ParseSkeleton();
}

void XmlPieces::ReadAgain(size_t run, const Visit& visit) {
  for (const Cut& cut : runs_[run].cuts) {
    piece_->Parse(text_, cut.begin, cut.end);
    Show(run, cut, false, visit);
  }
}

}  // namespace sima2mif
