// Data Section Creator: the window layer. One window-handler request per
// call on a block of its own (main function 0x4005, 0x4004 for the key,
// sub-function 0x80000000), the key translation, the status line, the
// position display, the current-cell report and the line redraw.
#include <cstdio>
#include <cstring>

#include "veq/bind_tlv.h"
#include "veq/rez.h"
#include "veq/wcu.h"

namespace rez {

namespace {

KOZ_PB *g_wpb = nullptr;
bool g_opened = false;
int g_pendingChar = -1;  // a character kept from the previous key request
bool g_pendingDelete = false;
// Status line: the texts and the last state shown.
bool g_statusTexts = false;
std::string g_static = "ST", g_dynamic = "DY";
int g_lastDyn = -1;
uint32_t g_lastDeco = 0;
bool g_posShown = false;

constexpr uint32_t kWinSub = 0x80000000u;
constexpr uint32_t kWinId = HOI_ZDL_TASK_ID, kWinAttr = HOI_ZDL_TASK_ID + 4;

KOZ_PB *block() {
  if (g_wpb == nullptr) koz_sr(1, 0, &g_wpb, 512);
  return g_wpb;
}

// Sends one request; the block's rc afterwards (rc untouched by the answer
// of opens, which come back in ext_rc).
int send(int code, int id, bool receive = false) {
  KOZ_PB *pb = block();
  if (pb == nullptr) return 51;
  koz_put16(pb, HOI_RC, code);
  koz_put32(pb, kWinId, uint32_t(id));
  const int r = koz_func(receive ? 0x4004 : 0x4005, kWinSub, &g_wpb);
  if (r == 90 || r == 99) return r;
  return koz_s16(g_wpb, HOI_RC);
}

void setDeco(uint32_t deco) { koz_put32(block(), kWinAttr, deco); }

}  // namespace

void Stream::pos(int row, int col) {
  bytes.push_back(28);
  const uint16_t r = uint16_t(row), c = uint16_t(col);
  bytes.push_back(uint8_t(r));
  bytes.push_back(uint8_t(r >> 8));
  bytes.push_back(uint8_t(c));
  bytes.push_back(uint8_t(c >> 8));
}
void Stream::attr(uint32_t deco) {
  bytes.push_back(27);
  for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(deco >> (8 * i)));
}
void Stream::str(const char *text, size_t n) {
  if (text == nullptr) return;
  if (n == 0) n = std::strlen(text);
  bytes.insert(bytes.end(), text, text + n);
}

void wha_init() {
  if (g_opened || block() == nullptr) return;
  koz_func(0x8002, 0, &g_wpb);
  g_opened = true;
}

void wha_kill() {
  if (g_wpb == nullptr) return;
  if (g_opened) koz_func(0x8003, 0x4000, &g_wpb);
  g_opened = false;
  koz_sr(2, 0, &g_wpb);
  g_wpb = nullptr;
  g_pendingChar = -1;
  g_pendingDelete = false;
  rez_status_reset();
}

int wha_opls(const char *title, int rows, int cols, uint32_t deco) {
  KOZ_PB *pb = block();
  if (pb == nullptr) return 0;
  koz_sr(3, 128, &g_wpb, reinterpret_cast<intptr_t>(title != nullptr ? title : ""), KOZ_IT_TITLE, 0);
  koz_put16(g_wpb, HOI_SEC_LEN, rows);
  koz_put16(g_wpb, HOI_SEC_WIDTH, cols);
  setDeco(deco);
  send(11, 0);
  return int32_t(koz_u32(g_wpb, HOI_EXT_RC));
}

int wha_clls(int id) { return send(12, id); }

int wha_csls(int id, int rows, int cols) {
  koz_put16(block(), HOI_SEC_LEN, rows);
  koz_put16(block(), HOI_SEC_WIDTH, cols);
  send(13, id);
  return int32_t(koz_u32(g_wpb, HOI_EXT_RC));
}

int wha_opwin(int list, int row, int col, int height, int width) {
  KOZ_PB *pb = block();
  if (pb == nullptr) return 0;
  koz_put16(pb, HOI_CUR_ROW, row);
  koz_put16(pb, HOI_CUR_COL, col);
  koz_put16(pb, HOI_SEC_LEN, height);
  koz_put16(pb, HOI_SEC_WIDTH, width);
  send(21, list);
  return int32_t(koz_u32(g_wpb, HOI_EXT_RC)) != 0 ? list : 0;
}

int wha_clwin(int id) { return send(22, id); }

