// rulerdemo: builds ruler lines as the ruler section editor does and shows
// them with the scale. Without arguments it shows the start ruler; with a
// margin text and a tab text ("ma" and "tp", positions counted from 1) it
// loads them and shows the line, the current ruler and the texts written
// back; --check LINE checks a line typed as the editor shows it; --width N
// shows the default ruler of a section N columns wide.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "veq/bind.h"
#include "veq/bind_tlv.h"
#include "veq/hoi_pb.h"
#include "veq/rle.h"
#include "veq/tlv.h"
#include "veq/usage.h"

namespace {

const char *const kUsage[] = {
    "usage: rulerdemo [MARGINS TABS | --check LINE | --width N]",
    "    shows a ruler line as the ruler section editor builds it: the start",
    "    ruler; the ruler of the margin and tab texts (\"1 77\", \"5 15 25\");",
    "    --check: whether LINE ('(' ')' margins, '*' tabs) is a valid ruler;",
    "    --width: the default ruler of a section N columns wide",
    nullptr,
};

std::string scaleOf(size_t n) {
  std::string s;
  for (size_t p = 0; p < n; ++p) s += rle_scale(static_cast<int>(p));
  return s;
}

void showRuler() {
  const veq::tse::Ruler *cur = nullptr;
  rle_rlinfo(&cur, nullptr);
  const auto &c = cur->columns[0];
  std::printf("ruler %s: left margin %d, width %d, tabs", cur->rul_name, c.left_col + 1, c.col_width);
  for (int i = 0; i < c.ntabs && i < 30; ++i) std::printf(" %d", c.left_col + c.tabs[i] + 1);
  std::printf("\n");
}

// The section's line up to its width, and its texts written back.
int show(SSM_SD *sd) {
  const auto *rec = static_cast<const Rle_Sect *>(sd->editor_data);
  std::string line = rec->saved_line;
  if (sd->cols > 0 && sd->cols < line.size()) line.resize(sd->cols);
  std::printf("%s\n%s\n", scaleOf(line.size()).c_str(), line.c_str());
  showRuler();
  TLV_ADM *out = tlv_open(nullptr, 1024, 0, nullptr, 0, nullptr);
  if (out != nullptr && rle_pded(sd, out) == 0) {
    char ma[300] = {}, tp[300] = {};
    tlv_ritem(out, TLV_TEXT, "ma", sizeof ma - 1, ma);
    tlv_ritem(out, TLV_TEXT, "tp", sizeof tp - 1, tp);
    std::printf("ma \"%s\" tp \"%s\"\n", ma, tp);
  }
  if (out != nullptr) tlv_close(out);
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  if (veq_usage(argc, argv, kUsage, "rulerdemo")) return 0;
  comOpenDll();
  rle_init();
  KOZ_PB *pb = nullptr;
  hoi_pball(&pb, 0);
  SSM_SD sd{};
  sd.type = SSM_RULER;
  int rc = 0;
  if (argc == 1) {
    rc = rle_newsec(pb, nullptr, &sd, "");
    if (rc == 0) show(&sd);
  } else if (argc == 3 && std::strcmp(argv[1], "--check") == 0) {
    std::string line = argv[2];
    Rle_Sect rec{};
    rec.len = static_cast<uint16_t>(std::min<size_t>(line.size(), 0xFFFF));
    if (rle_valid(line.data(), &rec, nullptr) == 1) {
      std::printf("valid\n");
      showRuler();
    } else {
      std::printf("not a valid ruler\n");
      rc = 90;
    }
  } else if (argc == 3 && std::strcmp(argv[1], "--width") == 0) {
    hoi_pbput16(pb, HOI_SEC_WIDTH, static_cast<uint16_t>(std::atoi(argv[2])));
    hoi_pbput32(pb, HOI_SUB_FUN, 8);
    rc = rle_send(pb, nullptr, &sd, nullptr);
    if (rc == 0) show(&sd);
  } else if (argc == 3 && argv[1][0] != '-') {
    TLV_ADM *in = tlv_open(nullptr, 1024, 0, nullptr, 0, nullptr);
    tlv_witem(in, TLV_TEXT, "ma", static_cast<int32_t>(std::strlen(argv[1]) + 1), argv[1]);
    tlv_witem(in, TLV_TEXT, "tp", static_cast<int32_t>(std::strlen(argv[2]) + 1), argv[2]);
    rc = rle_uded(&sd, in);
    tlv_close(in);
    if (rc == 0) show(&sd);
  } else {
    return veq_usageFail(kUsage, 2);
  }
  if (rc != 0) std::fprintf(stderr, "rulerdemo: refused with %d\n", rc);
  rle_delete(&sd);
  hoi_pbfree(&pb);
  rle_kill();
  return rc == 0 ? 0 : 1;
}
