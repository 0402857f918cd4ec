// Customizing objects, messages by key, one-item buffer access, option
// letters and the start names of a creator (veq/wcu_cust.h).
#include "veq/wcu_cust.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "veq/awi.h"
#include "veq/bind_tlv.h"
#include "veq/tlv_levl.h"
#include "veq/wcu.h"

namespace {

int run(KOZ_PB **pb, uint16_t mainFun, uint32_t subFun) {
  const int r = koz_func(mainFun, subFun, pb);
  if (r == 90 || r == 99) return r;
  return koz_s16(*pb, HOI_RC);
}

bool nameOk(const char *name) { return name != nullptr && name[0] != '\0' && std::strlen(name) <= WCU_NAME_MAX; }

// Reads one item after the receive (mainFun, subFun) into dest.
int getOne(const char *name, char *dest, KOZ_PB **pb, uint16_t mainFun, uint32_t subFun) {
  if (dest != nullptr) dest[0] = '\0';
  if (!nameOk(name) || dest == nullptr || pb == nullptr || *pb == nullptr) return 90;
  AWI_ITEM items[] = {{name, 1, dest, WCU_VALUE_ROOM}, {nullptr, 0, nullptr, 0}};
  if (int rc = awi_putnames(pb, items)) return rc;
  if (int rc = run(pb, mainFun, subFun)) return rc;
  return awi_getitems(pb, items, WCU_VALUE_ROOM);
}

}  // namespace

int wcu_g_db(const char *name, char *dest, KOZ_PB **pb) { return getOne(name, dest, pb, 0x0804, 1); }

int wcu_g_sb(const char *name, char *dest, KOZ_PB **pb) { return getOne(name, dest, pb, 0x0004, 0x1001); }

int wcu_p_sb(const char *name, const char *value, KOZ_PB **pb) {
  if (!nameOk(name) || pb == nullptr || *pb == nullptr) return 90;
  AWI_ITEM items[] = {{name, 1, const_cast<char *>(value != nullptr ? value : ""), 0}, {nullptr, 0, nullptr, 0}};
  if (awi_putitems(pb, items) != 0) return 51;
  return run(pb, 0x0005, 0x1000);
}

int wcu_get_cust(const char *obj, TLV_ADM **cust, KOZ_PB **pb) {
  if (cust == nullptr || pb == nullptr || *pb == nullptr || obj == nullptr || std::strlen(obj) >= HOI_SEC_SIZE) return 90;
  koz_puts(*pb, HOI_SEC, HOI_SEC_SIZE, obj);
  (*pb)->bytes[HOI_SEC_PLACE] = 18;
  if (int rc = run(pb, 0x4007, 0x40000001u)) return rc;
  int rc = run(pb, 0x0004, 0x4000);
  TLV_ADM *t = nullptr;
  if (rc == 0) {
    t = tlv_open(nullptr, 512, 0, nullptr, 0, nullptr);
    if (t == nullptr || wcu_read_kozpbb(pb, t) != 0) rc = 51;
  }
  koz_sr(9, 0x10, pb);
  const int del = run(pb, 0x4008, 0x4000);
  if (rc == 0) rc = del;
  if (rc != 0) {
    if (t != nullptr) tlv_close(t);
    return rc;
  }
  *cust = t;
  return 0;
}

std::string wcu_cust_text(TLV_ADM *cust, const char *key) {
  if (cust == nullptr || key == nullptr || key[0] == '\0') return {};
  TLV_ITEMREF *r = tlv_sitem(cust, TLV_BYTES, key);
  if (r == nullptr) return {};
  const int32_t len = int32_t(tlv_length(r->item)) - int32_t(r->value - reinterpret_cast<uint8_t *>(r->item));
  if (len <= 0) return {};
  const char *v = reinterpret_cast<const char *>(r->value);
  return std::string(v, strnlen(v, size_t(len)));
}