int wha_tiwin(int id, const char *title) {
  if (block() == nullptr) return 51;
  koz_sr(3, 128, &g_wpb, reinterpret_cast<intptr_t>(title != nullptr ? title : ""), KOZ_IT_TITLE, 0);
  return send(23, id);
}

int wha_abwin(int id, int row, int col) {
  koz_put16(block(), HOI_CUR_ROW, row);
  koz_put16(block(), HOI_CUR_COL, col);
  return send(24, id);
}

int wha_puatr(int id, uint32_t deco) {
  if ((deco & 0x1F) == 0) deco |= 1;
  setDeco(deco);
  return send(31, id);
}

int wha_blatr(int id, int row, int col, int rows, int cols, uint32_t deco) {
  KOZ_PB *pb = block();
  koz_put16(pb, HOI_CUR_ROW, row);
  koz_put16(pb, HOI_CUR_COL, col);
  koz_put16(pb, HOI_SEC_LEN, rows);
  koz_put16(pb, HOI_SEC_WIDTH, cols);
  setDeco(deco);
  return send(32, id);
}

int wha_gedsp(int id, int row, int col, const void *data, int len, int mode) {
  if (block() == nullptr || data == nullptr || len <= 0) return 0;
  if (len > 1024) len = 1024;
  if (mode == 1) {
    koz_sr(3, 128, &g_wpb, reinterpret_cast<intptr_t>(data), KOZ_IT_TEXT, len);
  } else {
    // The stream goes as a whole item: the service routine would take the
    // data of an item 0xC407 handed to it as a number.
    TLV_ADM *t = tlv_open(nullptr, len + 64, 0, nullptr, 0, nullptr);
    TLV_ITEMREF *ref = t != nullptr ? tlv_wnid(t, KOZ_IT_STREAM, len, data) : nullptr;
    if (ref != nullptr) koz_sr(3, 128 | 0x40, &g_wpb, reinterpret_cast<intptr_t>(ref->item), KOZ_IT_STREAM, 0);
    if (t != nullptr) tlv_close(t);
    if (ref == nullptr) return 51;
  }
  KOZ_PB *pb = g_wpb;
  koz_put16(pb, HOI_CUR_ROW, row);
  koz_put16(pb, HOI_CUR_COL, col);
  koz_put16(pb, HOI_SEC_MLEN, len);
  koz_put16(pb, HOI_EXIT_NO, mode);
  return send(41, id);
}

int wha_blclr(int id, int r0, int c0, int r1, int c1) {
  KOZ_PB *pb = block();
  koz_put16(pb, HOI_CUR_ROW, r0);
  koz_put16(pb, HOI_CUR_COL, c0);
  koz_put16(pb, HOI_SEC_LEN, r1);
  koz_put16(pb, HOI_SEC_WIDTH, c1);
  return send(42, id);
}

int wha_bekb() { return send(51, 0); }

int wha_getkb(int id) {
  WhInfo &wh = st().wh;
  if (g_pendingChar >= 0) {
    wh.keyType = 0;
    wh.keyVal = g_pendingChar;
    g_pendingChar = -1;
    return 0;
  }
  if (g_pendingDelete) {
    g_pendingDelete = false;
    wh.keyType = 3;
    wh.keyVal = 4;
    return 0;
  }
  const int rc = send(61, id, true) & 0xFFFF;
  KOZ_PB *pb = g_wpb;
  if (pb == nullptr) return 51;
  if (rc == 65535) return 2;
  if (rc > 3) {
    if (koz_u32(pb, HOI_EXT_RC) != 0) {
      wh.keyType = 3;
      wh.keyVal = 3;
      wh.row = koz_s16(pb, HOI_CUR_ROW);
      wh.col = koz_s16(pb, HOI_CUR_COL);
      g_pendingChar = rc & 0xFF;
      return 0;
    }
    wh.keyType = 0;
    wh.keyVal = rc & 0xFF;
    return 0;
  }
  const int kt = pb->bytes[HOI_KEY_TYPE] & 0x7F, kv = pb->bytes[HOI_KEY_VAL] & 0x7F;
  if (kt == 3 && kv == 0) return 7;
  wh.keyType = kt;
  wh.keyVal = kv;
  if (kt == 3 && (kv == 50 || kv == 52)) {
    wh.row = koz_s16(pb, HOI_CUR_ROW);
    wh.col = koz_s16(pb, HOI_CUR_COL);
  }
  if (kt == 3 && kv == 5 && dsm_css().col != 0) {
    wh.keyVal = 2;
    g_pendingDelete = true;
  }
  return 0;
}

