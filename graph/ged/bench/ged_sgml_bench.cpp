// Speed of the tagged text form: a graph of 2,000 steps (about 150 KB of
// text) from text to packet and back, against Expat parsing the same tree
// written as XML, in the same run (alone, and building the same packet).
#include <benchmark/benchmark.h>
#include <expat.h>

#include <cstdlib>
#include <string>

#include "veq/ged.h"
#include "veq/sdp.h"

namespace {

constexpr int kSteps = 2000;

// The graph: a main constructor (1024) of steps of the nine kinds, each a
// constructor holding its data (Nid 0, not expanded): a comment, for
// subroutine steps the call text, and a little byte code.
struct Graph {
  SDP_ADM *h = sdp_open(nullptr, 1 << 20);
  std::string text, xml;
  Graph() {
    sdp_naplev(h, 1, 1, 4, 1024);
    for (int i = 0; i < kSteps; ++i) {
      const int kind = 1 + i % 9;
      sdp_naplev(h, 1, 2, 4, kind);
      sdp_naplev(h, 0, 2, 4, 0);
      const std::string comment = "Step " + std::to_string(i) + " books";
      sdp_append(h, 1, 0, 2, 7, 103, uint32_t(comment.size() + 1), comment.c_str());
      if (kind == 5) sdp_append(h, 1, 0, 2, 7, 102, 9, "SUBBOOK1");
      const uint8_t code[] = {4, 0, 0x12, 0x34, 0x20, 0x7F};
      sdp_append(h, 1, 0, 2, 2, 100, sizeof code, code);
      sdp_eaplev(h);
      sdp_eaplev(h);
    }
    sdp_eaplev(h);
    gedSgml s(sdp_buffer(h));
    text.assign(s.Text(), size_t(s.Length()));
    // The same tree as XML: an element per item, its Nid and letters as
    // attributes, primitive values as character data.
    xml = "<i n=\"1024\" c=\"A\">";
    for (int i = 0; i < kSteps; ++i) {
      const int kind = 1 + i % 9;
      xml += "<i n=\"" + std::to_string(kind) + "\"><i n=\"0\" x=\"+\">";
      xml += "<v n=\"103\">Step " + std::to_string(i) + " books</v>";
      if (kind == 5) xml += "<v n=\"102\">SUBBOOK1</v>";
      xml += "<v n=\"100\" t=\"b\">04001234207f</v></i></i>";  // byte code as hex
    }
    xml += "</i>";
  }
  ~Graph() { sdp_close(h); }
};

const Graph &graph() {
  static const Graph g;
  return g;
}

void TextToPacket(benchmark::State &state) {
  const Graph &g = graph();
  for (auto _ : state) {
    gedSgml s(g.text.c_str());
    benchmark::DoNotOptimize(sdp_bufused(s.Packet()));
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(g.text.size()));
  state.counters["text_bytes"] = double(g.text.size());
}
BENCHMARK(TextToPacket)->Unit(benchmark::kMillisecond);

void PacketToText(benchmark::State &state) {
  const Graph &g = graph();
  for (auto _ : state) {
    gedSgml s(sdp_buffer(g.h));
    benchmark::DoNotOptimize(s.Length());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(g.text.size()));
}
BENCHMARK(PacketToText)->Unit(benchmark::kMillisecond);

// Expat's side: parse only, and parse building the same packet.
struct Build {
  SDP_ADM *h = nullptr;
  std::string value;
  int nid = 0;
  bool inValue = false;
};

int attrNid(const XML_Char **attrs) {
  for (int i = 0; attrs[i]; i += 2)
    if (attrs[i][0] == 'n') return std::atoi(attrs[i + 1]);
  return 0;
}

void XMLCALL startBuild(void *u, const XML_Char *name, const XML_Char **attrs) {
  auto *b = static_cast<Build *>(u);
  if (name[0] == 'i') {
    sdp_naplev(b->h, 1, 2, 4, attrNid(attrs));
  } else {
    b->nid = attrNid(attrs);
    b->value.clear();
    b->inValue = true;
  }
}
void XMLCALL endBuild(void *u, const XML_Char *name) {
  auto *b = static_cast<Build *>(u);
  if (name[0] == 'i') {
    sdp_eaplev(b->h);
  } else {
    b->value += '\0';
    sdp_append(b->h, 1, 0, 2, 7, b->nid, uint32_t(b->value.size()), b->value.data());
    b->inValue = false;
  }
}
void XMLCALL textBuild(void *u, const XML_Char *s, int len) {
  auto *b = static_cast<Build *>(u);
  if (b->inValue) b->value.append(s, size_t(len));
}

void ExpatParse(benchmark::State &state) {
  const Graph &g = graph();
  for (auto _ : state) {
    XML_Parser p = XML_ParserCreate(nullptr);
    long elements = 0;
    XML_SetUserData(p, &elements);
    XML_SetStartElementHandler(p, [](void *u, const XML_Char *, const XML_Char **) { ++*static_cast<long *>(u); });
    if (XML_Parse(p, g.xml.data(), int(g.xml.size()), 1) != XML_STATUS_OK) state.SkipWithError("xml");
    benchmark::DoNotOptimize(elements);
    XML_ParserFree(p);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(g.xml.size()));
  state.counters["xml_bytes"] = double(g.xml.size());
}
BENCHMARK(ExpatParse)->Unit(benchmark::kMillisecond);

void ExpatToPacket(benchmark::State &state) {
  const Graph &g = graph();
  for (auto _ : state) {
    Build b;
    b.h = sdp_open(nullptr, 16384);
    XML_Parser p = XML_ParserCreate(nullptr);
    XML_SetUserData(p, &b);
    XML_SetElementHandler(p, startBuild, endBuild);
    XML_SetCharacterDataHandler(p, textBuild);
    if (XML_Parse(p, g.xml.data(), int(g.xml.size()), 1) != XML_STATUS_OK) state.SkipWithError("xml");
    benchmark::DoNotOptimize(sdp_bufused(b.h));
    XML_ParserFree(p);
    sdp_close(b.h);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(g.xml.size()));
}
BENCHMARK(ExpatToPacket)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
