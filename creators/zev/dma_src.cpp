// The dialogues behind the buttons of a step's forms: detail forms, the
// processing-source editor (a plain-row section holding a source as lines)
// and the option forms (standard texts, argument and environment forms of
// the object files "dmcarg.koz" and "dmcenv.koz"). Each works on its own
// copy and replaces the caller's working copy only when accepted.
#include <cstdio>

#include "dma_int.h"
#include "veq/wcu_menu.h"

using namespace dma;

namespace {

bool isKey(const Block &b, int t, int v) { return b.keyType() == t && b.keyVal() == v; }

// The source item a field "<item>inp" shows, empty for other fields.
std::string sourceOf(const std::string &field) {
  const size_t at = field.find("inp");
  return at == std::string::npos ? std::string() : field.substr(0, at);
}

int rowOfItem(const std::string &item) {
  for (int n = 0; n < DMA_ROWS; ++n) {
    if (dma_rows[n].item != nullptr && item == dma_rows[n].item) return n;
  }
  return -1;
}

std::string numbered(const std::string &prefix, int n) { return prefix + std::to_string(n); }

// The numbered items "p1", "p2", ... until one is missing.
std::vector<std::string> numberedItems(TLV_ADM *items, const std::string &prefix, bool remove) {
  std::vector<std::string> out;
  for (int n = 1; has(items, numbered(prefix, n).c_str()); ++n) out.push_back(zev::text(items, numbered(prefix, n).c_str()));
  if (remove) {
    for (size_t n = 1; n <= out.size(); ++n) tlv_ditem(items, TLV_BYTES, numbered(prefix, int(n)).c_str());
  }
  return out;
}

// The prefix of a numbered source ("p1" -> "p"), empty for others.
std::string numberedPrefix(const std::string &source) {
  return !source.empty() && source.back() == '1' ? source.substr(0, source.size() - 1) : std::string();
}

int optionOfRef(TLV_ADM *items, const std::string &item) {
  if (item == "p1" && has(items, "#p1")) return 1;
  if (item == "ev" && has(items, "#ev")) return 2;
  return 0;
}

DMA_RESULT runRow(TLV_ADM *items, int type, int row) {
  return dma_rows[row].handler == DMA_SOURCE ? dma_psrc(items, type, row) : dma_dsrc(items, type, row);
}

struct Detail {
  Block &b;
  TLV_ADM *loc;
  int type;
  std::string cf;
};

// 28/2: a source and its option reference deleted after the warning.
DMA_RESULT deleteSource(Detail &d) {
  const std::string item = sourceOf(d.cf);
  const int row = item.empty() ? -1 : rowOfItem(item);
  if (row < 0 || !has(d.loc, item.c_str())) return result(0);
  const int yes = warn(dma_rows[row].warning, 0);
  if (yes < 0) return result(-yes);
  if (yes == 0) return result(0);
  const std::string prefix = numberedPrefix(item);
  if (!prefix.empty()) numberedItems(d.loc, prefix, true);
  else tlv_ditem(d.loc, TLV_BYTES, item.c_str());
  tlv_ditem(d.loc, TLV_BYTES, ("#" + item).c_str());
  return result(putField(d.b, d.cf, ""));
}

// 28/20: the details of the current field of an execute or hook step.
DMA_RESULT fieldDetails(Detail &d) {
  int row = -1;
  const std::string item = sourceOf(d.cf);
  if (d.type == 10 || (d.type == 21 && !item.empty() && item != "ho")) {
    row = item.empty() ? -1 : rowOfItem(item);
  } else if (d.type == 21) {
    if (!has(d.loc, "ho")) return result(51);
    const std::string ho = zev::text(d.loc, "ho");
    for (int n = 0; n < DMA_ROWS && row < 0; ++n) {
      if (dma_rows[n].value != nullptr && ho == dma_rows[n].value) row = n;
    }
  } else {
    return result(0);
  }
  if (row < 0) return result(0);
  const DMA_ROW &r = dma_rows[row];
  if (!has(d.loc, r.item) || (r.form == nullptr && r.source == nullptr)) return result(0);
  if (int rc = readFields(d.b, d.loc)) return result(rc);
  const int option = optionOfRef(d.loc, r.item);
  const DMA_RESULT res = option != 0 ? dma_opta(d.loc, option, 0, 0) : runRow(d.loc, d.type, row);
  if (ending(res)) return res;
  if (option == 0 && r.handler == DMA_SOURCE && !has(d.loc, r.source)) return result(putField(d.b, d.cf, ""));
  return result(0);
}

// 29/2: an argument or environment form chosen for the source.
DMA_RESULT chooseForm(Detail &d) {
  const int option = d.cf == "p1inp" ? 1 : d.cf == "evinp" ? 2 : 0;
  if (option == 0) return result(0);
  const DMA_RESULT r = dma_opta(d.loc, option, 1, 0);
  if (ending(r)) return r;
  if (r.rc == 3) return result(0);
  if (int rc = readFields(d.b, d.loc)) return result(rc);
  return result(putField(d.b, d.cf, zev::text(d.loc, option == 1 ? "#p1" : "#ev")));
}

// 29/n: a choice button of a detail form.
DMA_RESULT detailChoice(Detail &d, int n) {
  const DMA_ROW &row = dma_rows[n];
  if (row.item == nullptr) return result(0);
  const bool source = row.handler == DMA_SOURCE;
  if (!source) {
    if (int rc = putField(d.b, d.cf, dbText(d.b, displayKey(row.value != nullptr ? row.value : "")))) return result(rc);
  }
  const bool same = !has(d.loc, row.item) || (row.value != nullptr && zev::text(d.loc, row.item) == row.value) ||
                    (row.value == nullptr && source);
  if (!same) {
    const int yes = warn(row.warning, 0);
    if (yes < 0) return result(-yes);
    if (yes == 0) return result(0);
    tlv_dall(d.loc);
  }
  if (row.form == nullptr && row.source == nullptr) {
    return result(putText(d.loc, row.item, row.value != nullptr ? row.value : "") ? 0 : 51);
  }
  if (int rc = readFields(d.b, d.loc)) return result(rc);
  const DMA_RESULT r = runRow(d.loc, d.type, n);
  if (ending(r)) return r;
  if (source && !has(d.loc, row.source)) {
    if (int rc = putField(d.b, d.cf, "")) return result(rc);
  }
  if (r.rc == 3) return result(0);
  std::string shown;
  if (has(d.loc, row.item)) {
    shown = dbText(d.b, source && row.value == nullptr ? std::string("FREF") : displayKey(zev::text(d.loc, row.item)));
  }
  return result(putField(d.b, d.cf, shown));
}

// The text-editing and model-editing states of the line keys and the edit
// entries.
void textEditing(bool on) { dmm_set_line_edit_menus(on ? 1 : 2); }

}  // namespace

