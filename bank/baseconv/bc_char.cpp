// ConverChar: hexadecimal digits packed into bytes, zero bytes passed as
// 0xFF with their positions listed apart.
#include <cstdio>
#include <cstring>
#include <string>

#include "veq/baseconv.h"
#include "veq/dllkit.h"

namespace {

constexpr const char *kTag = "ConverChar";

int nibble(char c) { return c <= '9' ? c - '0' : c - 'A' + 10; }

}  // namespace

extern "C" VEQ_API int32_t ConverChar(const char *hex, char *packed, char *nulls) {
  dll_trace trace(kTag);
  const std::string in = hex ? hex : "";
  dll_log(3, kTag, "Par\xA0metros: Hex desempaq: '%s'\n", in.c_str());
  for (std::size_t i = 0; i < in.size(); ++i) {
    const char c = in[i];
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) {
      dll_log(1, kTag, "El car\xA0" "cter %zu de la cadena de entrada no es hexadecimal\n", i + 1);
      return 4;
    }
  }
  const std::string work = in.size() % 2 ? "0" + in : in;
  // The sizes the packed text and the list may reach.
  const std::size_t packed_size = (in.size() + 10) / 2, list_size = (in.size() + 10) * 6;
  std::string bytes, list;
  for (std::size_t i = 0; i < work.size(); i += 2) {
    unsigned char b = static_cast<unsigned char>(nibble(work[i]) * 16 + nibble(work[i + 1]));
    dll_log(5, kTag, "Le\xA1" "do un byte de la cadena de entrada: 0x%X\n", b);
    const std::size_t pos = i / 2 + 1;
    if (b == 0) {
      dll_log(5, kTag, "Le\xA1" "do un byte nulo en la posici\xA2n %zu\n", pos);
      const std::string entry = (list.empty() ? "" : ",") + std::to_string(pos);
      if (list.size() + entry.size() + 2 >= list_size) {
        dll_log(1, kTag, "Se ha desbordado la lista de nulos!! Tama\xA4o: %zu\n", list_size);
        return 1;
      }
      list += entry;
      b = 0xFF;
    }
    if (bytes.size() + 1 >= packed_size - 2) {
      dll_log(1, kTag, "Se ha desbordado la cadena de salida !! Tama\xA4o: %zu\n", packed_size);
      return 3;
    }
    bytes += static_cast<char>(b);
  }
  dll_log(4, kTag, "Cadena empaquetada: '%s', Cadena de posiciones nulas: '%s'\n", bytes.c_str(), list.c_str());
  if (packed) std::memcpy(packed, bytes.c_str(), bytes.size() + 1);
  if (nulls) std::memcpy(nulls, list.c_str(), list.size() + 1);
  return 0;
}
