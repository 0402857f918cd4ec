// The creators' list menus (veq/wcu_menu.h).
#include "veq/wcu_menu.h"

#include <cstring>
#include <filesystem>
#include <system_error>

#include "veq/bind_fih.h"
#include "veq/wcu.h"

namespace {

struct Block {
  KOZ_PB *pb = nullptr;
  ~Block() {
    if (pb != nullptr) koz_sr(2, 0, &pb);
  }
};

int menuRcOf(KOZ_PB *pb) { return koz_s16(pb, HOI_RC); }

bool printable(unsigned char c) { return (c >= 0x20 && c <= 0x7E) || c >= 0xA0; }

}  // namespace

int wcu_menu(const std::string &list, std::string &chosen, int *keyType, int *keyValue, int dialNo, int quitMode) {
  chosen.clear();
  Block b;
  if (koz_sr(1, 0, &b.pb, 512) != 0 || b.pb == nullptr) return 51;
  koz_put16(b.pb, HOI_DIAL_NO, dialNo);
  koz_put16(b.pb, HOI_CUR_ROW, 1);
  koz_put16(b.pb, HOI_CUR_COL, 30);
  koz_func(0x8002, 0x2000, &b.pb);
  if (const int rc = menuRcOf(b.pb); rc != 0) return rc;
  koz_func(0x4007, 0x80000201, &b.pb);
  int rc = menuRcOf(b.pb);
  bool first = true;
  for (size_t at = 0; rc == 0 && at < list.size();) {
    while (at < list.size() && !printable(static_cast<unsigned char>(list[at]))) ++at;
    size_t end = at;
    while (end < list.size() && printable(static_cast<unsigned char>(list[end]))) ++end;
    if (end > at) {
      const std::string line = list.substr(at, end - at);
      // Each line is an entry's main text ("mn"), which choice 2 hands
      // back in cf_id when the entry is taken.
      rc = koz_sr(16, first ? 0x80 : 1, &b.pb, 0, 0, reinterpret_cast<intptr_t>(line.c_str()), 0, 0, 2);
      first = false;
    }
    at = end;
  }
  if (rc == 0) {
    koz_func(0x205, 0x60000004, &b.pb);
    rc = menuRcOf(b.pb);
  }
  int result = rc;
  for (int rounds = 0; rc == 0 && rounds < 100000; ++rounds) {
    koz_func(0x204, 0, &b.pb);
    const int r = menuRcOf(b.pb);
    const int kt = b.pb->bytes[HOI_KEY_TYPE], kv = b.pb->bytes[HOI_KEY_VAL];
    if (r >= 4) {
      result = r;
      break;
    }
    if (r == 0) {
      char name[HOI_CF_ID_SIZE] = {};
      koz_gets(b.pb, HOI_CF_ID, HOI_CF_ID_SIZE, name);
      chosen = name;
      while (!chosen.empty() && chosen.back() == ' ') chosen.pop_back();
      result = 0;
      break;
    }
    if (kt == 3 && kv == 24) {
      result = 3;
      break;
    }
    if (r == 3 && kt == 8 && kv == 15) {
      if (quitMode == 0) {
        result = 3;
        break;
      }
      KOZ_PB *pb = b.pb;
      if (wcu_message("WRN01QUIT", &pb) == 1) {
        result = 3;
        break;
      }
    }
  }
  if (keyType != nullptr) *keyType = b.pb->bytes[HOI_KEY_TYPE];
  if (keyValue != nullptr) *keyValue = b.pb->bytes[HOI_KEY_VAL];
  koz_func(0x8003, 0x2000, &b.pb);
  return result;
}

int wcu_obj_menu(const char *file, int letter, std::string &chosen, int *keyType, int *keyValue, int dialNo,
                 int quitMode) {
  chosen.clear();
  if (keyType != nullptr) *keyType = 0;
  if (keyValue != nullptr) *keyValue = 0;
  uint8_t *buf = nullptr;
  if (fih_BufAlloc(4800, &buf) != 0 || buf == nullptr) return 51;
  int32_t *status = nullptr;
  const int rc = fih_Query(&status, letter, file != nullptr ? file : "", &buf, nullptr);
  std::string names;
  if (rc == 0) {
    int16_t size = 0;
    fih_BufSize(&buf, &size);
    const char *p = reinterpret_cast<const char *>(buf);
    names.assign(p, strnlen(p, size_t(uint16_t(size))));
  }
  fih_BufFree(&buf);
  if (rc == 20 || (rc == 0 && names.find_first_not_of("\n ") == std::string::npos)) return 3;
  if (rc != 0) return rc;
  return wcu_menu(names, chosen, keyType, keyValue, dialNo, quitMode);
}

int wcu_fil_menu(std::string &chosen, int *keyType, int *keyValue, int dialNo, int quitMode) {
  chosen.clear();
  if (keyType != nullptr) *keyType = 0;
  if (keyValue != nullptr) *keyValue = 0;
  uint8_t *buf = nullptr;
  if (fih_BufAlloc(4096, &buf) != 0 || buf == nullptr) return 51;
  int32_t *status = nullptr;
  std::string path;
  if (fih_Path(&status, &buf) == 0) {
    int16_t size = 0;
    fih_BufSize(&buf, &size);
    const char *p = reinterpret_cast<const char *>(buf);
    path.assign(p, strnlen(p, size_t(uint16_t(size))));
  }
  fih_BufFree(&buf);
  std::string list;
  for (size_t at = 0; at <= path.size();) {
    size_t end = path.find(';', at);
    if (end == std::string::npos) end = path.size();
    const std::string dir = path.substr(at, end - at);
    at = end + 1;
    if (dir.empty()) continue;
    std::error_code ec;
    for (const auto &e : std::filesystem::directory_iterator(dir, ec)) {
      if (e.is_directory(ec)) list += e.path().filename().string() + "\n";
    }
  }
  if (list.empty()) return 3;
  return wcu_menu(list, chosen, keyType, keyValue, dialNo, quitMode);
}