int dsw_send_stream(int id, const Stream &s) {
  // At most 1,024 bytes a request, cut between codes (a position or a
  // decoration is never split).
  int rc = 0;
  const size_t n = s.bytes.size();
  for (size_t at = 0; at < n;) {
    size_t end = at;
    while (end < n) {
      const size_t step = s.bytes[end] == 27 || s.bytes[end] == 28 ? 5 : 1;
      if (end + step - at > 1024) break;
      end += step;
    }
    if (end == at) break;
    rc = wha_gedsp(id, -1, -1, s.bytes.data() + at, int(end > n ? n - at : end - at), 0);
    at = end;
  }
  return rc;
}

int dsw_01_get_keyboard(int id) {
  for (;;) {
    const int rc = wha_getkb(id);
    if (rc == 7 || rc == 2) continue;  // no key: ask again
    return rc;
  }
}

void rez_mark_changed() {
  State &s = st();
  if (!s.section.changed) {
    s.section.changed = true;
    KOZ_PB *pb = awi_pb();
    if (pb != nullptr) {
      if (int rc = wcu_p_nb("veqabout", "object_modified", "yes", 2, &pb)) dsr_01_close_down(rc);
    }
  }
}

int dsw_02_set_key() {
  State &s = st();
  WhInfo &wh = s.wh;
  wh.allKey = false;
  const int kt = wh.keyType, kv = wh.keyVal;
  auto changes = [] { rez_mark_changed(); };
  switch (kt) {
    case 0:
      changes();
      return kv;
    case 3:
      switch (kv) {
        case 1: return 4;
        case 2: return 3;
        case 3: changes(); return 10;
        case 4: changes(); return 11;
        case 5: changes(); return 3;
        case 6: changes(); return 12;
        case 8: wh.allKey = true; return 4;
        case 9: wh.allKey = true; return 3;
        case 50: return 42;
        case 52:
          s.proc.filing = 5;
          wh.keyType = 8;
          wh.keyVal = 5;
          wh.open = true;
          return 7;
        default:
          if (kv >= 72 && kv <= 79) {
            static const int kDraw[8] = {84, 83, 81, 82, 88, 87, 85, 86};
            changes();
            return kDraw[kv - 72];
          }
          return 0;
      }
    case 8:
      switch (kv) {
        case 1: return 1;
        case 2: return 2;
        case 3: return 5;
        case 4: return 6;
        case 5: return 7;
        case 7: return 8;
        case 8: return 9;
        case 9: return 18;
        case 10: wh.allKey = true; return 5;
        case 11: wh.allKey = true; return 6;
        case 12: wh.allKey = true; return 1;
        case 13: wh.allKey = true; return 2;
        case 15: return 13;
        case 17: return 14;
        case 21: wh.allKey = true; changes(); return 11;
        case 22: wh.allKey = true; changes(); return 10;
        default: return 255;
      }
    case 28:
    case 31: return 0;
    case 29:
      if (kv == 10 || kv == 11) wh.allKey = true;
      changes();
      return kv;
    case 30: {
      int v = kv;
      if (v == 5) wh.open = false;
      if (v == 55) {
        v = 5;
        wh.open = true;
      }
      s.proc.filing = v;
      wh.keyType = 8;
      wh.keyVal = 5;
      return 7;
    }
    default: return 255;
  }
}

void dsw_03_echo(int id, int ch) {
  if (st().wh.keyType != 0) return;
  if ((ch >= 0x20 && ch <= 0x7F) || ch >= 0xA0) {
    const char c = static_cast<char>(ch);
    wha_gedsp(id, -1, -1, &c, 1, 1);
  } else {
    wha_bekb();
  }
}

void rez_status_reset() {
  g_lastDyn = -1;
  g_lastDeco = 0;
  g_posShown = false;
}

