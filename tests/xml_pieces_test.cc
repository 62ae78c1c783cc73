/*
 * Checks that XmlPieces, which parses a document in pieces, gives a reader the same elements as
 * XmlDoc, which parses it whole. Shown turns an element into one string of run, line and raw XML,
 * so comparing two vectors of strings checks content, order and line numbers together. WholeRuns
 * yields the expected strings; InPieces yields those of the first pass and of a second one made
 * with ReadAgain. The later tests cover the documents for which Parse must return false, and the
 * texts that are used after Parse has returned.
 */
#include "mapxml/xml_pieces.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "core/errors.h"

namespace sima2mif {
namespace {

// The index here is the run number handed to the callbacks: 0 for 空間属性, 1 for 主題属性. InPieces sizes
// its array and its loop for these two entries, so a third run would need changes there as well.
const std::vector<XmlRun> kRuns = {{Ns::kTizu, "空間属性"}, {Ns::kTizu, "主題属性"}};

// An element below a run's element as the reader is shown it: the run,
// its line, and the element written out whole.
std::string Shown(size_t run, const XmlPart& part, pugi::xml_node node) {
  std::ostringstream out;
  out << run << ':' << part.LineOf(node) << ':';
  // format_raw adds no indentation or line breaks of its own, so equal trees give equal strings.
  node.print(out, "", pugi::format_raw);
  return out.str();
}

// The elements below the runs' elements of the document parsed whole.
std::vector<std::string> WholeRuns(std::string text) {
  const XmlDoc doc(text, "t.xml");
  const NsScope names(doc);
  std::vector<std::string> shown;
  // The runs are the outer loop, so the result is grouped in the order of kRuns even when the
  // document has the themes first. InPieces joins its lists in the same order.
  for (size_t run = 0; run < kRuns.size(); ++run) {
    for (pugi::xml_node c = doc.Root().first_child(); c; c = c.next_sibling()) {
      if (!names.Is(c, kRuns[run].ns, kRuns[run].local)) continue;
      for (pugi::xml_node e = c.first_child(); e; e = e.next_sibling()) {
        if (e.type() == pugi::node_element) shown.push_back(Shown(run, doc, e));
      }
    }
  }
  return shown;
}

// The outcome of both passes: `shown` is from Parse, `again` from ReadAgain. Both stay empty when
// `read` is false.
struct PieceRead {
  bool read = false;
  std::vector<std::string> shown, again;
};

PieceRead InPieces(const std::string& text, size_t piece_bytes) {
  XmlPieces pieces(text, "t.xml", kRuns, piece_bytes);
  PieceRead out;
  // One list for each run, so the comparison doesn't depend on which run Parse shows first. The
  // order within a run still counts.
  std::vector<std::string> by_run[2];
  out.read = pieces.Parse([&](size_t run, const XmlPart& part, const NsScope&, pugi::xml_node n) {
    if (n.type() == pugi::node_element) by_run[run].push_back(Shown(run, part, n));
  });
  // Elements shown before Parse gave up are dropped here: a false result leaves the document to
  // the whole parse.
  if (!out.read) return out;
  for (size_t run = 0; run < 2; ++run) {
    out.shown.insert(out.shown.end(), by_run[run].begin(), by_run[run].end());
    // A run that was not cut out can't be read again. If it had shown elements, they would be
    // missing from `again` and the comparison with `shown` would fail.
    if (!pieces.RunElement(run)) continue;
    pieces.ReadAgain(run, [&](size_t r, const XmlPart& part, const NsScope&, pugi::xml_node n) {
      if (n.type() == pugi::node_element) out.again.push_back(Shown(r, part, n));
    });
  }
  return out;
}

// `around` goes in twice, before the first run and after the last, so line ends inside it move the
// line numbers of both runs.
std::string Map(const std::string& spatial, const std::string& themes, const std::string& around = "") {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<地図 xmlns=\"http://www.moj.go.jp/MINJI/tizuxml\" xmlns:zmn=\"http://www.moj.go.jp/MINJI/tizuzumen\">\n"
         "  <地図名>図</地図名>\n" +
         around + "  <空間属性>" + spatial + "</空間属性>\n  <主題属性>" + themes + "</主題属性>\n" + around +
         "  <図郭><地図番号>1</地図番号></図郭>\n</地図>\n";
}

std::string Points(int n) {
  std::string out;
  for (int i = 0; i < n; ++i) {
    out += "\n    <zmn:GM_Point id=\"P" + std::to_string(i) +
           "\">\n      <zmn:GM_Point.position><zmn:DirectPosition><zmn:X>1</zmn:X><zmn:Y>2</zmn:Y>"
           "</zmn:DirectPosition></zmn:GM_Point.position>\n    </zmn:GM_Point>";
  }
  return out + "\n  ";
}

// Each parcel takes one line, so successive parcels differ by one in their line number where
// points differ by three.
std::string Parcels(int n) {
  std::string out;
  for (int i = 0; i < n; ++i) {
    out += "\n    <筆 id=\"H" + std::to_string(i) + "\"><地番>" + std::to_string(i) + "</地番><形状 idref=\"S\"/></筆>";
  }
  return out + "\n  ";
}

// Documents read in pieces show the reader the same elements at the same
// lines as the whole parse has, both times, whatever the pieces' size.
TEST(XmlPiecesTest, PiecesShowTheElementsOfTheWholeParse) {
  const std::string points = Points(40), parcels = Parcels(40);
  const struct {
    const char* name;
    std::string xml;
  } cases[] = {
      {"the registry's layout", Map(points, parcels)},
      {"comments, instructions and text between the elements",
       Map("<!-- 点 --><?pi 1?>" + points + "text &amp; <![CDATA[<a>]]>", parcels + "<!---->")},
      {"line ends CR LF", Map(points, parcels, "<!--\r\n-->\r\n")},
      {"an element longer than many pieces", Map(Points(1) + "<zmn:GM_Curve id=\"C\">" + std::string(5000, ' ') +
                                                     Points(30) + "</zmn:GM_Curve>",
                                                 parcels)},
      {"empty runs", Map("", "")},
      {"elements without blanks between",
       Map("<zmn:GM_Point id=\"1\"/><zmn:GM_Point id=\"2\"></zmn:GM_Point><zmn:GM_Point id=\"3\"/>", "<筆/><筆/>")},
      {"a prefix on the map's elements",
       "<t:地図 xmlns:t=\"http://www.moj.go.jp/MINJI/tizuxml\" xmlns:zmn=\"http://www.moj.go.jp/MINJI/tizuzumen\">"
       "<t:空間属性>" + points + "</t:空間属性><t:主題属性><t:筆 id=\"1\"/></t:主題属性></t:地図>"},
      {"the themes first", "<地図 xmlns=\"http://www.moj.go.jp/MINJI/tizuxml\"><主題属性>" + parcels +
                               "</主題属性><空間属性>" + points + "</空間属性></地図>"},
  };
  for (const auto& c : cases) {
    const std::vector<std::string> whole = WholeRuns(c.xml);
    // 16 bytes is less than the start tag of a single point, so elements must be able to outgrow a
    // piece; 1 << 20 is more than any of these documents.
    for (const size_t piece_bytes : {16, 100, 1000, 1 << 20}) {
      const PieceRead pieces = InPieces(c.xml, piece_bytes);
      EXPECT_TRUE(pieces.read) << c.name << ", pieces of " << piece_bytes;
      EXPECT_EQ(pieces.shown, whole) << c.name << ", pieces of " << piece_bytes;
      // `shown` has just been compared with the whole parse, so this ties the second pass to it
      // too.
      EXPECT_EQ(pieces.again, pieces.shown) << c.name << ", pieces of " << piece_bytes;
    }
  }
}

// What a piece cannot hold as the whole document would, and documents the
// whole parse refuses, are left to the whole parse.
TEST(XmlPiecesTest, WhatPiecesCannotHoldIsLeftToTheWholeParse) {
  const std::string points = Points(10), parcels = Parcels(10);
  // Puts the trouble in the middle of a run, between two sets of ten good points, so that a small
  // piece meets it only after good elements.
  const auto with_point = [&](const std::string& extra) { return Map(points + extra + points, parcels); };
  // The sizes are chosen to pass the limits in the names. 9 << 20 digits make an element of over 9
  // MB, against 8 MB. 2 << 20 line ends stand on both sides of the runs, so the head is about 2 MB
  // of about 4 MB: half the text, and over 1 MB. The cut at 600 bytes falls among the points of
  // the first run.
  const struct {
    const char* name;
    std::string xml;
  } cases[] = {
      {"a declaration in a run", with_point("<?xml version=\"1.0\"?>")},
      {"a DOCTYPE in a run", with_point("<!DOCTYPE a>")},
      {"a namespace declared below the root", with_point("<zmn:GM_Point xmlns:zmn=\"urn:x\"/>")},
      {"an attribute twice", with_point("<zmn:GM_Point id=\"1\" id=\"2\"/>")},
      {"an element not closed", with_point("<zmn:GM_Point id=\"1\">")},
      {"an end tag of another", with_point("</zmn:GM_Curve>")},
      {"a run's start tag in a comment before it", Map(points, parcels, "<!-- <空間属性> -->\n")},
      {"two elements of a run's name", Map(points, parcels) + "<空間属性></空間属性>"},
      {"a document cut short", Map(points, parcels).substr(0, 600)},
      {"an error after the runs", Map(points, parcels, "<a b=>")},
      {"text that is not UTF-8", with_point("\xFF")},
      {"no run at all", "<地図 xmlns=\"http://www.moj.go.jp/MINJI/tizuxml\"><地図名>x</地図名></地図>"},
      {"an element of more than 8 MB", Map(points, "<筆><地番>" + std::string(9 << 20, '1') + "</地番></筆>")},
      {"a head of more than a quarter of the text and 1 MB", Map(points, parcels, std::string(2 << 20, '\n'))},
  };
  for (const auto& c : cases) {
    // The refusal must not depend on where the pieces happen to end, so each document is tried
    // with tiny, middling and very large ones.
    for (const size_t piece_bytes : {16, 1000, 1 << 20}) {
      EXPECT_FALSE(InPieces(c.xml, piece_bytes).read) << c.name << ", pieces of " << piece_bytes;
    }
  }
  // A run's element with attributes is not cut out: the other is.
  const std::string attributes = "<地図 xmlns=\"http://www.moj.go.jp/MINJI/tizuxml\"><空間属性 a=\"1\">" + points +
                                 "</空間属性><主題属性>" + parcels + "</主題属性></地図>";
  XmlPieces pieces(attributes, "t.xml", kRuns, 100);
  // One usable run is enough for Parse to succeed, unlike the case above without any run.
  EXPECT_TRUE(pieces.Parse([](size_t, const XmlPart&, const NsScope&, pugi::xml_node) {}));
  EXPECT_FALSE(pieces.RunElement(0));
  EXPECT_TRUE(pieces.RunElement(1));
}

// A text a piece's node holds outlives the piece: the same bytes in the
// document, or a copy when the parser changed them.
TEST(XmlPiecesTest, KeptTextsOutliveTheirPiece) {
  const std::string xml = Map("<zmn:GM_Point id=\"P&amp;1\"/><zmn:GM_Point id=\"P2\"/>" + Points(20), "");
  XmlPieces pieces(xml, "t.xml", kRuns, 64);
  std::vector<std::string_view> kept;
  ASSERT_TRUE(pieces.Parse([&](size_t, const XmlPart& part, const NsScope&, pugi::xml_node n) {
    // Nodes without an id, such as text between the elements, are passed over, so the count below
    // is of points alone.
    if (n.attribute("id")) kept.push_back(part.Keep(n.attribute("id").value()));
  }));
  // The two points written out here and P0 to P19 from Points(20), which puts P19 at index 21.
  ASSERT_EQ(kept.size(), 22u);
  // The document has the seven bytes P&amp;1 where the value has three, so this text can't be a
  // view of the document's bytes.
  EXPECT_EQ(kept[0], "P&1");
  EXPECT_EQ(kept[1], "P2");
  // Equal addresses prove that nothing was copied, so `xml` must live as long as `kept`. The
  // search finds the second point, which stands before the P2 made by Points.
  EXPECT_EQ(kept[1].data(), xml.data() + xml.find("P2\""));
  EXPECT_EQ(kept[21], "P19");
}

}  // namespace
}  // namespace sima2mif
