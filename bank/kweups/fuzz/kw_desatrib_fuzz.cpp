// Fuzz target: desatrib of any bytes, into "retd" and into a named buffer,
// on a properties table loaded once with codes across the byte range ('^'
// and the escape letters among them).
#include "kw_int.h"
#include "upf_fuzz.h"

namespace {

bool loaded() {
  upffuzz::start();
  const std::string attrs = "0001CLAVE1!0A*0100!\n0002CLAVE2!5E*0100!\n";
  const std::string props = "0AFECH0006010\n0BIMPO1001015\n4FOOOO0000119\n5ECIRC0000010\n6DMMMM0000010\n"
                            "FFFINA0000010\n01UNO 0000010\n";
  return compbuf_inicializa(upffuzz::file(0, attrs).c_str(), upffuzz::file(1, props).c_str()) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const bool ok = loaded();
  if (!ok) return 0;
  upffuzz::reply().clear();
  const std::string text(reinterpret_cast<const char *>(data), size);
  kwe::desatrib_texto(text, "retd");
  upffuzz::call({"desatrib", text.substr(0, text.find('\0')), "campos"});
  return 0;
}
