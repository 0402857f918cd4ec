// Soft-key texts from random bytes: the input, cut at its first NUL into
// an action list and a second text, is parsed as an action list, a "k"
// argument, a model reference and a label. Every result must stay inside
// its buffers and be a NUL-terminated text. The whole input is also taken
// as a soft-key set: converted, and its levels read before and after; a set
// that converts is loaded into a bar, which answers soft-key events of
// every value (keys past the level's, missing items), and is built into the
// lines of a drop-down list.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "../tests/skh_setfile.h"
#include "veq/skh.h"
#include "veq/skh_alist.h"
#include "veq/skh_set.h"

namespace {

// Loads a converted set into a bar that answers every soft-key event and is
// built into drop-down lines, when its keys need no runtime around them.
void answerAll(std::vector<uint8_t> set);

// A well-formed set from the input: two levels of up to 24 keys whose
// labels, actions and arguments are pieces of the input (cut at 0x01), the
// actions made texts, keys, level switches.
std::vector<uint8_t> builtSet(const std::string &all) {
  std::vector<std::string> pieces;
  size_t at = 0;
  while (at <= all.size() && pieces.size() < 96) {
    const size_t cut = all.find('\x01', at);
    pieces.push_back(all.substr(at, cut == std::string::npos ? std::string::npos : cut - at));
    if (cut == std::string::npos) break;
    at = cut + 1;
  }
  skhtest::Bytes levels[2];
  for (size_t i = 0; i + 3 < pieces.size(); i += 4) {
    const std::string label = "L" + pieces[i];
    const char a = "TtksS"[static_cast<unsigned char>(pieces[i + 1].empty() ? 0 : pieces[i + 1][0]) % 5];
    const std::string act = std::string(1, a) + pieces[i + 1];
    const std::string arg = pieces[i + 2];
    const int n = static_cast<int>((i / 4) % 24);
    const skhtest::Bytes k = skhtest::key(n, label, act, arg, act, pieces[i + 3]);
    skhtest::Bytes &lv = levels[(i / 4) & 1];
    lv.insert(lv.end(), k.begin(), k.end());
  }
  const skhtest::Bytes object = skhtest::levels({levels[0], levels[1]});
  std::vector<uint8_t> set;
  if (skh_conv(object.data(), static_cast<int32_t>(object.size()), set) != 0) __builtin_trap();
  return set;
}

}  // namespace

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
  answerAll(builtSet(all));
  if (conv != 0) return 0;
  answerAll(std::move(set));
  return 0;
}

namespace {

void answerAll(std::vector<uint8_t> set) {
  std::vector<SKH_KEY> keys;
  // Actions that reach the runtime's dialogues, buffers or interpreter
  // (fields, models, subroutines, indicators, '%' references) have no
  // runtime here: a set with such a key is only loaded.
  std::vector<SKH_KEY> every;
  for (int level = 1; level < 4; ++level)
    if (skh_skeys(set.data(), static_cast<int32_t>(set.size()), level, keys, nullptr) == 0)
      every.insert(every.end(), keys.begin(), keys.end());
  bool plain = true;
  for (const SKH_KEY &k : every)
    for (int w = 0; w < 2; ++w) {
      const std::string &a = k.action[w];
      if (!a.empty() && std::strchr("TtksS", a[0]) == nullptr) plain = false;
      if ((!a.empty() && a[0] == '%') || (!k.argument[w].empty() && k.argument[w][0] == '%')) plain = false;
      if (!k.label.empty() && (k.label[0] == '@' || k.label[0] == '%')) plain = false;
    }
  SKH_BAR *bar = nullptr;
  if (skh_qinsSet(1, "FUZZ", "D", std::move(set), &bar) != 0 || bar == nullptr) return;
  for (int value = plain ? 0 : 256; value < 256; ++value) {
    skh_qline(1, bar, nullptr);  // each event on the home level (keys of level 1 were checked)
    skh_qset(0, nullptr, bar);
    char text[64] = "";
    int kt = -1, kv = -1;
    const int rc = skh_getkey(value & 1 ? 3 : 4, value, text, sizeof text, &kt, &kv);
    if (rc != 0 && rc != -1) __builtin_trap();
    if (std::strlen(text) >= sizeof text) __builtin_trap();
  }
  if (plain) {
    skh_qtype(bar, 8, nullptr, -1);
    skh_qaab(nullptr, nullptr, bar);
    for (int32_t line = -1; line < 300; ++line)
      if (const int key = skh_xddl(line); key < -1 || key > 254) __builtin_trap();
  }
  skh_qdel(bar);
}

}  // namespace
