// Ruler section editor: the input loop, its keys and functions (veq/rle.h).
#include <algorithm>
#include <cstring>
#include <string>

#include "rle_int.h"
#include "veq/bind_tbid.h"
#include "veq/bind_tlv.h"
#include "veq/hoi_cust.h"
#include "veq/hoi_ddrtb.h"
#include "veq/mlh.h"
#include "veq/rle.h"
#include "veq/slh.h"
#include "veq/tlv.h"
#include "veq/tlv_levl.h"
#include "veq/vth.h"
#include "veq/vth_key.h"

namespace {

constexpr int kInpGuid = 1;      // status-line indicator "_guid"
constexpr int kVerbose = 10;  // status-line indicator "_verbose"
constexpr int kGoOn = -1;

bool inpIsOpen(char c) { return c == '(' || c == '{' || c == '['; }
bool inpIsClose(char c) { return c == ')' || c == '}' || c == ']'; }

int lastCol(const Rle_Sect *rec) {
  return std::max(0, static_cast<int>(std::strlen(rec->work_line)) - 1);
}

// Puts c into the work line and draws it.
void put(SSM_SD *sd, Rle_Sect *rec, int pos, char c) {
  rec->work_line[pos] = c;
  if (rle::win(sd) != nullptr) {
    const char one[2] = {c, 0};
    ssm_geds(sd, 0, pos, one, 1);
  }
}
void restore(SSM_SD *sd, Rle_Sect *rec, int pos) { rle_fill(sd, rec->work_line + pos, pos); }
void advance(const Rle_Sect *rec, int *cursor) {
  if (*cursor < lastCol(rec)) ++*cursor;
}
void alarm() { vth_bekb(0); }

// The last '(' and ')' of the line (-1 when there is none).
void margins(const char *line, int *left, int *right) {
  *left = *right = -1;
  for (int p = 0; line[p] != 0; ++p) {
    if (line[p] == '(') *left = p;
    if (line[p] == ')') *right = p;
  }
}

void guidance(SSM_SD *sd) {
  TLV_ADM *infb = ssm_infb(sd, 0);
  std::string rs, c;
  rle::readText(infb, 0xCC00, "rs", &rs);
  rle::readText(infb, 0xCC00, "c", &c);
  mlh_guid((rs + "  " + c).c_str());
}

}  // namespace