int wcu_message(TLV_ADM *cust, const char *key, int *answer, uint16_t dialNo) {
  if (key == nullptr || answer == nullptr) return 90;
  *answer = 0;
  KOZ_PB *pb = nullptr;
  int rc = koz_sr(1, 0, &pb, 512);
  if (rc != 0 || pb == nullptr) return rc != 0 ? rc : 51;
  koz_put16(pb, HOI_DIAL_NO, dialNo);
  std::string text = wcu_cust_text(cust, key);
  if (text.empty()) text = key;
  const bool question = std::strncmp(key, "WRN", 3) == 0;
  const int kind = question ? 16 : std::strncmp(key, "INFO", 4) == 0 ? 0 : 8;
  for (;;) {
    if (koz_sr(3, 0x80, &pb, reinterpret_cast<intptr_t>(text.c_str()), KOZ_IT_MSG, 0) != 0) {
      rc = 51;
      break;
    }
    rc = run(&pb, 0x1005, uint32_t(kind));
    if (rc != 0) break;
    koz_put16(pb, HOI_CUR_ROW, question ? 3 : 1);
    rc = run(&pb, 0x1004, 2);
    if (rc != 0) break;  // 4 with ext_rc 5 (a signal) included
    const int kt = pb->bytes[HOI_KEY_TYPE], kv = pb->bytes[HOI_KEY_VAL];
    if (kt == 8 && (kv == 5 || kv == 18)) {
      if (question) {
        *answer = 1;
        break;
      }
    } else if ((kt == 8 && (kv == 7 || kv == 9)) || (kt == 3 && kv == 24)) {
      *answer = 0;
      break;
    } else if (kt == 8 && kv == 8) {
      koz_puts(pb, HOI_SEC, HOI_SEC_SIZE, "");
      run(&pb, 0x3005, 0x400);
    }
  }
  const int fr = koz_sr(2, 0, &pb);
  return rc != 0 ? rc : fr;
}

int wcu_gopt(const char *letters, int *argc, char **argv) {
  if (letters == nullptr || letters[0] == '\0' || argc == nullptr || argv == nullptr) return 0;
  int found = 0;
  for (int i = 1; i < *argc; ++i) {
    const char *a = argv[i];
    if (a == nullptr || a[0] != '-') continue;
    bool all = true;
    for (const char *l = letters; *l != '\0' && all; ++l) all = std::strchr(a + 1, *l) != nullptr;
    if (all) {
      found = i;
      break;
    }
  }
  if (found == 0) return 0;
  char *a = argv[found];
  // Removes each letter once, in place.
  for (const char *l = letters; *l != '\0'; ++l) {
    char *p = std::strchr(a + 1, *l);
    if (p != nullptr) std::memmove(p, p + 1, std::strlen(p + 1) + 1);
  }
  if (a[1] == '\0') {
    for (int i = found; i + 1 < *argc; ++i) argv[i] = argv[i + 1];
    --*argc;
    argv[*argc] = nullptr;
  }
  return 1;
}

std::string wcu_fmt1(const char *format, long value) {
  std::string out;
  if (format == nullptr) return out;
  bool used = false;
  for (const char *p = format; *p != '\0';) {
    if (*p != '%' || used) {
      out += *p++;
      continue;
    }
    if (p[1] == '%') {
      out += "%%";
      p += 2;
      continue;
    }
    // A conversion: flags, width, length, then the kind.
    const char *q = p + 1;
    std::string conv = "%";
    while (*q != '\0' && std::strchr("-+ 0#", *q) != nullptr && conv.size() < 8) conv += *q++;
    int digits = 0;
    while (std::isdigit(static_cast<unsigned char>(*q)) && digits < 3) conv += *q++, ++digits;
    while (*q == 'l' || *q == 'h') ++q;
    if (*q != '\0' && std::strchr("diuxXo", *q) != nullptr) {
      conv += 'l';
      conv += *q;
      char buf[64];
      std::snprintf(buf, sizeof buf, conv.c_str(), value);
      out += buf;
      used = true;
      p = q + 1;
    } else {
      out += *p++;  // not an integer conversion: the '%' as it stands
    }
  }
  return out;
}

std::string wcu_def_file(const char *name) {
  if (name == nullptr) return {};
  std::string f(name, strnlen(name, 14));
  if (f.size() <= 10) return f;
  if (f.size() >= 4 && f.compare(f.size() - 4, 4, ".koz") == 0) return f;
  return {};
}

std::string wcu_def_object(const char *name, const std::string &file) {
  if (name == nullptr || file.empty()) return {};
  const unsigned char c = static_cast<unsigned char>(name[0]);
  if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c >= 192)) return {};
  return std::string(name, strnlen(name, 32));
}

std::string wcu_cre_path(const char *dirVar, const char *nameVar, const char *fallback) {
  constexpr size_t kMax = 81;
  std::string path;
  const char *dir = koz_genv(dirVar);
  if (dir != nullptr && dir[0] != '\0' && std::strlen(dir) < kMax) {
    path = dir;
    path += '/';
  }
  const char *name = koz_genv(nameVar);
  if (name == nullptr || name[0] == '\0') name = fallback;
  // A name that does not fit whole would name another file: no path.
  if (path.size() + std::strlen(name) > kMax) return {};
  return path + name;
}
