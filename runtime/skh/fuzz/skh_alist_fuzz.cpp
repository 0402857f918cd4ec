// Soft-key texts from random bytes: the input, cut at its first NUL into
// an action list and a second text, is parsed as an action list, a "k"
// argument, a model reference and a label. Every result must stay inside
// its buffers and be a NUL-terminated text. The whole input is also taken
// as a soft-key set: converted, and its levels read before and after.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "veq/skh_alist.h"
#include "veq/skh_set.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string all(reinterpret_cast<const char *>(data), size);
  const size_t nul = all.find('\0');
  const std::string list = all.substr(0, nul);
  const std::string other = nul == std::string::npos ? std::string() : all.substr(nul + 1).c_str();
  std::vector<SKH_AELEM> elems(8);
  const int n = skh_alist(list.c_str(), other.c_str(), 1, size & 1, elems.data(), static_cast<int>(elems.size()));
  if (n < 0 || n > 8) __builtin_trap();
  for (int i = 0; i < n; ++i) {
    if (std::strlen(elems[i].name) == 0 || std::strlen(elems[i].directory) > SKH_DIR_MAX) __builtin_trap();
    if (elems[i].level < 1 || elems[i].level > SKH_LEVEL_MAX) __builtin_trap();
  }
  int t = -2, v = -2;
  if (skh_kval(list.c_str(), &t, &v) == 0 && (t < 0 || t > 255 || v < 0 || v > 255)) __builtin_trap();
  char ref[16], second[8], buffer[8];
  if (skh_mref(list.c_str(), other.c_str(), ref, sizeof ref, second, sizeof second, buffer, sizeof buffer) == 0 &&
      (std::strlen(ref) >= sizeof ref || std::strlen(second) >= sizeof second || std::strlen(buffer) >= sizeof buffer))
    __builtin_trap();
  SKH_LABEL label;
  skh_label(list.c_str(), &label);
  if (std::strlen(label.text) >= sizeof label.text || std::strlen(label.accel) >= sizeof label.accel) __builtin_trap();
  skh_toggle(list.c_str());
  skh_lmatch(list.c_str(), other.c_str());
  const int32_t limit = skh_plimit(list.c_str());
  if (limit < 0 || limit > 204800) __builtin_trap();

  std::vector<uint8_t> set;
  std::vector<SKH_KEY> keys;
  const auto length = static_cast<int32_t>(size);
  const int conv = skh_conv(data, length, set);
  if (conv != 0 && conv != 27 && conv != 51) __builtin_trap();
  for (int level = 0; level < 3; ++level) {
    skh_skeys(data, length, level, keys, nullptr);
    if (conv == 0) {
      std::string label;
      const int rc = skh_skeys(set.data(), static_cast<int32_t>(set.size()), level, keys, &label);
      if (rc != 0 && rc != 90) __builtin_trap();
      for (const SKH_KEY &k : keys)
        if (k.index < 0 || k.index > 254) __builtin_trap();
    }
  }
  return 0;
}