extern "C" {

int rle_xfkt(SSM_SD *sd) {
  static const uint8_t k8[] = {3, 4, 5, 8, 9, 10, 11, 15, 26, 27, 99};
  static const uint8_t k9[] = {3, 4, 9, 10, 11, 21, 27};
  TLV_ADM *set = tlv_open(nullptr, 64, 0, nullptr, 0, nullptr);
  if (set == nullptr) return 0;
  tlv_wnid(set, 0xC408, sizeof k8, k8);
  tlv_wnid(set, 0xC409, sizeof k9, k9);
  ssm_xfkt(sd, set, 28, 3);
  tlv_close(set);
  return 0;
}

int rle_gfunc(KOZ_PB *pb, TLV_ADM *dial, SSM_SD *sd) {
  uint8_t kt = 0, kv = 0;
  const int ch = ssm_kgchar(sd, -225, 0, nullptr, dial, &kt, &kv) & 0xFF;
  if (ch != 0) {
    kt = 0;
    kv = static_cast<uint8_t>(ch);
  }
  kv &= ch != 0 ? 0xFF : 0x7F;
  pb->bytes[HOI_KEY_TYPE] = kt;
  pb->bytes[HOI_KEY_VAL] = kv;
  if (ch != 0) return ch == '*' ? 9 : ch == '(' ? 3 : ch == ')' ? 4 : ch == ' ' ? 19 : -1;
  switch (kt) {
    case 3:
      switch (kv) {
        case 1: return 14;
        case 2: return 13;
        case 8: return 16;
        case 9: return 17;
        case 16: return 28;
        case 24: return 25;
        case 50: return 30;
        case 52: return 31;
        case 0: return 29;
        default: return -1;
      }
    case 8:
      switch (kv) {
        case 3: return 1;
        case 4: return 2;
        case 5: case 26: return 12;
        case 9: return 24;
        case 10: return 22;
        case 11: return 23;
        case 15: return 26;
        case 99: return 0;
        default: return -1;
      }
    case 9: return kv;
    default: return 0;
  }
}

int rle_efunc(KOZ_PB *pb, SSM_SD *sd, int code, int *cursor, int *left, int *right) {
  Rle_Sect *rec = rle::rec(sd);
  char *w = rec->work_line;
  const int last = lastCol(rec);
  int &cur = *cursor;
  auto end = [&](int rc) {
    if (pb != nullptr) hoi_pbput32(pb, HOI_RC, static_cast<uint32_t>(rc));
    return code;
  };
  switch (code) {
    case 1:
      for (int p = cur + 1; p <= last; ++p)
        if (w[p] == '*') { cur = p; break; }
      return kGoOn;
    case 2:
      for (int p = cur - 1; p >= 0; --p)
        if (w[p] == '*') { cur = p; break; }
      return kGoOn;
    case 3:
      if (*right < 0 || cur < *right) {
        if (*left >= 0 && w[*left] == '(') restore(sd, rec, *left);
        put(sd, rec, cur, '(');
        *left = cur;
        advance(rec, cursor);
      } else {
        alarm();
      }
      return kGoOn;
    case 4:
      if (cur > *left) {
        if (*right >= 0 && w[*right] == ')') restore(sd, rec, *right);
        put(sd, rec, cur, ')');
        *right = cur;
        advance(rec, cursor);
      } else {
        alarm();
      }
      return kGoOn;
    case 9:
      put(sd, rec, cur, '*');
      advance(rec, cursor);
      return kGoOn;
    case 10:
      if (w[cur] == '*') restore(sd, rec, cur);
      return kGoOn;
    case 11:
      for (int p = 0; p <= last; ++p)
        if (w[p] == '*') restore(sd, rec, p);
      return kGoOn;
    case 12: {
      rec->accepted = 0;
      if (rle_valid(w, rec, sd) == 1) return end(0);
      static const uint8_t keys[] = {8, 5, 8, 15, 8, 7, 8, 8, 8, 9, 8, 26};
      mlh_write(1, hoi_custom("rle01"), 8);
      uint8_t t = 0, v = 0;
      mlh_ack(sizeof keys, keys, &t, &v, 15, nullptr, nullptr);
      mlh_erase();
      return kGoOn;
    }
    case 13:
      if (cur == 0) alarm();
      else --cur;
      return kGoOn;
    case 14:
      if (cur >= last) alarm();
      else ++cur;
      return kGoOn;
    case 16: {
      int to = last;
      for (int p = cur + 1; p <= last; ++p)
        if (inpIsClose(w[p])) { to = p; break; }
      cur = to;
      return kGoOn;
    }
    case 17: {
      int to = 0;
      for (int p = cur - 1; p >= 0; --p)
        if (inpIsOpen(w[p])) { to = p; break; }
      cur = to;
      return kGoOn;
    }
    case 18:
    case 26:
    case 0:
      return end(3);
    case 19:
      if (cur == *left) {
        restore(sd, rec, cur);
        put(sd, rec, 0, '(');
        *left = 0;
      } else if (cur == *right) {
        const int to = std::min(77, last);
        restore(sd, rec, cur);
        put(sd, rec, to, ')');
        *right = to;
      } else if (w[cur] != '-') {
        restore(sd, rec, cur);
      }
      advance(rec, cursor);
      return kGoOn;
    case 21:
      for (int p = 0; p <= last; ++p)
        if (inpIsOpen(w[p]) || inpIsClose(w[p])) restore(sd, rec, p);
      put(sd, rec, 0, '(');
      put(sd, rec, last, ')');
      *left = 0;
      *right = last;
      return kGoOn;
    case 22: {
      int to = *right;
      for (int p = *right - 1; p > *left; --p)
        if (w[p] == '*') { to = p; break; }
      if (to >= 0) cur = to;
      return kGoOn;
    }
    case 23: {
      int to = *left;
      for (int p = *left + 1; p < *right; ++p)
        if (w[p] == '*') { to = p; break; }
      if (to >= 0) cur = to;
      return kGoOn;
    }
    case 24: {
      std::memcpy(w, rec->saved_line, std::strlen(rec->saved_line) + 1);
      rec->disp = w;
      rle_displ(sd, 0, 1);
      const int col = pb != nullptr ? hoi_pbu16(pb, HOI_CUR_COL) : 0;
      cur = std::clamp(col - 1, 0, lastCol(rec));
      margins(w, left, right);
      return kGoOn;
    }
    case 25:
      if (std::strcmp(w, rec->saved_line) == 0) return end(3);
      return kGoOn;
    case 27: {
      for (int p = 0; p <= last; ++p)
        if (inpIsOpen(w[p]) || inpIsClose(w[p]) || w[p] == '*') restore(sd, rec, p);
      const int r = std::min(77, last);
      put(sd, rec, 0, '(');
      put(sd, rec, r, ')');
      for (int t = 5; t <= 75; t += 10)
        if (t - 1 <= last) put(sd, rec, t - 1, '*');
      *left = 0;
      *right = r;
      cur = 0;
      return kGoOn;
    }
    case 28:
      if (slh_switch(SLH_QUERY, kInpGuid) == 1) guidance(sd);
      else mlh_erase();
      return kGoOn;
    case 29:
      return end(41);
    case 30:
    case 31: {
      SSM_SD *at = nullptr;
      int row = 0, col = 0;
      if (ssm_gpos(sd, &at, &row, &col) == 0 && at == sd && col >= 0 && col <= last) {
        cur = col;
        if (w[cur] == '*') restore(sd, rec, cur);
        else put(sd, rec, cur, '*');
      }
      return kGoOn;
    }
    default:
      alarm();
      return kGoOn;
  }
}

int rle_receiv(KOZ_PB *pb, TLV_ADM *db, SSM_SD *sd, TLV_ADM *dial) {
  Rle_Sect *rec = rle::rec(sd);
  if (pb == nullptr) {
    if (rec == nullptr || rec->saved_line == nullptr) return 0;
    const char *p = std::strchr(rec->saved_line, '(');
    return p != nullptr ? static_cast<int>(p - rec->saved_line) : 0;
  }
  hoi_pbput32(pb, HOI_RC, 0);
  if (rec == nullptr || rec->work_line == nullptr) return 90;
  HOI_ROOT *root = hoi_cddr();
  const char *dir = root != nullptr && root->cur != nullptr ? root->cur->dirPath : nullptr;
  ssm_eskh(sd, 6, "RLE_SK", dir, nullptr);
  rle_xfkt(sd);
  const bool verbose = slh_switch(SLH_QUERY, kVerbose) == 1;
  if (!verbose) ssm_trul();
  if (sd->state == SSM_NOTSHOWN && sd->pd != nullptr) ssm_edispl(sd);
  SSM_SD *ruler = sd->pd != nullptr ? sd->pd->cur_ruler : nullptr;
  if (ruler != nullptr) ruler->input_prot = 2;
  rle::attr(sd, 0x10000000u);
  bool guid = false;
  if (slh_switch(SLH_QUERY, kInpGuid) == 1) {
    guidance(sd);
    guid = true;
  }
  rec->disp = rec->work_line;
  const int col = hoi_pbu16(pb, HOI_CUR_COL);
  int cursor = std::min(col < 2 ? 0 : col - 1, lastCol(rec));
  int left = -1, right = -1;
  margins(rec->work_line, &left, &right);
  int ended = kGoOn;
  while (ended == kGoOn) {
    if (sd->pd != nullptr) ssm_abwi(sd, 0, cursor);
    const int code = rle_gfunc(pb, dial, sd);
    ended = rle_efunc(pb, sd, code, &cursor, &left, &right);
  }
  if (ended == 12) {
    std::memcpy(rec->saved_line, rec->work_line, std::strlen(rec->work_line) + 1);
    if (db != nullptr) {
      for (int i = 0; i < 16 && tlv_ditem(db, rle::kData, nullptr) == 0; ++i) {
      }
      if (TLV_ADM *sub = tlv_loa(db, rle::kData, nullptr, nullptr)) {
        rle_pded(sd, sub);
        tlv_lcl(sub);
      }
    }
  } else if (ended != 0) {
    std::memcpy(rec->work_line, rec->saved_line, std::strlen(rec->saved_line) + 1);
    rec->disp = rec->saved_line;
    rle_displ(sd, 0, 1);
  }
  hoi_pbput16(pb, HOI_CUR_ROW, 1);
  hoi_pbput16(pb, HOI_CUR_COL, static_cast<uint16_t>(cursor + 1));
  rle::attr(sd, 1);
  if (guid) mlh_guid(nullptr);
  if (ruler != nullptr) ruler->input_prot = 0;
  if (!verbose) ssm_trul();
  int close = -1;
  for (int p = 0; rec->work_line[p] != 0; ++p)
    if (inpIsClose(rec->work_line[p])) close = p;
  if (close >= 0 && close + 2 < sd->cols) rle::narrow(sd, close + 2);
  return static_cast<int>(hoi_pbu32(pb, HOI_RC));
}

}  // extern "C"
