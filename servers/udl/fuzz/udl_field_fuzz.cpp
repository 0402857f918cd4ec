// Fuzz target: data sections, templates and field definitions given as a
// parameter, from random bytes. The first byte chooses the analysis.
#include "udl_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1 || size > 65520) return 0;
  udlfuzz::setUp();
  const uint8_t kind = data[0] % 3;
  ++data, --size;
  using namespace veq::udl;
  const auto items = udlfuzz::items(data, size);
  if (kind == 0) {
    UdlObject *ds = udl_new(UDL_DATA_SECT, "app::lib.main");
    if (udl_analyze_ds(ds, items) == 0) udl_load();
  } else if (kind == 1) {
    udl_analyze_template(items);
  } else {
    udl_analyze_fielddef(items);
  }
  udl_delete();
  return 0;
}
