// Fuzz target: a field's tagged text (items without '>', numbers of any
// length, nested tagged values, colours and fonts), its tagged form built
// again and the field packed and read back.
#include <cstddef>
#include <cstdint>
#include <string>

#include "veq/ged.h"
#include "veq/sdp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static gedStepField def("Comment", 0);
  static gedStepTypeField link(&def);
  std::string text(reinterpret_cast<const char *>(data), size);
  gedGraphField f(nullptr, nullptr, &link);
  f.ParseString(text.c_str());
  f.Text(text.c_str());
  std::string colour = text;
  long c = 0;
  ColorRefFromString(colour.data(), &c);
  if (c < 0 || c > 0xFFFFFF) __builtin_trap();
  if (f.textColor > 0xFFFFFF || f.backColor > 0xFFFFFF) __builtin_trap();
  const std::string tagged = f.SgmlContents();
  if (static_cast<long>(tagged.size()) != f.SgmlContentsLength()) __builtin_trap();
  SDP_ADM *p = sdp_open(nullptr, 64);
  if (p && f.Pack(p)) {
    gedGraphField back(nullptr, nullptr, &link);
    SDP_ADM *r = sdp_oprdl(nullptr, sdp_buffer(p), sdp_bufused(p));
    if (!r) __builtin_trap();
    back.Unpack(r);  // an empty field's constructor cannot be entered
    if (back.SgmlContentsLength() != f.SgmlContentsLength() && f.OwnText() && f.OwnText()[0] != '<' &&
        f.OwnText()[0] != '"')
      __builtin_trap();
    sdp_close(r);
  }
  if (p) sdp_close(p);
  return 0;
}
