// Plain-row sections: keyboard input and the text handed back (veq/pse.h).
#include <algorithm>
#include <cstring>
#include <string>

#include "veq/bh.h"
#include "veq/bind_tlv.h"
#include "veq/hoi_cust.h"
#include "veq/hoi_dd.h"
#include "veq/hth.h"
#include "veq/mlh_msg.h"
#include "veq/pse.h"
#include "veq/skh.h"
#include "veq/slh.h"
#include "veq/vth.h"
#include "veq/vth_key.h"
#include "pse_int.h"

namespace {

constexpr int kInsert = 2, kOverflow = 3;  // status-line indicators
constexpr uint32_t kInpOnlyHandBack = 0x1, kLeaveChanged = 0x2, kAllRows = 0x4, kNoFull = 0x800, kFull = 0x4000,
                   kClipboard = 0x08000000u, kNoSoftKeys = 0x10000000u, kDialogue = 0x20000000u;
constexpr uint16_t kText = 0xC715;
constexpr uint32_t kChanged = VTH_FLD_CHANGED, kReadOnly = VTH_FLD_PROTECTED, kLoaded = 0x306;

// The keys of type 8 a row read takes, and those of a read-only read.
const uint8_t kInpFkt[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 17, 21, 22, 23, 24, 26};
const uint8_t kPfkt[] = {1, 2, 3, 4, 5, 8, 9, 10, 11, 12, 13, 14, 15, 17, 26};
// The keys that acknowledge: 8/7, 8/9, 8/15, 8/18 and 3/1, 3/2, 3/3, 3/4, 3/7.
const uint8_t kAck[] = {0xC4, 0x08, 0, 8, 7, 9, 15, 18, 0xC4, 0x03, 0, 9, 1, 2, 3, 4, 7};

PSE_SR *record(SSM_SD *sd) { return sd != nullptr ? static_cast<PSE_SR *>(sd->editor_data) : nullptr; }

void modifiedMark(const char *value) {
  HOI_ROOT *root = hoi_cddr();
  if (root != nullptr && root->curr != nullptr) tlv_witem(root->curr, TLV_TEXT, "!modified", 3, value);
}

// Installs a function-key set of key type 8 for the section.
void requestKeys(SSM_SD *sd, bool readOnly) {
  TLV_ADM *set = tlv_open(nullptr, 64, 0, nullptr, 0, nullptr);
  if (set == nullptr) return;
  if (readOnly)
    tlv_wnid(set, 0xC408, sizeof kPfkt, kPfkt);
  else
    tlv_wnid(set, 0xC408, sizeof kInpFkt, kInpFkt);
  ssm_xfkt(sd, set, 0, 8);
  tlv_close(set);
}

// The view shows a row.
void showRow(SSM_SD *sd, int row) { ssm_viwi(sd, row, 0, 1); }

// A row drawn anew from the store over its blanked line.
void redrawRow(SSM_SD *sd, int row) {
  if (sd->cols > 0) ssm_blcl(sd, row, 0, row, sd->cols - 1);
  pse_wrow(sd, row);
}

// The clipboard's text, up to its first zero byte; false without text.
bool clipboardText(std::string *text) {
  int32_t length = 0;
  int format = UBH_TEXT;
  const uint8_t *data = ubh_read(&length, &format);
  if (data == nullptr || format != UBH_TEXT || length < 0) return false;
  if (text != nullptr) {
    const auto *t = reinterpret_cast<const char *>(data);
    text->assign(t, strnlen(t, static_cast<size_t>(length)));
  }
  return true;
}

// Keys that leave a changed row and so end an input with sub_fun bit 2.
bool leaving(uint8_t type, uint8_t value, bool dialogue) {
  if (type == 8) {
    switch (value) {
      case 1: case 2: case 5: case 12: case 13: case 17: case 21: case 22: case 24:
        return true;
      case 23:
        return dialogue;
      default:
        return false;
    }
  }
  if (type == 3) return value == 50;
  return type == 23 || type == 25 || type == 26 || type == 27 || type == 28 || type == 30;
}

}  // namespace