extern "C" {

DMA_RESULT dma_dsrc(TLV_ADM *wc, int type, int row) {
  if (wc == nullptr || row < 0 || row >= DMA_ROWS || dma_rows[row].form == nullptr) return result(51);
  const DMA_ROW &r = dma_rows[row];
  TLV_ADM *loc = copyOf(wc);
  if (loc == nullptr) return result(51);
  Closer g{loc};
  Block b;
  if (!b.ok()) return result(51);
  if (int rc = openWindow(b, r.title, r.width, r.len, r.col, r.row)) return result(rc);
  if (int rc = attach(b, r.form)) return result(rc);
  if (has(loc, r.item)) {
    if (int rc = b.call(5, 0x4001)) return result(rc);
  }
  if (int rc = send(b, loc)) return result(rc);
  Detail d{b, loc, type, {}};
  int preset = 0;
  for (;;) {
    const int rc = b.input(4, 0x4000, preset);
    if (inputEnds(rc)) return result(rc, b.extRc());
    preset = 2;
    d.cf = b.cfId();
    if (isKey(b, 8, 15)) return result(rc, 0, 8, 15);
    if (isKey(b, 8, 5) || isKey(b, 3, 24)) break;
    DMA_RESULT res = result(0);
    if (isKey(b, 8, 9)) {
      if (int r2 = b.call(5, 0x4003)) return result(r2);
      if (int r2 = send(b, loc)) return result(r2);
      preset = 0;
      continue;
    }
    if (isKey(b, 28, 2)) {
      res = deleteSource(d);
      preset = 3;
    } else if (isKey(b, 28, 20)) {
      res = fieldDetails(d);
    } else if (isKey(b, 29, 2)) {
      res = chooseForm(d);
    } else if (b.keyType() == 29 && b.keyVal() >= 3 && b.keyVal() < DMA_ROWS) {
      res = detailChoice(d, b.keyVal());
    } else {
      continue;
    }
    if (ending(res) || res.rc != 0) return res;
    b.setCf(d.cf);
  }
  if (!isKey(b, 3, 24)) {
    if (int rc = readFields(b, loc)) return result(rc);
    if (replace(wc, loc) != 0) return result(51);
    zev::markModified();
  }
  if (int rc = b.call(0x8003, 0x2000)) return result(rc);
  return result(0);
}

DMA_RESULT dma_psrc(TLV_ADM *wc, int type, int row) {
  if (wc == nullptr || row < 0 || row >= DMA_ROWS || dma_rows[row].source == nullptr) return result(51);
  const DMA_ROW &r = dma_rows[row];
  const std::string source = r.source, prefix = numberedPrefix(source);
  TLV_ADM *loc = copyOf(wc);
  if (loc == nullptr) return result(51);
  Closer g{loc};
  Block b;
  if (!b.ok()) return result(51);
  if (int rc = openWindow(b, r.title, r.width, r.len, r.col, r.row)) return result(rc);
  textEditing(true);
  for (const char *keys : {"SKACK", "SKHELP"}) {
    b.setSec(keys);
    b.setCf(std::string(keys) == "SKACK" ? "pb" : "");
    koz_put16(b.operator->(), HOI_CUR_ROW, 1);
    if (int rc = b.call(0x3805, 0x1000003)) return result(rc);
  }
  if (type == 21 && r.value != nullptr) {
    if (int rc = wcu_p_nb("ffhelp", "value", r.value, 2, b.pp())) return result(rc);
  }
  b->bytes[HOI_SEC_EXP] = 1;
  koz_put16(b.operator->(), HOI_SEC_LEN, 1);
  koz_put16(b.operator->(), HOI_SEC_WIDTH, r.lineWidth);
  koz_put16(b.operator->(), HOI_SEC_MLEN, 100);
  b.setSec("");
  if (int rc = b.call(0x4007, 0x101)) return result(rc);
  // The start text; the items it shows leave the copy.
  std::string start;
  if (has(loc, source.c_str())) {
    if (!prefix.empty()) {
      start = linesText(numberedItems(loc, prefix, true));
    } else {
      start = source == "it" ? zev::text(loc, "it") : listText(zev::text(loc, source.c_str()));
      tlv_ditem(loc, TLV_BYTES, source.c_str());
    }
  }
  auto show = [&]() {
    if (koz_sr(3, 0x80, b.pp(), reinterpret_cast<intptr_t>(start.c_str()), KOZ_IT_TEXT, int(start.size())) != 0)
      return 51;
    return b.call(0x0105, 4);
  };
  if (!start.empty()) {
    if (int rc = show()) return result(rc);
  }
  int preset = 0, rc = 0;
  for (;;) {
    rc = b.input(0x0104, 4, preset);
    if ((rc == 4 && b.extRc() == 5) || rc > 14) return result(rc, b.extRc());
    if (isKey(b, 8, 15)) return result(rc, 0, 8, 15);
    if (isKey(b, 8, 5) || isKey(b, 3, 24)) break;
    if (isKey(b, 8, 9) && !start.empty()) {
      if (int r2 = show()) return result(r2);
    }
    preset = 3;
  }
  const bool cancelled = isKey(b, 3, 24);
  if (!cancelled) {
    if (rc == 11) {
      if (source != r.item) tlv_ditem(loc, TLV_BYTES, r.item);
    } else {
      void *data = nullptr;
      int length = 0;
      if (koz_sr(20, 0, b.pp(), reinterpret_cast<intptr_t>(&data), KOZ_IT_TEXT,
                 reinterpret_cast<intptr_t>(&length)) != 0 ||
          data == nullptr)
        return result(51);
      std::string text(static_cast<const char *>(data), size_t(length > 0 ? length : 0));
      if (const size_t nul = text.find('\0'); nul != std::string::npos) text.resize(nul);
      bool ok = true;
      if (!prefix.empty()) {
        const std::vector<std::string> lines = textLines(text);
        for (size_t n = 0; n < lines.size() && ok; ++n) ok = putText(loc, numbered(prefix, int(n) + 1), lines[n]);
      } else {
        ok = putText(loc, source, source == "it" ? text : textList(text));
      }
      if (ok && source != r.item) ok = putText(loc, r.item, r.value != nullptr ? r.value : "");
      if (!ok) return result(51);
    }
    if (source == r.item) tlv_ditem(loc, TLV_BYTES, ("#" + source).c_str());
    if (replace(wc, loc) != 0) return result(51);
    zev::markModified();
  }
  textEditing(false);
  if (int r2 = b.call(0x8003, 0x2000)) return result(r2);
  return result(cancelled ? 3 : 0);
}

DMA_RESULT dma_opta(TLV_ADM *wc, int option, int edit, uint16_t dialNo) {
  if (wc == nullptr || option < 0 || option > 2) return result(51);
  static const char *const kFiles[] = {nullptr, "dmcarg.koz", "dmcenv.koz"};
  static const char *const kRefs[] = {nullptr, "#p1", "#ev"};
  static const char *const kTitles[] = {"STXTITLE", "EPPTITLE", "EEVTITLE"};
  static const char *const kSources[] = {nullptr, "p1", "ev"};
  TLV_ADM *loc = copyOf(wc);
  TLV_ADM *pairs = tlv_open(nullptr, 512, 0, nullptr, 0, nullptr);
  Closer g1{loc}, g2{pairs};
  if (loc == nullptr || pairs == nullptr) return result(51);
  Block b;
  if (!b.ok()) return result(51);
  koz_put16(b.operator->(), HOI_DIAL_NO, dialNo);
  // The argument and environment forms lie in their own object files: the
  // runtime takes a dialogue's object file (item 0xC704) when the dialogue
  // is opened, so such a form gets a dialogue of its own on that file,
  // closed when the form goes. The object menu and its messages run in it
  // too: the runtime keeps the last block a dialogue was called with, and
  // closing this dialogue attaches the caller's again through that block,
  // which must not be one freed meanwhile.
  struct FileDialogue {
    Block &b;
    bool open = false;
    ~FileDialogue() {
      if (open) b.call(0x8003, 0x4000);
    }
  } fileDialogue{b};
  uint16_t formDial = dialNo;
  if (option != 0) {
    if (koz_sr(3, 0x80, b.pp(), reinterpret_cast<intptr_t>(kFiles[option]), KOZ_IT_FILE, 0) != 0) return result(51);
    if (int rc = b.call(0x8002, 1)) return result(rc);
    fileDialogue.open = true;
    formDial = koz_u16(b.operator->(), HOI_DIAL_NO);
  }
  std::string form = "STDTXT";
  if (option != 0) {
    if (edit == 0 && has(loc, kRefs[option])) {
      form = zev::text(loc, kRefs[option]);
    } else {
      for (;;) {
        std::string chosen;
        int kt = 0, kv = 0;
        const int r = wcu_obj_menu(kFiles[option], 'S', chosen, &kt, &kv, formDial, 0);
        if (r > 3) return result(51);
        if (r == 3) {
          if (kt == 8 && kv == 15) {
            if (zev_modified == 0) return result(3, 0, 8, 15);
            const int yes = warn(1, formDial);
            if (yes < 0) return result(-yes);
            if (yes == 1) return result(3, 0, 8, 15);
            continue;
          }
          if (kt == 0 && kv == 0) {
            int answer = 0;
            if (int rc = wcu_message(zev_msg, "ERR42EMLI", &answer, formDial)) return result(rc);
          }
          return result(3);
        }
        if (chosen.empty()) return result(3);
        form = chosen;
        break;
      }
    }
  }
  if (int rc = openWindow(b, kTitles[option], 0, 0, -2, -2)) return result(rc);
  if (int rc = attach(b, form.c_str())) return result(rc);
  if (option == 2) {
    for (const auto &[name, value] : envFields(zev::text(loc, "ev"))) {
      if (!putText(pairs, name, value)) return result(51);
    }
  }
  TLV_ADM *shown = option == 2 ? pairs : loc;
  if (int rc = send(b, shown)) return result(rc);
  int preset = 0;
  bool cancelled = false;
  for (;;) {
    const int rc = b.input(4, 0x4000, preset);
    if ((rc == 4 && b.extRc() == 5) || rc > 14) return result(rc, b.extRc());
    preset = 2;
    if (b.keyType() == 0 || isKey(b, 3, 24)) {
      cancelled = true;
      break;
    }
    if (isKey(b, 8, 15)) {
      if (zev_modified == 0) return result(rc, 0, 8, 15);
      const int yes = warn(1, formDial);
      if (yes < 0) return result(-yes);
      if (yes == 1) return result(3, 0, 8, 15);
    } else if (isKey(b, 8, 9)) {
      if (int r2 = b.call(5, 0x4003)) return result(r2);
      if (int r2 = send(b, shown)) return result(r2);
      preset = 0;
    } else if (isKey(b, 8, 5)) {
      break;
    }
  }
  if (!cancelled) {
    if (option == 2) {
      tlv_dall(pairs);
      if (int rc = readFields(b, pairs)) return result(rc);
      std::map<std::string, std::string> fields;
      for (int n = 1; n <= 100; ++n) {
        for (const char *p : {"E", "e"}) {
          const std::string name = numbered(p, n);
          if (has(pairs, name.c_str())) fields[name] = zev::text(pairs, name.c_str());
        }
      }
      if (!putText(loc, "ev", envJoin(fields))) return result(51);
    } else if (int rc = readFields(b, loc)) {
      return result(rc);
    }
    tlv_dall(wc);
    tlv_dempty(loc);
    if (option != 0) {
      if (has(loc, kSources[option])) {
        if (!putText(loc, kRefs[option], form)) return result(51);
      } else {
        tlv_ditem(loc, TLV_BYTES, kRefs[option]);
      }
    }
    if (replace(wc, loc) != 0) return result(51);
  }
  if (int rc = b.call(0x8003, 0x2000)) return result(rc);
  return result(cancelled ? 3 : 0);
}

}  // extern "C"