void dsw_04_status_line(int clear) {
  State &s = st();
  if (!g_statusTexts) {
    char stat[64] = {}, dyn[64] = {};
    AWI_ITEM items[] = {{"STATIC", 1, stat, 64}, {"DYNAMIC", 1, dyn, 64}, {nullptr, 0, nullptr, 0}};
    int r = 0;
    if (awi_pb() != nullptr && awi(&r, 8, items) == 0) {
      if (stat[0] != '\0') g_static = stat;
      if (dyn[0] != '\0') g_dynamic = dyn;
    }
    g_statusTexts = true;
  }
  if (clear) {
    Stream blank;
    blank.pos(0, 0);
    blank.attr(0);
    blank.str(std::string(40, ' ').c_str());
    dsw_send_stream(-3, blank);
    g_lastDyn = -1;
    g_lastDeco = 0;
    return;
  }
  const int dyn = s.wh.field != 0 ? 1 : 0;
  const uint32_t deco = s.wh.deco;
  if (dyn == g_lastDyn && deco == g_lastDeco) return;
  g_lastDyn = dyn;
  g_lastDeco = deco;
  const std::string &text = dyn ? g_dynamic : g_static;
  Stream st;
  st.pos(0, 0);
  st.attr(0);
  st.str(std::string(18, ' ').c_str());
  st.pos(0, 18);
  st.attr(deco & ~0x1Fu & ~0xC0000000u);
  std::string two = text.substr(0, 2);
  two.resize(2, ' ');
  st.str(two.c_str());
  st.pos(0, 20);
  st.attr(deco & ~0x1Fu);
  std::string rest = text.size() > 2 ? text.substr(2, 7) : std::string();
  rest.resize(7, ' ');
  st.str(rest.c_str());
  st.pos(0, 27);
  st.attr(0);
  st.str(std::string(14, ' ').c_str());
  dsw_send_stream(-3, st);
  dsm_w1_send_name();
}

void dsw_05_show_position(int show) {
  State &s = st();
  Stream st;
  st.pos(0, 32);
  st.attr(0);
  if (show) {
    char text[32];
    std::snprintf(text, sizeof text, "%3d:%3d", s.wh.row + 1, s.wh.col + 1);
    st.str(text);
    g_posShown = true;
  } else if (g_posShown) {
    st.str("       ");
    g_posShown = false;
  } else {
    return;
  }
  dsw_send_stream(-3, st);
}

void dsw_11_current() {
  State &s = st();
  dsw_04_status_line(0);
  wha_puatr(s.winId, dsw_10_dec_to_attr(s.wh.deco));
  wha_abwin(s.winId, s.wh.row, s.wh.col);
}

void dsw_09_disp_edit_struct(int row, int line, int count) {
  State &s = st();
  dsc::Ses &ses = s.ses;
  for (int k = 0; k < count; ++k) {
    const int l = line + k, r = row + k;
    if (l < 0 || l >= ses.rows) continue;
    dsc::Line &le = ses.lines[size_t(l)];
    int from = le.redrawFrom, n = le.redrawCount;
    le.redrawFrom = -1;
    le.redrawCount = 0;
    if (from < 0 || n <= 0) continue;
    if (from >= ses.cols) continue;
    if (from + n > ses.cols) n = ses.cols - from;
    Stream out;
    out.pos(r, from);
    uint32_t cur = ~0u;
    for (int c = from; c < from + n; ++c) {
      dsc::Cell &cell = ses.at(l, c);
      if (cell.deco & dsc::D_TOSHOW) cell.deco = (cell.deco & ~dsc::D_TOSHOW) | dsc::D_TO;
      const uint32_t d = cell.deco;
      if (d != cur) {
        out.attr(dsw_10_dec_to_attr(d));
        cur = d;
      }
      out.bytes.push_back(cell.empty() ? uint8_t(' ') : cell.ch);
    }
    dsw_send_stream(s.winId, out);
  }
}

void dsm_w1_send_name() {
  State &s = st();
  if (s.ses.cells.empty()) return;
  dsc::Object obj = s.sss;
  dsc::Ses ses = s.ses;
  dsc::Xrf xrf = s.xrf;
  const int r = s.wh.row, c = s.wh.col;
  if (r < 0 || r >= ses.rows || c < 0 || c >= ses.cols) return;
  std::string status = "EMPTY", name;
  const dsc::Cell &cell = s.ses.at(r, c);
  if (!dsc::dsm_c0_make_obj(obj, ses, xrf, s.proto)) {
    const dsc::Cell &built = ses.at(r, c);
    if (built.field >= 1 && built.field <= 127) {
      status = "DYNAMIC";
      if (built.field <= xrf.entries.size()) name = xrf.at(built.field).name;
    } else if (!cell.empty() && cell.ch != ' ') {
      status = "STATIC";
    }
  }
  AWI_ITEM items[] = {{"cur_status", 1, status.data(), 0}, {"cur_field", 1, name.data(), 0}, {nullptr, 0, nullptr, 0}};
  int rr = 0;
  if (awi_pb() != nullptr) awi(&rr, 9, items);
}

}  // namespace rez