extern "C" {

int pse_rfkpb(int kind, int row) {
  if (pse_cur == nullptr || pse_cur->sect == nullptr) return 51;
  PSE_CUR &c = *pse_cur;
  SSM_SD *sd = c.sect;
  VTH_FIELD &f = c.frec;
  const int inCol = std::clamp<int>(c.in_col, 0, c.rowbuf_size);
  if (kind == 1) {
    f.pad = 0;
    f.decimals = 0;
    const auto width = static_cast<uint16_t>(std::max(0, sd->cols - inCol));
    f.displayWidth = width;
    f.maxLength = width;
    f.text = c.rowbuf;
    f.bufSize = static_cast<uint16_t>(std::min<int32_t>(c.rowbuf_size, 0xFFFF));
    f.flags = kLoaded;
    std::memset(c.rowbuf, 0, static_cast<size_t>(std::min<int32_t>(sd->cols + 1, c.rowbuf_size + 1)));
    std::memset(c.rowbuf, ' ', static_cast<size_t>(inCol));
    std::string text;
    const bool exists = pse_rrow(pse_store(sd), row, &text);
    const size_t n = std::min<size_t>(text.size(), static_cast<size_t>(c.rowbuf_size));
    std::memcpy(c.rowbuf, text.data(), n);
    f.length = exists ? static_cast<uint16_t>(std::max<int>(static_cast<int>(n), inCol) - inCol) : 0;
    f.echo = 0;
    f.row = row;
    f.col = inCol;
    f.cursorOffset = c.cur_col - inCol;
    f.displayOffset = static_cast<uint16_t>(std::max(0, c.cur_col - inCol));  // where the read starts
    // The columns before the input start column are shown, not edited.
    f.text = c.rowbuf + inCol;
    f.bufSize = static_cast<uint16_t>(f.bufSize - inCol);
    return 0;
  }
  const bool changed = (f.flags & kChanged) != 0;
  f.text = c.rowbuf;
  f.bufSize = static_cast<uint16_t>(std::min<int32_t>(c.rowbuf_size, 0xFFFF));
  if (!changed) return 0;
  std::string text(c.rowbuf, static_cast<size_t>(std::min<int32_t>(sd->cols, c.rowbuf_size)));
  while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.pop_back();
  std::replace(text.begin(), text.end(), '\0', ' ');
  if (!pse_wrrow(pse_store(sd), row, text)) return 51;
  return pse_fempty(sd, row - 1);
}

int pse_rerow(SSM_SD *sd, VTH_FIELD *frec, int readOnly) {
  if (sd == nullptr || frec == nullptr) return 0;
  if (sd->state != SSM_SHOWN) ssm_edispl(sd);
  if (readOnly != 0) {
    frec->flags |= kReadOnly;
    requestKeys(sd, true);
  } else {
    frec->flags &= ~kReadOnly;
  }
  for (;;) {
    ssm_kadr(sd, frec, -225, 0, nullptr);
    const uint8_t v = frec->keyValue & 0x7F;
    if (frec->keyType == 8 && v == 26) frec->keyValue = 17;
    if (frec->keyType == 3 && (v == 6 || v == 11)) continue;  // read again
    break;
  }
  if (readOnly != 0) requestKeys(sd, false);
  frec->keyValue &= 0x7F;
  return 0;
}

int pse_kack(SSM_SD *sd) {
  if (pse_cur == nullptr) return 0;
  HOI_DD *dd = hoi_ddge_current();
  SKH_BAR *bar = nullptr;
  if (dd != nullptr && skh_qins(1, "PSE_SK", dd->dirPath, &bar) == 0) skh_qtype(bar, 2, nullptr, -1);
  uint8_t type = 0, value = 0;
  ssm_kack(sd, pse_cur->cur_row, pse_cur->cur_col, -225, sizeof kAck, kAck, &type, &value);
  if (bar != nullptr) skh_qdel(bar);
  return type == 3 && (value & 0x7F) == 0 ? 41 : 0;
}

void pse_dofl(void) {
  if (pse_cur == nullptr || pse_cur->sect == nullptr) return;
  SSM_SD *sd = pse_cur->sect;
  PSE_SR *sr = record(sd);
  if (sd->exp != 1 || sr == nullptr || sd->pd == nullptr) return;
  const int m = std::max({static_cast<int>(pse_cur->cur_row), pse_mxrow(sd), sr->att_rows - 1});
  if (sd->rows > m + 1) ssm_szh(sd, static_cast<int16_t>(-(sd->rows - (m + 1))), -1);
}

int pse_put(int row) {
  if (pse_cur == nullptr) return 0;
  std::string text;
  if (!pse_rrow(pse_store(pse_cur->sect), row, &text)) return 0;
  text += '\n';
  return ubh_write(text.data(), static_cast<int32_t>(text.size()), UBH_TEXT);
}

int pse_get(int row) {
  std::string text;
  if (!clipboardText(&text)) return 0;
  if (row >= 0 && pse_cur != nullptr) {
    // The first line, built as a sent row: a clipboard may hold many lines,
    // line ends and control bytes that a row cannot.
    size_t end = text.find('\n');
    if (end == std::string::npos) end = text.size();
    if (end > 0 && text[end - 1] == '\r') --end;
    pse_wrrow(pse_store(pse_cur->sect), row, pse_rowText(text.data(), end));
  }
  return 1;
}

int pse_remem(void) {
  if (pse_cur == nullptr || pse_cur->pb == nullptr) return 51;
  PSE_CUR &c = *pse_cur;
  KOZ_PB *pb = c.pb;
  SSM_SD *sd = c.sect;
  TLV_ADM *d = c.data;
  TLV_ADM *store = pse_store(sd);
  const uint32_t sub = hoi_pbu32(pb, HOI_SUB_FUN);
  const uint32_t rc = hoi_pbu32(pb, HOI_RC) & 0xFFFF;
  const bool full = (sub & kInpOnlyHandBack) != 0 ||
                    ((rc == 0 || (rc == 4 && (sub & kDialogue) != 0)) && (sub & kNoFull) == 0 &&
                     (sub & (kFull | kAllRows | kLeaveChanged)) != 0);
  const int curRow = static_cast<int>(hoi_pbu16(pb, HOI_CUR_ROW)) - 1;
  const int high = pse_storeMax(store);
  std::string text;
  int result = 0;
  if (full) {
    if (d != nullptr) tlv_wall(d, 0, nullptr);
    if (high < 0) return 11;
    if ((sub & kClipboard) != 0) {
      clipboardText(&text);
    } else if ((sub & kAllRows) != 0) {
      for (int r = 0; r <= std::min(high, sd->max_rows - 1); ++r) {
        std::string row;
        if (pse_rrow(store, r, &row)) text += row + '\n';
      }
      result = high >= sd->max_rows ? 9 : 0;
    } else {
      std::string row;
      if (pse_rrow(store, curRow, &row)) text = row + '\n';
    }
  } else {
    if (rc < 3) return 0;
    if (d != nullptr) tlv_wall(d, 0, nullptr);
    if (high < 0) return 0;
    std::string row;
    if (pse_rrow(store, curRow, &row)) text = row + '\n';
  }
  if (d == nullptr || tlv_wnid(d, kText, static_cast<int32_t>(text.size() + 1), text.c_str()) == nullptr) return 51;
  return result;
}

int pse_reinp(void) {
  if (pse_cur == nullptr || pse_cur->pb == nullptr || pse_cur->sect == nullptr) return 51;
  PSE_CUR &c = *pse_cur;
  KOZ_PB *pb = c.pb;
  SSM_SD *sd = c.sect;
  const uint32_t sub = hoi_pbu32(pb, HOI_SUB_FUN);
  const bool dialogue = (sub & kDialogue) != 0;
  const bool readOnly = pb->bytes[HOI_INPUT_PROT] != 0;
  int result = 3;
  const uint32_t entry = hoi_pbu32(pb, HOI_RC) & 0xFFFF;
  const bool insertWas = entry == 0 && slh_switch(SLH_ON, kInsert) == 1;
  auto restoreInsert = [insertWas] {
    if (!insertWas) slh_switch(SLH_OFF, kInsert);
  };
  const int high = pse_mxrow(sd);
  slh_switch(high > 0 && high >= sd->max_rows ? SLH_ON : SLH_OFF, kOverflow);
  int mode = 0;
  if (entry == 4 || entry == 6 || entry == 7) {
    mode = static_cast<int>(entry);
    hoi_pbput32(pb, HOI_RC, 3);
  }
  // The cursor: the row just behind the last line only at column 0.
  int col = static_cast<int>(hoi_pbu16(pb, HOI_CUR_COL)) - 1;
  if (col < 0 || col >= sd->cols) col = 0;
  int row = static_cast<int>(hoi_pbu16(pb, HOI_CUR_ROW)) - 1;
  if (row < 0 || row > sd->rows || (row == sd->rows && col != 0)) row = 0;
  if (col < c.in_col) col = c.in_col;
  if (mode == 4) col = c.in_col + c.frec.cursorOffset;
  c.cur_row = static_cast<int16_t>(row);
  c.cur_col = static_cast<int16_t>(col);
  if (mode == 6) {
    vth_bekb(0);
    if (pse_kack(sd) == 41) {
      restoreInsert();
      return 3;
    }
    mlh_umera();
  }
  if (const int rc = pse_rfkpb(1, c.cur_row); rc != 0) {
    restoreInsert();
    return rc;
  }
  requestKeys(sd, false);
  HOI_ROOT *root = hoi_cddr();
  if ((sub & kNoSoftKeys) != 0 || readOnly) {
    ssm_eskh(sd, 0, nullptr, nullptr, nullptr);
  } else if (root != nullptr && root->skey != nullptr) {
    const char *keys[][2] = {{"_edit1", "ps2"}, {"_edit2", "ps3"}, {"_edit3", "ps4"}, {"_edit4", "ps5"}};
    for (const auto &k : keys) {
      const char *t = hoi_custom(k[1]);
      if (t == nullptr) t = "";
      tlv_witem(root->skey, TLV_TEXT, k[0], static_cast<int32_t>(std::strlen(t) + 1), t);
    }
  }
  bool first = true, ended = false, leftChanged = false;
  int prev = c.cur_row;
  uint8_t kt = 0, kv = 0;
  auto fail = [&](int rc) {
    restoreInsert();
    return rc;
  };
  while (!ended) {
    prev = c.cur_row;
    if (c.cur_row >= sd->rows) {
      ssm_abwi(sd, c.cur_row, c.cur_col);
      if (c.cur_col == c.in_col) showRow(sd, c.cur_row);
    }
    if (!(first && mode == 4)) pse_rerow(sd, &c.frec, readOnly ? 1 : 0);
    first = false;
    if ((c.frec.flags & kChanged) != 0) {
      c.modified = 1;
      modifiedMark("+1");
    }
    c.cur_col = static_cast<int16_t>(c.in_col + c.frec.cursorOffset);
    kt = c.frec.keyType;
    kv = c.frec.keyValue & 0x7F;
    if ((sub & kLeaveChanged) != 0) {
      if (mode == 6 || mode == 7) {
        if (kt == 8 && (kv == 7 || kv == 9)) continue;
        leftChanged = true;
        break;
      }
      if ((c.frec.flags & kChanged) != 0 && leaving(kt, kv, dialogue)) {
        leftChanged = true;
        break;
      }
    }
    bool discard = false, stay = false;
    const int lastRowAllowed = sd->max_rows - 1;
    if (kt == 8) {
      switch (kv) {
        case 1:
          if (c.cur_row == 0) ended = true;
          else --c.cur_row;
          if (dialogue && c.cur_col == c.in_col) showRow(sd, c.cur_row);
          break;
        case 2:
          if (c.cur_row + 1 >= sd->max_rows) {
            c.cur_row = static_cast<int16_t>(lastRowAllowed);
            ended = true;
          } else {
            c.cur_row = static_cast<int16_t>(std::min(c.cur_row + 1, sd->rows - 1));
          }
          if (dialogue && c.cur_col == c.in_col) showRow(sd, c.cur_row);
          break;
        case 3:
          c.cur_col = static_cast<int16_t>(pse_tabpos(c.cur_col, 3));
          if (c.cur_col >= sd->cols) c.cur_col = static_cast<int16_t>(sd->cols - 1);
          break;
        case 4:
          c.cur_col = static_cast<int16_t>(std::max<int>(pse_tabpos(c.cur_col, 4), c.in_col));
          if (dialogue && c.cur_col == c.in_col) showRow(sd, c.cur_row);
          break;
        case 5:
          ended = true;
          result = 0;
          break;
        case 7:
        case 9: {
          redrawRow(sd, c.cur_row);
          c.cur_col = c.in_col;
          showRow(sd, c.cur_row);
          const int rc = pse_rfkpb(1, c.cur_row);
          if (kv == 7) {
            if (rc != 0) return fail(rc);
            break;
          }
          c.modified = 0;
          modifiedMark("+0");
          ended = discard = true;  // then as 8/15
          break;
        }
        case 8:
          // Help: with row operations left to the dialogue the input ends.
          // Otherwise the help lines; a key that leaves them with a result
          // of its own (exit, cancel) ends the input with it.
          if (dialogue) {
            ended = true;
          } else {
            uint8_t ht = 0, hv = 0;
            if (const int hrc = hth_dmlin(nullptr, &ht, &hv); hrc != 0) {
              ended = true;
              result = hrc;
              kt = ht;
              kv = static_cast<uint8_t>(hv & 0x7F);
            }
          }
          break;
        case 10:
          c.cur_col = static_cast<int16_t>(sd->cols - 1);
          break;
        case 11:
          c.cur_col = c.in_col;
          showRow(sd, c.cur_row);
          break;
        case 12:
          if (c.cur_row == 0) ended = true;
          else c.cur_row = 0;
          break;
        case 13:
          if (c.cur_row == lastRowAllowed) ended = true;
          else c.cur_row = static_cast<int16_t>(sd->rows - 1);
          break;
        case 14:
          ended = true;
          result = 3;
          break;
        case 15:
          redrawRow(sd, c.cur_row);
          c.cur_col = c.in_col;
          showRow(sd, c.cur_row);
          ended = discard = true;
          break;
        case 17:
          if (dialogue && c.cur_row == lastRowAllowed) {
            vth_bekb(0);
            break;
          }
          c.cur_col = c.in_col;
          ++c.cur_row;
          if (c.cur_row >= sd->max_rows) {
            c.cur_row = static_cast<int16_t>(lastRowAllowed);
            ended = true;
          }
          if (dialogue && c.cur_row >= sd->rows) ended = true;
          showRow(sd, c.cur_row);
          c.frec.flags |= kChanged;  // the row left is stored, which creates it
          break;
        case 21:
          if (const int rc = pse_rfkpb(2, c.cur_row); rc != 0) return fail(rc);
          pse_put(c.cur_row);
          if (dialogue) {
            ended = true;
            break;
          }
          pse_drow(sd, c.cur_row);
          if (const int rc = pse_rfkpb(1, c.cur_row); rc != 0) return fail(rc);
          stay = true;
          break;
        case 22:
          if (dialogue && pse_mxrow(sd) >= lastRowAllowed) {
            vth_bekb(0);
            break;
          }
          if (const int rc = pse_rfkpb(2, c.cur_row); rc != 0) return fail(rc);
          c.cur_col = c.in_col;
          showRow(sd, c.cur_row);
          if (dialogue) {
            ended = true;
            break;
          }
          if (const int rc = pse_irow(sd, c.cur_row); rc != 0) return fail(rc);
          if (const int rc = pse_rfkpb(1, c.cur_row); rc != 0) return fail(rc);
          stay = true;
          break;
        case 23:
          if (const int rc = pse_rfkpb(2, c.cur_row); rc != 0) return fail(rc);
          pse_put(c.cur_row);
          if (const int rc = pse_rfkpb(1, c.cur_row); rc != 0) return fail(rc);
          c.frec.flags |= kChanged;
          break;
        case 24:
          if (dialogue && pse_mxrow(sd) >= lastRowAllowed) {
            vth_bekb(0);
            break;
          }
          if (!clipboardText(nullptr)) break;
          if (const int rc = pse_rfkpb(2, c.cur_row); rc != 0) return fail(rc);
          showRow(sd, c.cur_row);
          if (dialogue) {
            ended = true;
            break;
          }
          if (const int rc = pse_irow(sd, c.cur_row); rc != 0) return fail(rc);
          pse_get(c.cur_row);
          redrawRow(sd, c.cur_row);
          if (const int rc = pse_rfkpb(1, c.cur_row); rc != 0) return fail(rc);
          c.cur_col = c.in_col;
          stay = true;
          break;
        default:
          break;
      }
    } else if (kt == 3) {
      switch (kv) {
        case 0:
          ended = true;
          result = 41;
          break;
        case 1:
          if (c.cur_col < sd->cols - 1) ++c.cur_col;
          break;
        case 2:
          if (c.cur_col > 0) --c.cur_col;
          break;
        case 8:
          c.cur_col = static_cast<int16_t>(sd->cols - 1);
          break;
        case 9:
          c.cur_col = 0;
          break;
        case 24:
          ended = discard = true;
          break;
        case 50: {
          SSM_SD *at = nullptr;
          int r = 0, cl = 0;
          const int rc = ssm_gpos(sd, &at, &r, &cl);
          if (rc == 0 && at == sd) {
            c.cur_col = static_cast<int16_t>(dialogue ? std::max<int>(cl, c.in_col) : cl);
            c.cur_row = static_cast<int16_t>(r);
          } else if (rc == 1) {
            ended = true;
            result = 3;
          }
          break;
        }
        default:
          break;
      }
    } else if (kt == 23 || kt == 25 || kt == 26 || kt == 27 || kt == 28 || kt == 30) {
      ended = true;
      result = 0;
    } else if (kt > 8) {
      ended = true;
    }
    if ((c.cur_row == prev || stay) && !ended) {
      // Still on the row: it stays loaded as typed.
      c.frec.col = c.in_col;
      c.frec.cursorOffset = c.cur_col - c.in_col;
      c.frec.displayOffset = static_cast<uint16_t>(std::max(0, c.cur_col - c.in_col));
      continue;
    }
    if (!discard)
      if (const int rc = pse_rfkpb(2, prev); rc != 0) return fail(rc);
    if (kv == 1 || kv == 12) pse_dofl();
    if (const int rc = pse_rfkpb(1, c.cur_row); rc != 0) return fail(rc);
  }
  if (leftChanged) {
    if (const int rc = pse_rfkpb(2, prev); rc != 0) return fail(rc);
    result = 4;
  }
  pb->bytes[HOI_KEY_TYPE] = kt;
  pb->bytes[HOI_KEY_VAL] = kv;
  hoi_pbput16(pb, HOI_CUR_ROW, static_cast<uint16_t>(c.cur_row + 1));
  hoi_pbput16(pb, HOI_CUR_COL, static_cast<uint16_t>(c.cur_col + 1));
  restoreInsert();
  return result;
}

int pse_receiv(KOZ_PB *pb, TLV_ADM *db, SSM_SD *sd, TLV_ADM *) {
  PSE_SR *sr = record(sd);
  if (pb == nullptr || sr == nullptr) return 90;
  if (pse_cur == nullptr && pse_init() != 0) return 51;
  pse_cur->pb = pb;
  pse_cur->data = db;
  pse_cur->sect = sd;
  pse_cur->in_col = static_cast<int16_t>(sr->in_col);
  uint32_t sub = hoi_pbu32(pb, HOI_SUB_FUN);
  if ((sub & kDialogue) != 0) {
    sub |= kLeaveChanged;
    hoi_pbput32(pb, HOI_SUB_FUN, sub);
  }
  int rc = 0;
  if ((sub & kInpOnlyHandBack) != 0) {
    if ((sub & (kAllRows | kFull)) == 0) hoi_pbput32(pb, HOI_SUB_FUN, sub | kAllRows);
    rc = pse_remem();
  } else if ((sd->sd_flags2 & SSM_SDF2_NOINPUT) != 0) {
    rc = 11;
  } else {
    rc = pse_reinp();
    hoi_pbput32(pb, HOI_RC, static_cast<uint32_t>(rc));
    if (const int h = pse_remem(); h != 0) rc = h;
  }
  hoi_pbput32(pb, HOI_RC, static_cast<uint32_t>(rc));
  return rc;
}

}  // extern "C"
