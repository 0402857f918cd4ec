// ssmdemo: a dialogue of the section manager in its list window. The page
// holds a top section, three body sections of numbered rows drawn by a demo
// editor in the plain-row row, separator bars between them, and a bottom
// section. Everything is opened through hoi_func as the runtime host does.
// On x11 a key grows the first body section by one row (the sections below
// move down); Esc or F3 ends. --png FILE writes the headless picture.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "veq_shortdir.h"

#include "veq/bind.h"
#include "veq/bind_fih.h"
#include "veq/bind_rtb.h"
#include "veq/bind_tbid.h"
#include "veq/bind_tlv.h"
#include "veq/dse.h"
#include "veq/hoi_dd.h"
#include "veq/hoi_ddrtb.h"
#include "veq/hoi_func.h"
#include "veq/hoi_pb.h"
#include "veq/pm.h"
#include "veq/ssm.h"
#include "veq/ssm_print.h"
#include "veq/usage.h"
#include "veq/ssm_rec.h"
#include "veq/vth.h"
#include "veq/tlv_levl.h"
#include "veq/vth_evme.h"
#include "veq/vth_key.h"
#include "veq/vth_pm.h"

namespace {

constexpr int kWidth = 56;

// What each section shows, by sequence number.
const char *titleOf(int seq) {
  switch (seq) {
    case 1: return "Account 4711-0815   Current account   Statement 12/2026";
    case 2: return "Deposit";
    case 4: return "Standing order";
    case 6: return "Card payment";
    case 7: return "Esc end   any other key: one more deposit row";
    default: return "";
  }
}


// Paints rows: the top and bottom sections their title, body sections a
// numbered row each.
int displ(SSM_SD *sd, int first, int count) {
  for (int r = first; r < first + count && r < sd->rows; ++r) {
    std::string text;
    if (sd->place == SSM_BODY) {
      char amount[32];
      std::snprintf(amount, sizeof amount, "%10d.%02d EUR", 100 * (r + 1) + sd->seq_no, r * 25 % 100);
      std::string title = titleOf(sd->seq_no);
      title.resize(16, ' ');
      char number[16];
      std::snprintf(number, sizeof number, "%3d  ", r + 1);
      text = number + title + " " + amount;
    } else if (r == 0) {
      text = titleOf(sd->seq_no);
    }
    if (!text.empty()) ssm_geds(sd, r, 0, text.c_str(), 0);
  }
  return 0;
}

const SSM_EOPS kDemo = [] {
  SSM_EOPS ops = ssm_zeroedit;
  ops.displ = displ;
  return ops;
}();
const SSM_EROW kDemoRow{&kDemo, 1, 1, 100, kWidth};

KOZ_PB *g_pb = nullptr;

int attach(int type, int rows, int place, uint32_t more = 0) {
  hoi_pbput16(g_pb, HOI_FORM_NO, 1);
  hoi_pbput16(g_pb, HOI_SEC_LEN, static_cast<uint16_t>(rows));
  hoi_pbput16(g_pb, HOI_SEC_WIDTH, kWidth);
  hoi_pbput16(g_pb, HOI_SEC_MLEN, 20);
  g_pb->bytes[HOI_SEC_PLACE] = static_cast<uint8_t>(place);
  g_pb->bytes[HOI_SEC_EXP] = 0;
  return hoi_func(0x4007, static_cast<uint32_t>(1 | type << 8) | more, &g_pb);
}

// ---- --data: a data section typed into -------------------------------------

// Puts the keys of a --keys text into the key buffer: characters as typed,
// <Tab> next field, <BackTab> previous field, <Up>, <Down>, <Enter> pass the
// rest, <Esc> hand the key to the caller. 0, or 2 for an unknown name.
int typeKeys(const std::string &keys) {
  static const struct {
    const char *name;
    int type, value;
  } kNames[] = {{"<Tab>", 8, 3},  {"<BackTab>", 8, 4}, {"<Up>", 8, 1},
                {"<Down>", 8, 2}, {"<Enter>", 8, 5},   {"<Esc>", 8, 0x89},
                {"<NewLine>", 8, 17}, {"<DelRow>", 8, 21}, {"<InsRow>", 8, 22},
                {"<CopyRow>", 8, 23}, {"<PasteRow>", 8, 24}, {"<First>", 8, 12},
                {"<Last>", 8, 13}, {"<All>", 8, 23}, {"<Back>", 3, 5}};
  std::string text;
  for (size_t i = 0; i < keys.size();) {
    if (keys[i] == '<') {
      const size_t end = keys.find('>', i);
      const std::string name = keys.substr(i, end == std::string::npos ? std::string::npos : end - i + 1);
      bool found = false;
      for (const auto &k : kNames) {
        if (name != k.name) continue;
        vth_keybuf(text.empty() ? nullptr : text.c_str(), k.type, k.value);
        text.clear();
        found = true;
      }
      if (!found) {
        std::fprintf(stderr, "ssmdemo: unknown key %s\n", name.c_str());
        return 2;
      }
      i += name.size();
      continue;
    }
    text.push_back(keys[i++]);
  }
  if (!text.empty()) vth_keybuf(text.c_str(), 0, 0);
  return 0;
}

// The named text and number items of a buffer, "name=value" each.
std::string items(TLV_ADM *h) {
  std::string out;
  if (h == nullptr) return out;
  for (const TLV_ITEMREF *r = tlv_sstart(h); r != nullptr; r = tlv_snext(h)) {
    const int dt = r->item[0] & 7;
    if ((r->item[0] & 0x08) == 0 || (dt != TLV_DT_TEXT && dt != TLV_DT_NUMTEXT)) continue;
    out += std::string(out.empty() ? "" : " ") + reinterpret_cast<const char *>(r->item + 4) + "=" +
           reinterpret_cast<const char *>(r->value);
  }
  return out;
}

// The demo page into a print file: a print header above the filled form and
// a separator bar below it, printed through the section manager's print job
// (mode 2, the file named by item 0xC704 of the request).
int printPage(HOI_DD *dd, const char *file, int form) {
  static const char kHeader[] = "VEQ branch 0815          Payment order          Teller 07";
  hoi_pbput16(g_pb, HOI_FORM_NO, 1);
  hoi_pbput16(g_pb, HOI_SEC_LEN, 1);
  hoi_pbput16(g_pb, HOI_SEC_WIDTH, 60);
  hoi_pbput16(g_pb, HOI_SEC_MLEN, 0);
  g_pb->bytes[HOI_SEC_PLACE] = SSM_TOP2;
  g_pb->bytes[HOI_SEC_EXP] = 0;
  std::memset(g_pb->bytes + HOI_SEC, 0, HOI_SEC_SIZE);
  if (hoi_func(0x4007, 1 | SSM_PLAIN << 8, &g_pb) != 0) return 1;
  TLV_ADM *data = hoi_fpbd(g_pb)->level;
  tlv_wall(data, 0, nullptr);
  tlv_wnid(data, 0xC715, sizeof kHeader, kHeader);
  if (hoi_func(5, 1, &g_pb) != 0) return 1;
  g_pb->bytes[HOI_SEC_PLACE] = SSM_BODY;
  if (hoi_func(0x4007, 1 | SSM_BAR << 8, &g_pb) != 0) return 1;
  // The form in hand again, as the dialogue would have it when it prints.
  hoi_pbput16(g_pb, HOI_SEC_SEQ_NO, static_cast<uint16_t>(form));
  if (hoi_func(0x4007, 0x800, &g_pb) != 0) return 1;
  TLV_ADM *req = tlv_open(nullptr, 512, 0, nullptr, 0, nullptr);
  if (req == nullptr) return 1;
  tlv_wnid(req, 0xC704, static_cast<int32_t>(std::strlen(file) + 1), file);
  TLV_ADM *saved = dd->level;
  dd->level = req;
  int rc = 0;
  for (const uint32_t sub : {0x20u | 2u, 0x1000u, 0x10u}) {
    hoi_pbput32(dd->pb, HOI_RC, 16);
    hoi_pbput32(dd->pb, HOI_SUB_FUN, sub);
    hoi_pbput16(dd->pb, HOI_FORM_NO, 1);
    if ((rc = ssm_print(dd)) != 0) break;
  }
  dd->level = saved;
  tlv_close(req);
  if (rc != 0) {
    std::fprintf(stderr, "ssmdemo: the page cannot be printed into %s (%d)\n", file, rc);
    return 1;
  }
  std::printf("printed %s\n", file);
  return 0;
}

// Attaches the data section NAME of DIR in a dialogue, types the keys,
// receives and prints the result.
int dataDemo(const char *dir, const char *name, const char *keys, const char *png, const char *print) {
  int32_t *fihStatus = nullptr;
  fih_Open(&fihStatus);
  hoi_cddr()->background = 1;  // a read past the keys given ends the input
  VTH_LS *prim = vth_opls("ssmdemo", 24, 64, 0, 0, VTH_KIND_PRIMARY, nullptr, 0, 0, 0);
  if (prim == nullptr || vth_opwi(prim, 0, 0, 0, 0, 0, 24, 64) == nullptr) return 1;
  hoi_pbput16(g_pb, HOI_SEC_LEN, 0);
  if (hoi_func(2, 0, &g_pb) != 0) return 1;
  HOI_DD *dd = hoi_cddr()->cur;
  std::free(dd->dirPath);
  dd->dirPath = strdup(dir);
  hoi_pbput16(g_pb, HOI_FORM_NO, static_cast<uint16_t>(-1));
  hoi_pbput16(g_pb, HOI_SEC_LEN, 0);
  hoi_pbput16(g_pb, HOI_SEC_WIDTH, 0);
  hoi_pbput16(g_pb, HOI_SEC_MLEN, 0);
  g_pb->bytes[HOI_SEC_PLACE] = SSM_BODY;
  g_pb->bytes[HOI_SEC_EXP] = 0;
  std::memset(g_pb->bytes + HOI_SEC, 0, HOI_SEC_SIZE);
  std::memcpy(g_pb->bytes + HOI_SEC, name, std::min<size_t>(std::strlen(name), HOI_SEC_SIZE - 1));
  if (const int rc = hoi_func(0x4007, 1 | 0x8000, &g_pb); rc != 0) {
    std::fprintf(stderr, "ssmdemo: %s cannot be attached from %s (%d)\n", name, dir, rc);
    return 1;
  }
  if (typeKeys(keys) != 0) return 2;
  hoi_pbput32(g_pb, HOI_RC, 0);
  const int rc = hoi_func(4, 0x4000, &g_pb);
  std::printf("rc %d\n", rc);
  std::printf("key %d/%d\n", g_pb->bytes[HOI_KEY_TYPE], g_pb->bytes[HOI_KEY_VAL]);
  TLV_ADM *level = hoi_bopen(&g_pb);
  TLV_ADM *list = level != nullptr ? tlv_lor(level, 0xD401, nullptr, nullptr) : nullptr;
  std::printf("handed out: %s\n", items(list).c_str());
  if (list != nullptr) tlv_close(list);
  std::printf("dial: %s\n", items(ssm_dial()).c_str());
  std::printf("values: %s\n", dse_cur != nullptr ? items(dse_cur->values).c_str() : "");
  SSM_SD *sd = nullptr;
  if (ssm_cfps(dd, nullptr, nullptr, &sd) == 0 && sd != nullptr) ssm_edispl(sd);  // the form as filled
  pm_updateWindow(prim->frame);
  if (png != nullptr) {
    if (pm_headlessWritePng(prim->frame, png) == 0) {
      std::fprintf(stderr, "ssmdemo: cannot write %s\n", png);
      return 1;
    }
    std::printf("picture %s\n", png);
  }
  if (print != nullptr && printPage(dd, print, sd != nullptr ? sd->seq_no : 1) != 0) return 1;
  fih_Close();
  return 0;
}

// A plain-row section with the sample rows below, the keys typed into it,
// all its rows received and printed.
int rowsDemo(const char *keys, const char *png) {
  hoi_cddr()->background = 1;  // a read past the keys given ends the input
  VTH_LS *prim = vth_opls("ssmdemo", 24, 64, 0, 0, VTH_KIND_PRIMARY, nullptr, 0, 0, 0);
  if (prim == nullptr || vth_opwi(prim, 0, 0, 0, 0, 0, 24, 64) == nullptr) return 1;
  hoi_pbput16(g_pb, HOI_SEC_LEN, 0);
  if (hoi_func(2, 0, &g_pb) != 0) return 1;
  hoi_pbput16(g_pb, HOI_FORM_NO, static_cast<uint16_t>(-1));
  hoi_pbput16(g_pb, HOI_SEC_LEN, 4);
  hoi_pbput16(g_pb, HOI_SEC_WIDTH, 40);
  hoi_pbput16(g_pb, HOI_SEC_MLEN, 0);
  g_pb->bytes[HOI_SEC_PLACE] = SSM_BODY;
  g_pb->bytes[HOI_SEC_EXP] = 0;
  std::memset(g_pb->bytes + HOI_SEC, 0, HOI_SEC_SIZE);
  if (const int rc = hoi_func(0x4007, 1 | SSM_PLAIN << 8 | 0x8000, &g_pb); rc != 0) {
    std::fprintf(stderr, "ssmdemo: the plain-row section cannot be attached (%d)\n", rc);
    return 1;
  }
  static const char kSample[] = "Customer called about the transfer.\nPromised a reply by Friday.\tJD";
  TLV_ADM *data = hoi_fpbd(g_pb)->level;
  tlv_wall(data, 0, nullptr);
  tlv_wnid(data, 0xC715, sizeof kSample, kSample);
  if (const int rc = hoi_func(5, 1, &g_pb); rc != 0) {
    std::fprintf(stderr, "ssmdemo: the sample rows cannot be sent (%d)\n", rc);
    return 1;
  }
  if (typeKeys(keys) != 0) return 2;
  hoi_pbput32(g_pb, HOI_RC, 0);
  hoi_pbput16(g_pb, HOI_CUR_ROW, 1);
  hoi_pbput16(g_pb, HOI_CUR_COL, 1);
  const int rc = hoi_func(4, 0x4, &g_pb);
  std::printf("rc %d\n", rc);
  std::printf("key %d/%d\n", g_pb->bytes[HOI_KEY_TYPE], g_pb->bytes[HOI_KEY_VAL]);
  std::printf("cursor row %d column %d\n", hoi_pbu16(g_pb, HOI_CUR_ROW), hoi_pbu16(g_pb, HOI_CUR_COL));
  const uint8_t *text = tlv_snval(hoi_fpbd(g_pb)->level, 0xC715);
  std::string rows = text != nullptr ? reinterpret_cast<const char *>(text) : "";
  int n = 0;
  for (size_t at = 0; at < rows.size();) {
    const size_t nl = rows.find('\n', at);
    const size_t end = nl == std::string::npos ? rows.size() : nl;
    std::printf("row %d: \"%s\"\n", n++, rows.substr(at, end - at).c_str());
    at = end + 1;
  }
  pm_updateWindow(prim->frame);
  if (png != nullptr) {
    if (pm_headlessWritePng(prim->frame, png) == 0) {
      std::fprintf(stderr, "ssmdemo: cannot write %s\n", png);
      return 1;
    }
    std::printf("picture %s\n", png);
  }
  return 0;
}

// The list object NAME of DIR in a list section: the keys typed, the
// choice received and printed (the entries handed back in 0xD410, cf_id,
// cur_row, the ending key). sub_fun 0x4 allows a free text.
int listDemo(const char *dir, const char *name, const char *keys, const char *png) {
  int32_t *fihStatus = nullptr;
  fih_Open(&fihStatus);
  hoi_cddr()->background = 1;  // a read past the keys given ends the input
  VTH_LS *prim = vth_opls("ssmdemo", 24, 64, 0, 0, VTH_KIND_PRIMARY, nullptr, 0, 0, 0);
  if (prim == nullptr || vth_opwi(prim, 0, 0, 0, 0, 0, 24, 64) == nullptr) return 1;
  hoi_pbput16(g_pb, HOI_SEC_LEN, 0);
  if (hoi_func(2, 0, &g_pb) != 0) return 1;
  HOI_DD *dd = hoi_cddr()->cur;
  std::free(dd->dirPath);
  dd->dirPath = strdup(dir);
  hoi_pbput16(g_pb, HOI_FORM_NO, static_cast<uint16_t>(-1));
  hoi_pbput16(g_pb, HOI_SEC_LEN, 0);
  hoi_pbput16(g_pb, HOI_SEC_WIDTH, 0);
  hoi_pbput16(g_pb, HOI_SEC_MLEN, 0);
  g_pb->bytes[HOI_SEC_PLACE] = SSM_BODY;
  g_pb->bytes[HOI_SEC_EXP] = 0;
  std::memset(g_pb->bytes + HOI_SEC, 0, HOI_SEC_SIZE);
  std::memcpy(g_pb->bytes + HOI_SEC, name, std::min<size_t>(std::strlen(name), HOI_SEC_SIZE - 1));
  if (const int rc = hoi_func(0x4007, 1 | SSM_LIST << 8 | 0x8000, &g_pb); rc != 0) {
    std::fprintf(stderr, "ssmdemo: the list %s cannot be attached from %s (%d)\n", name, dir, rc);
    return 1;
  }
  if (typeKeys(keys) != 0) return 2;
  hoi_pbput32(g_pb, HOI_RC, 0);
  const int rc = hoi_func(4, 0x4, &g_pb);
  std::printf("rc %d\n", rc);
  std::printf("key %d/%d\n", g_pb->bytes[HOI_KEY_TYPE], g_pb->bytes[HOI_KEY_VAL]);
  std::printf("cf_id \"%s\"\n", reinterpret_cast<const char *>(g_pb->bytes + HOI_CF_ID));
  std::printf("cur_row %d\n", hoi_pbu16(g_pb, HOI_CUR_ROW));
  TLV_ADM *level = hoi_fpbd(g_pb)->level;
  TLV_ADM *chosen = level != nullptr ? tlv_lor(level, 0xD410, nullptr, nullptr) : nullptr;
  int n = 0;
  for (const TLV_ITEMREF *r = chosen != nullptr ? tlv_sstart(chosen) : nullptr; r != nullptr; r = tlv_snext(chosen)) {
    TLV_ADM *e = tlv_iopen(nullptr, r->item, nullptr, 0, nullptr);
    std::printf("entry %d: %s\n", n++, items(e).c_str());
    if (e != nullptr) tlv_close(e);
  }
  if (chosen != nullptr) tlv_close(chosen);
  pm_updateWindow(prim->frame);
  if (png != nullptr) {
    if (pm_headlessWritePng(prim->frame, png) == 0) {
      std::fprintf(stderr, "ssmdemo: cannot write %s\n", png);
      return 1;
    }
    std::printf("picture %s\n", png);
  }
  fih_Close();
  return 0;
}

const char *const kUsage[] = {
    "usage: ssmdemo [--png FILE]",
    "       ssmdemo --data DIR NAME --keys KEYS [--curr NAME=VALUE]... [--png FILE] [--print FILE]",
    "       ssmdemo --rows --keys KEYS [--png FILE]",
    "       ssmdemo --list DIR NAME --keys KEYS [--png FILE]",
    "    shows a page of the section manager; on x11 a key grows the first body",
    "    section, Esc or closing the window ends it. --png FILE writes the picture",
    "    headless and ends; without it the headless back end waits until SIGTERM",
    "    or Ctrl+C.",
    "    --data attaches the data section NAME of the object directory DIR, types",
    "    KEYS (text, <Tab>, <BackTab>, <Up>, <Down>, <Enter>, <Esc>), receives and",
    "    prints rc, the ending key, the values handed out, the dialogue buffer and",
    "    the section's values. --curr puts an item into \"curr\" first (for value",
    "    programs such as \"curr.bank\"); --print FILE prints the page (a print",
    "    header, the filled form, a separator bar) into the print file FILE.",
    "    --rows sends two sample rows into a plain-row section, types KEYS (also",
    "    <NewLine>, <DelRow>, <InsRow>, <CopyRow>, <PasteRow>, <First>, <Last>),",
    "    receives all rows and prints rc, the ending key, the cursor and the rows.",
    "    --list shows the list object NAME of DIR in a list section, types KEYS",
    "    (letters choose by their first letters; also <All>, <Back>), receives",
    "    and prints rc, the ending key, cf_id, cur_row and the entries chosen.",
    "    With VEQ_BETTERLIST set the list has an input field for a free text.",
    nullptr,
};

int usage() { return veq_usageFail(kUsage, 2); }

}  // namespace

