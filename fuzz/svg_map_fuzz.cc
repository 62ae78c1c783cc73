// Arbitrary bytes as a SIMA file, read from memory and drawn as both maps,
// with a finding at every control point and around every parcel carrying
// the names' bytes as messages. The SVG map must be well-formed XML and
// hold one element per parcel and per point; the HTML page must be valid
// UTF-8, end no script element early, and hold its data as JSON that
// counts every parcel and point.
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/cp932.h"
#include "core/errors.h"
#include "core/ui_port.h"
#include "fuzz/fuzz_util.h"
#include "map/html_map.h"
#include "map/svg_map.h"
#include "sima/sima_reader.h"

using namespace sima2mif;

namespace {

// Checks WriteSvgMap against the stores, with libxml2 as an independent reader. The bytes are
// parsed into the stores, whose points and parcels supply the findings; stores and findings go
// into one map, and the SVG is parsed back. Children then searches that tree depth first for the
// element with a given id and counts its child elements, which must equal the stores' own counts.
// It gives 0 both for an empty group and for an id it does not find.
size_t Children(xmlNode* n, const char* id) {
  for (; n; n = n->next) {
    if (n->type != XML_ELEMENT_NODE) continue;
    // xmlGetProp hands back a copy that must be freed, or null for an element without an id, so
    // null is tested before the string is built.
    xmlChar* v = xmlGetProp(n, reinterpret_cast<const xmlChar*>("id"));
    bool hit = v && std::string(reinterpret_cast<const char*>(v)) == id;
    xmlFree(v);
    if (hit) {
      size_t count = 0;
      for (xmlNode* c = n->children; c; c = c->next) count += c->type == XML_ELEMENT_NODE;
      return count;
    }
    if (size_t found = Children(n->children, id)) return found;
  }
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  NullUi ui;
  SurveyStores stores;
  try {
    ReadSimaText(text, "fuzz.sim", stores, ui);
  } catch (const ConvError&) {
    return 0;
  }
  std::vector<Finding> findings;
  const auto& ztens = stores.zten.Records();
  for (int32_t i = 1; i <= ztens.Count(); ++i) {
    Finding f;
    f.place = FindingPlace::kPoint;
    f.x = ztens.At(i).X;
    f.y = ztens.At(i).Y;
    f.message = Cp932ToUtf8Lossy(stores.zten.ZTenNameView(ztens.At(i)));
    f.subject = std::string(stores.zten.ZTenNameView(ztens.At(i)));
    findings.push_back(f);
  }
  for (int32_t i = 1; i <= stores.fude.FudeCount() + 1; ++i) {  // one index too many
    Finding f;
    f.place = FindingPlace::kParcel;
    f.fude_index = i;
    f.message = "筆";
    findings.push_back(f);
  }
  MapSource source;
  source.stores = &stores;
  source.findings = &findings;
  source.input_files = {std::string(text.substr(0, 40))};
  MapOptions options;
  options.max_point_names = 200;
  std::string svg;
  MapReport report = WriteSvgMap(source, options, &svg);

  xmlDoc* doc = xmlReadMemory(svg.data(), static_cast<int>(svg.size()), "map.svg", nullptr,
                              XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  Require(doc != nullptr, "the map is not well-formed XML");
  xmlNode* root = xmlDocGetRootElement(doc);
  Require(Children(root, "parcels") == static_cast<size_t>(stores.fude.FudeCount()),
          "not one path per parcel");
  if (report.point_symbols) {
    Require(Children(root, "boundary-points") == static_cast<size_t>(stores.ften.FTenCount()),
            "not one circle per boundary point");
    Require(Children(root, "control-points") == static_cast<size_t>(stores.zten.ZTenCount()),
            "not one triangle per control point");
  }
  Require(Children(root, "findings") ==
              static_cast<size_t>(stores.zten.ZTenCount() + stores.fude.FudeCount()),
          "not one mark per finding with a place");
  xmlFreeDoc(doc);

  std::string page;
  WriteHtmlMap(source, &page);
  Require(IsValidUtf8(page), "the page is not UTF-8");
  size_t ends = 0;
  for (size_t at = page.find("</script"); at != std::string::npos; at = page.find("</script", at + 1)) {
    ++ends;
  }
  Require(ends == 2, "a script element ends early");
  const std::string open = "id=\"sima2mif-data\">";
  const size_t from = page.find(open) + open.size();
  const nlohmann::json json =
      nlohmann::json::parse(page.substr(from, page.find("</script>", from) - from), nullptr, false);
  Require(json.is_object(), "the page's data is not JSON");
  Require(json["fude"]["n"] == stores.fude.FudeCount() && json["ften"]["n"] == stores.ften.FTenCount() &&
              json["zten"]["n"] == stores.zten.ZTenCount() &&
              json["fude"]["name"].is_object() && json["fude"]["name"]["bytes"].is_number() &&
              json["findings"].size() == findings.size(),
          "the page's data does not count what the stores hold");
  // Written piece by piece and in place, the page is the same.
  class Pieces : public PageOutput {
   public:
    void Append(std::string_view bytes) override { text.append(bytes); }
    char* Room(size_t n) override {
      room.assign(n, '\0');
      return room.data();
    }
    void Wrote(char* end) override { text.append(room.data(), static_cast<size_t>(end - room.data())); }
    std::string text;
    std::string room;
  } pieces;
  WriteHtmlMap(source, &pieces);
  Require(pieces.text == page, "the page written in pieces differs");
  return 0;
}
