// Pictures, values and lists come from the dialogue: a random picture text
// and a random value go through the picture match, the display form and the
// buffer form, and straight through the edit template's copy and edit
// phases; the value is also parsed as a comma list, as a value-set list
// and as a tab control's page list.
// Every result must stay inside its buffers. The first byte splits
// the input into picture and value and chooses separator, flags and mode.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "dbr_int.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 2) return 0;
  uint8_t ctl = data[0];
  size_t split = 1 + (size - 1) * (ctl & 0x0F) / 15;
  std::string pic(reinterpret_cast<const char *>(data + 1), split - 1);
  std::string value(reinterpret_cast<const char *>(data + split), size - split);
  pic = pic.c_str();  // texts end at their first NUL
  value = value.c_str();
  char sep = (ctl & 0x10) ? ',' : '.';
  int decimalEntered = (ctl >> 5) & 1, automatic = (ctl >> 6) & 1;

  dbr_pict *p = dbr_pictNew(pic.c_str());
  if (!p) return 0;
  dbr_pictMatch(p, value.c_str(), sep, decimalEntered);
  FET_TEMPLATE t;
  fet_ifd(&t, nullptr);
  t.dsep = sep;
  int out = 0;
  char *d = dbr_edit_getFormatedCtrlData(value.c_str(), p, decimalEntered, automatic, &t, &out);
  dbr_edit_freeFormatedCtrlData(value.c_str(), d);
  d = dbr_edit_getFormatedBufferData(value.c_str(), p, decimalEntered, automatic, &t, &out);
  dbr_edit_freeFormatedBufferData(value.c_str(), d);
  int owned = 0;
  char *u = dbr_edit_getUnformatedCtrlData(value.c_str(), p, &owned);
  int32_t s = static_cast<int32_t>(value.size() / 3), e = static_cast<int32_t>(value.size());
  if (u) updateSelPos(nullptr, value.c_str(), u, p, sep, &s, &e);
  dbr_edit_freeUnformatedCtrlData(u, owned);
  dbr_pictDelete(p);

  // The two phases alone, with the work field and output sized as callers do.
  FET_TEMPLATE f;
  fet_ifd(&f, nullptr);
  f.mode = static_cast<uint8_t>(1 + (ctl >> 7) * 2);
  f.mask = (ctl >> 6) & 1;
  fet_mfd(&f, pic.c_str(), 0);
  std::vector<char> work(std::max<size_t>(value.size(), f.workLen) + 4), edited(pic.size() + 4);
  fet_fcopy(static_cast<int>(value.size()), value.c_str(), f.kind, f.workLen, work.data(), f.hasDec, f.varDec,
            f.decimals, f.dsep);
  fet_edfld(&f, work.data(), pic.c_str(), edited.data());
  char dest[64];
  fet_ftvar(value.c_str(), pic.c_str(), f.mode, dest, sizeof dest, nullptr);

  if (auto l = dbr_stcvInitTxar(0, value.c_str()))
    for (size_t i = 0; i < l->entries.size(); ++i) (void)std::strlen(l->text(i));
  if (auto v = dbr_stcvInitVsar(0, value.c_str()))
    for (const dbr_vsentry &c : v->entries) (void)(std::strlen(v->text(c.display)) + std::strlen(v->text(c.value)));
  std::vector<dbr_tabentry> pages;
  int rc = dbr_tabParseList(value.c_str(), pages);
  if (rc < 0 || rc > 4) __builtin_trap();
  for (const dbr_tabentry &e : pages)
    if (e.set < 0 || e.set > 0x7FFF || e.tab < 0 || e.tab > 0x7FFF) __builtin_trap();
  return 0;
}