int main(int argc, char **argv) {
  if (veq_usage(argc, argv, kUsage, "ssmdemo")) return 0;
  const char *png = nullptr;
  const char *dataDir = nullptr, *dataName = nullptr, *keys = nullptr, *listDir = nullptr, *listName = nullptr;
  const char *print = nullptr;
  std::vector<std::string> currItems;
  bool rowsMode = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--png") == 0 && i + 1 < argc) png = argv[++i];
    else if (std::strcmp(argv[i], "--data") == 0 && i + 2 < argc) dataDir = argv[++i], dataName = argv[++i];
    else if (std::strcmp(argv[i], "--keys") == 0 && i + 1 < argc) keys = argv[++i];
    else if (std::strcmp(argv[i], "--list") == 0 && i + 2 < argc) listDir = argv[++i], listName = argv[++i];
    else if (std::strcmp(argv[i], "--rows") == 0) rowsMode = true;
    else if (std::strcmp(argv[i], "--print") == 0 && i + 1 < argc) print = argv[++i];
    else if (std::strcmp(argv[i], "--curr") == 0 && i + 1 < argc && std::strchr(argv[i + 1], '=') != nullptr)
      currItems.emplace_back(argv[++i]);
    else return usage();
  }
  if (listDir != nullptr && (rowsMode || dataDir != nullptr || keys == nullptr)) return usage();
  if (rowsMode && (dataDir != nullptr || keys == nullptr)) return usage();
  if ((print != nullptr || !currItems.empty()) && dataDir == nullptr) return usage();
  if (!rowsMode && listDir == nullptr && (dataDir != nullptr) != (keys != nullptr)) return usage();
  if (listDir != nullptr) setenv("VEQ_DISPLAY", "headless", 1);
  if (rowsMode) setenv("VEQ_DISPLAY", "headless", 1);
  if (dataDir != nullptr) setenv("VEQ_DISPLAY", "headless", 1);
  if (png != nullptr) setenv("VEQ_DISPLAY", "headless", 1);
  static COM_RTBRIDGE bridge{};
  if (comOpenDll() == nullptr || hoi_pball(&g_pb, 0) != 0 || hoi_ddstart(g_pb) != 0) return 1;
  hoi_cddr()->curr = hoi_cddr()->globalCurr = tlv_openUsr("curr", 0, 4096);
  for (const std::string &item : currItems) {
    const size_t eq = item.find('=');
    const std::string value = item.substr(eq + 1);
    tlv_witem(hoi_cddr()->curr, TLV_TEXT, item.substr(0, eq).c_str(), static_cast<int32_t>(value.size() + 1),
              value.c_str());
  }
  hoi_rtbridge(&bridge);
  comSetRtBridge(&bridge);
  // --rows and --data (whose print header is a plain-row section): the
  // plain-row editor itself.
  ssm_esetrow(SSM_PLAIN, rowsMode || dataDir != nullptr ? nullptr : &kDemoRow);
  if (vth_pmin() < 0 || hoi_func(0, 0, &g_pb) != 0) {
    std::fprintf(stderr, "ssmdemo: the runtime cannot start\n");
    return 1;
  }
  if (rowsMode) return rowsDemo(keys, png);
  if (listDir != nullptr) {
    const VeqShortDir shortDir(listDir);
    return listDemo(shortDir.c_str(), listName, keys, png);
  }
  if (dataDir != nullptr) {
    const VeqShortDir shortDir(dataDir);
    return dataDemo(shortDir.c_str(), dataName, keys, png, print);
  }
  VTH_LS *prim = vth_opls("ssmdemo", 24, 64, 0, 0, VTH_KIND_PRIMARY, nullptr, 0, 0, 0);
  if (prim == nullptr || vth_opwi(prim, 0, 0, 0, 0, 0, 24, 64) == nullptr) return 1;
  // A dialogue, a form whose window is 18 lines high, and its page.
  hoi_pbput16(g_pb, HOI_SEC_LEN, 0);
  if (hoi_func(2, 0, &g_pb) != 0) return 1;
  hoi_pbput16(g_pb, HOI_SEC_LEN, 20);
  hoi_pbput16(g_pb, HOI_SEC_WIDTH, kWidth + 2);
  hoi_pbput16(g_pb, HOI_CUR_ROW, 2);
  hoi_pbput16(g_pb, HOI_CUR_COL, 3);
  if (hoi_func(0x8002, 0x2000, &g_pb) != 0) return 1;
  const struct {
    int type, rows, place;
  } sections[] = {
      {SSM_PLAIN, 1, SSM_TOP2}, {SSM_PLAIN, 3, SSM_BODY}, {SSM_BAR, 1, SSM_BODY}, {SSM_PLAIN, 4, SSM_BODY},
      {SSM_BAR, 1, SSM_BODY},   {SSM_PLAIN, 2, SSM_BODY}, {SSM_PLAIN, 1, SSM_BOTTOM},
  };
  int rc = 0;
  for (const auto &s : sections)
    if ((rc = attach(s.type, s.rows, s.place)) != 0) break;
  if (rc == 0) {
    hoi_pbput16(g_pb, HOI_SEC_SEQ_NO, 2);
    rc = hoi_func(0x4007, 0x800 | 0x8000, &g_pb);  // the first body section, displayed
  }
  if (rc != 0) {
    std::fprintf(stderr, "ssmdemo: the page cannot be shown (%d)\n", rc);
    return 1;
  }
  SSM_SD *deposits = ssm_sdsrch(hoi_cddr()->cur, 2);
  pm_updateWindow(prim->frame);
  if (png != nullptr) {
    if (pm_headlessWritePng(prim->frame, png) == 0) {
      std::fprintf(stderr, "ssmdemo: cannot write %s\n", png);
      return 1;
    }
    return 0;
  }
  std::printf("painted hwnd=0x%x backend=%s\n", static_cast<unsigned>(prim->frame), pm_backendName());
  std::fflush(stdout);
  if (std::strcmp(pm_backendName(), "headless") == 0) veq_waitNotice("ssmdemo");
  PM_QMSG msg{};
  while (pm_getMsg(vth_glob()->hab, &msg, 0, 0, 0) != 0) {
    pm_dispatchMsg(vth_glob()->hab, &msg);
    int type = 0, value = 0;
    while (vth_evme_takeKey(&type, &value) != 0) {
      if (type == 1 && (value == 5 || value == 6)) return 0;
      if (ssm_szh(deposits, 1, -1) == 1) displ(deposits, deposits->rows - 1, 1);
    }
  }
  return 0;
}
