// Fuzz target: the form merge over a form and data of its own. The input
// splits at its first NUL byte: the form before it, then lines
// "name=value" that become the items of the data buffer (a first byte of
// 'N' makes an item a signed number). Tags and the longest text come from
// the form's first bytes. Nothing may read outside the form or the buffer,
// and every merge ends.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "efu.h"
#include "veq/bind.h"
#include "veq/bind_tlv.h"
#include "veq/tlv_levl.h"

using namespace veq::tdp;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static bool opened = comOpenDll() != nullptr;
  if (!opened) return 0;
  const std::string_view in(reinterpret_cast<const char *>(data), size);
  const std::size_t nul = in.find('\0');
  const std::string_view form = in.substr(0, nul);
  const std::string_view rest = nul == std::string_view::npos ? std::string_view{} : in.substr(nul + 1);

  TLV_ADM *top = tlv_open(nullptr, 0, 0, nullptr, 0, nullptr);
  if (!top) return 0;
  TLV_ADM *lvl = tlvloa(top->ctx, top, 0xB456, nullptr, nullptr);
  for (std::size_t at = 0; lvl && at < rest.size();) {
    std::size_t lf = rest.find('\n', at);
    if (lf == std::string_view::npos) lf = rest.size();
    std::string line(rest.substr(at, lf - at));
    at = lf + 1;
    uint16_t type = TLV_TEXT;
    if (!line.empty() && line[0] == 'N') type = TLV_NUMBER, line.erase(0, 1);
    const std::size_t eq = line.find('=');
    if (eq == 0 || eq == std::string::npos) continue;
    const std::string name = line.substr(0, eq), value = line.substr(eq + 1);
    if (name.find('\0') != std::string::npos || value.find('\0') != std::string::npos) continue;
    tlv_wapp(lvl, type, name.c_str(), 0, value.c_str());
  }
  if (lvl) tlv_lcl(lvl);

  EfuSymbols table;
  table[0xE1] = efu_symtext("<27>(s1B");
  table['%'] = efu_symtext(std::string(form.substr(0, 8)));
  EfuMergeSpec spec;
  spec.symbols = &table;
  if (form.size() > 2 && form[0] == '!') {
    spec.startTag = std::string(1, form[1]);
    spec.endTag = std::string(1, form[2]);
    spec.maxText = form.size() > 3 ? static_cast<unsigned char>(form[3]) : 0;
  }
  EfuData d(reinterpret_cast<const char *>(top->start));
  std::string out;
  efu_exec(form, d, spec, out);
  for (const char *t : {"%a", "%%", "plain"}) efu_gdat(t, d);
  tlv_close(top);
  return 0;
}
