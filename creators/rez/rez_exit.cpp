// Data Section Creator: what the creator's dialogues share: their exits'
// messages, the fields of the answer an exit came with, the help reference
// check and the end of an object they rebuilt.
#include <cstring>

#include "veq/rez.h"
#include "veq/wcu.h"

namespace rez {

const char *rez_exit_fill(const char *key, std::initializer_list<FmtArg> args) {
  static std::string text;
  const std::string stored = rez_db_text(key);
  text = rez_format(stored.empty() ? std::string(key) : stored, args);
  return text.c_str();
}

std::string rez_exit_answer(KOZ_PB *pb, const char *name) {
  if (pb == nullptr) return {};
  char text[256] = {};
  std::string one(name);
  one += '\0';
  one += '\0';
  KOZ_PB *p = pb;
  if (koz_sr(8, 0, &p, reinterpret_cast<intptr_t>(one.data()), 0, reinterpret_cast<intptr_t>(text), 2,
             int(sizeof text), 0) != 0) {
    return {};
  }
  return text;
}

const char *rez_exit_help(const char *text, const char *item, bool lastComma) {
  const std::string given = text != nullptr ? text : "";
  std::string clean;
  for (char c : given) {
    if (c != ' ') clean += c;
  }
  if (clean.size() > 4 && clean.compare(clean.size() - 4, 4, ".koz") == 0) clean.resize(clean.size() - 4);
  if (clean.empty()) return nullptr;
  const auto c0 = static_cast<unsigned char>(clean[0]);
  if (!((c0 >= 'A' && c0 <= 'Z') || (c0 >= 'a' && c0 <= 'z') || c0 >= 192)) return rez_exit_fill("ERR05SECALPH", {});
  if (const size_t comma = lastComma ? clean.rfind(',') : clean.find(','); comma != std::string::npos) {
    std::string file = clean.substr(comma + 1);
    if (file.size() > 4 && file.compare(file.size() - 4, 4, ".koz") == 0) {
      file.resize(file.size() - 4);
      clean = clean.substr(0, comma + 1) + file;
    }
    if (file.size() > 10) return rez_exit_fill("ERR07FIL2LONG", {});
    if (comma > 32) return rez_exit_fill("ERR06SEC2LONG", {});
  } else if (clean.size() > 32) {
    return rez_exit_fill("ERR06SEC2LONG", {});
  }
  if (clean != given) {
    AWI_ITEM items[] = {{item, 1, clean.data(), 0}, {nullptr, 0, nullptr, 0}};
    int r = 0;
    awi(&r, 7, items);
  }
  return nullptr;
}

bool rez_form_key(int &mode, int &kt, int &kv) {
  int r = 0;
  if (awi(&r, 5, mode, static_cast<const char *const *>(nullptr)) != 0) return false;
  mode = 1;
  kt = r & 0xFFFF;
  kv = r >> 16;
  if (kt == 8 && kv == 15) dsr_01_close_down(0);
  return true;
}

void rez_file_menu(bool editor) {
  KOZ_PB *pb = awi_pb();
  const char *names[] = {"Open", "New", "Save", "Saveas", nullptr};
  const char *on = editor ? "1" : "0";
  const char *values[] = {on, on, on, on, nullptr};
  if (int rc = wcu_upd_buf_field(values, names, "skey", &pb)) dsr_01_close_down(rc);
}

bool rez_put_rebuilt(std::vector<uint8_t> &a, const uint8_t *o, uint32_t tail, uint32_t total) {
  const int32_t growth = int32_t(a.size()) - int32_t(tail);
  a.insert(a.end(), o + tail, o + total);
  for (uint32_t off : {dsc::H_STREAM, dsc::H_PICTURES, dsc::H_SECTOPTS, dsc::H_CODEAREA}) {
    if (const uint32_t v = dsc::rd16(o, off)) dsc::wr16(a.data(), off, uint32_t(int32_t(v) + growth));
  }
  dsc::wr16(a.data(), dsc::H_LENGTH, uint32_t(a.size()));
  if (a.size() > dsc::kMaxObject) {
    dsr_02_message("ERR32MAXOBJ");
    return false;
  }
  a.resize(a.size() + 72);
  st().sss = std::move(a);
  return true;
}

}  // namespace rez
