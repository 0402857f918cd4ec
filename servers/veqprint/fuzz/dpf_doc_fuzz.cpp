// Fuzz target: a document and a page-layout model of their own. The input
// splits at its first NUL byte pair: the document's bytes before it, the
// model's items behind it. The document is prepared as document_print does
// (its model then falls back, none being on disk), and the model is
// attached and walked with a formatter that finishes after a few pages.
// Nothing may read outside either, and every walk ends.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "dpf.h"
#include "tdp_prt.h"
#include "veq/bind.h"

using namespace veq::tdp;

namespace {
struct Pages : GipHandler {
  int pages = 0;
  int page(const DpfItem &, const DpfItem &settings) override { return settings.constr() ? 0 : 0; }
  int frame(const DpfItem &, const DpfItem &) override { return 0; }
  int compose() override { return ++pages >= 20 ? kDpfDone : 0; }
  bool finished() const override { return pages >= 20; }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static bool opened = comOpenDll() != nullptr;
  if (!opened) return 0;
  const std::string_view in(reinterpret_cast<const char *>(data), size);
  const std::size_t cut = in.find(std::string_view("\0\0", 2));
  const std::string_view doc = in.substr(0, cut);
  const std::string_view rest = cut == std::string_view::npos ? std::string_view{} : in.substr(cut + 2);

  DpfInitFmt("fuzz");
  dpf_state().doc.assign(doc.begin(), doc.end());
  dpf_prep();
  dpf_close();

  std::vector<uint8_t> model{0xB4, 0x5E, 0, 0};
  model.insert(model.end(), rest.begin(), rest.end());
  if (model.size() <= 0xFFFF) {
    model[2] = static_cast<uint8_t>(model.size() >> 8);
    model[3] = static_cast<uint8_t>(model.size());
  }
  gip_init();
  gip_open();
  if (gip_atta({}, model) == 0) {
    Pages h;
    gip_gpro(h);
  }
  gip_clos();
  gip_kill();
  return 0;
}
