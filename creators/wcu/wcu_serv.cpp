// Shared services of the creators (veq/wcu.h).
#include <cctype>
#include <string>
#include <vector>

#include "veq/awi.h"
#include "veq/bind_tlv.h"
#include "veq/wcu.h"

namespace {

int servCall(KOZ_PB **pb, uint16_t mainFun, uint32_t subFun) {
  const int r = koz_func(mainFun, subFun, pb);
  if (r == 90 || r == 99) return r;
  return koz_s16(*pb, HOI_RC);
}

int sendItems(KOZ_PB **pb, AWI_ITEM *items, uint16_t mainFun, uint32_t subFun) {
  if (awi_putitems(pb, items) != 0) return 0x33;
  return servCall(pb, mainFun, subFun);
}

}  // namespace

int wcu_dopt(int argc, char **argv) {
  int n = 0;
  for (int i = 0; i < argc; ++i) {
    if (argv[i] != nullptr && argv[i][0] == '-') continue;
    argv[n++] = argv[i];
  }
  for (int i = n; i < argc; ++i) argv[i] = nullptr;
  return n;
}

int wcu_p_db(const char *name, const char *text, KOZ_PB **pb) {
  AWI_ITEM items[] = {{name, 1, const_cast<char *>(text), 0}, {nullptr, 0, nullptr, 0}};
  return sendItems(pb, items, 0x805, 1);
}

int wcu_p_nb(const char *buf, const char *name, const char *value, int kind, KOZ_PB **pb) {
  if (buf == nullptr || std::strlen(buf) >= HOI_CF_ID_SIZE) return 90;
  koz_puts(*pb, HOI_CF_ID, HOI_CF_ID_SIZE, buf);
  int32_t number = 0;
  AWI_ITEM items[] = {{name, 1, const_cast<char *>(value), 0}, {nullptr, 0, nullptr, 0}};
  if (kind == 1) {
    number = static_cast<int32_t>(std::strtol(value != nullptr ? value : "0", nullptr, 10));
    items[0].type = 2;
    items[0].value = &number;
  }
  return sendItems(pb, items, 0x4805, 1);
}

int wcu_g_nb(const char *buf, const char *name, char *dest, int room, KOZ_PB **pb) {
  if (buf == nullptr || std::strlen(buf) >= HOI_CF_ID_SIZE || dest == nullptr || room < 1) return 90;
  koz_puts(*pb, HOI_CF_ID, HOI_CF_ID_SIZE, buf);
  dest[0] = '\0';
  AWI_ITEM items[] = {{name, 1, dest, room}, {nullptr, 0, nullptr, 0}};
  koz_sr(9, 0x10, pb);  // names of an earlier read would be asked for again
  if (int rc = awi_putnames(pb, items)) return rc;
  const int rc = servCall(pb, 0x4804, 1);
  if (rc != 0) return rc;
  return awi_getitems(pb, items, 256);
}

int wcu_upd_buf_field(const char *const *values, const char *const *names, const char *buf, KOZ_PB **pb,
                      const char *const *prefixes) {
  if (buf == nullptr || names == nullptr || std::strlen(buf) >= HOI_CF_ID_SIZE) return 90;
  std::vector<std::string> texts;
  // With prefixes the rows end at the prefix table's end too.
  for (size_t i = 0; names[i] != nullptr && (prefixes == nullptr || prefixes[i] != nullptr); ++i) {
    std::string v = prefixes != nullptr ? prefixes[i] : "";
    if (values != nullptr && values[i] != nullptr) v += values[i];
    texts.push_back(v);
  }
  std::vector<AWI_ITEM> items;
  for (size_t i = 0; i < texts.size(); ++i) items.push_back({names[i], 1, texts[i].data(), 0});
  items.push_back({nullptr, 0, nullptr, 0});
  koz_puts(*pb, HOI_CF_ID, HOI_CF_ID_SIZE, buf);
  return sendItems(pb, items.data(), 0x4805, 1);
}

int wcu_read_kozpbb(KOZ_PB **pb, TLV_ADM *target) {
  void *data = nullptr;
  int length = 0;
  if (target == nullptr || koz_sr(20, 0, pb, reinterpret_cast<intptr_t>(&data), KOZ_IT_FIELDS,
                                  reinterpret_cast<intptr_t>(&length)) != 0) {
    return 0x33;
  }
  return tlv_wall(target, length, data) != 0 ? 0 : 0x33;
}

int wcu_write_kozpbb(KOZ_PB **pb, TLV_ADM *source) {
  if (source == nullptr || koz_sr(9, 0x10, pb) != 0) return 0x33;
  const int32_t used = tlv_admEffSize(source);
  const uint8_t *start = tlv_admBufStart(source);
  if (used < 0 || start == nullptr) return 0x33;
  return koz_sr(3, 1, pb, reinterpret_cast<intptr_t>(start), KOZ_IT_FIELDS, used) == 0 ? 0 : 0x33;
}

int wcu_dmod(const char *model, const char *file, KOZ_PB **) {
  if (model == nullptr || std::strlen(model) >= HOI_SEC_SIZE) return 90;
  KOZ_PB *sub = nullptr;
  int rc = koz_sr(1, 0, &sub, 512);
  if (rc != 0 || sub == nullptr) return rc != 0 ? rc : 51;
  // The model runs in a dialogue of its own, opened on the model's file and
  // closed again when the model has ended; the model's own result is its
  // business, a failing close is reported.
  if (file != nullptr) rc = koz_sr(3, 0x80, &sub, reinterpret_cast<intptr_t>(file), KOZ_IT_FILE, 0);
  if (rc == 0) rc = servCall(&sub, 0x8002, 0x81);
  if (rc == 0) {
    koz_puts(sub, HOI_SEC, HOI_SEC_SIZE, model);
    rc = servCall(&sub, 0x4007, 0x4000);
    if (rc == 0) servCall(&sub, 0x400A, 0x4000);
    const int closed = servCall(&sub, 0x8003, 0x4000);
    if (rc == 0) rc = closed;
  }
  const int freed = koz_sr(2, 0, &sub);
  return rc != 0 ? rc : freed;
}

int wcu_message(const char *keyOrText, KOZ_PB **pb) {
  if (keyOrText == nullptr) return -90;
  const bool question = std::strncmp(keyOrText, "WRN", 3) == 0;
  const bool note = std::strncmp(keyOrText, "INFO", 4) == 0;
  for (int rounds = 0; rounds < 100000; ++rounds) {
    if (koz_sr(3, 0x80, pb, reinterpret_cast<intptr_t>(keyOrText), KOZ_IT_MSG, 0) != 0) return -51;
    int rc = servCall(pb, 0x1005, question ? 16 : note ? 4 : 8);
    if (rc == 0) rc = servCall(pb, 0x1004, 2);
    if (rc != 0) return -rc;
    const int kt = (*pb)->bytes[HOI_KEY_TYPE], kv = (*pb)->bytes[HOI_KEY_VAL];
    if (kt != 8) continue;
    if (kv == 5 || kv == 18) return 1;
    if (kv == 7 || kv == 9) return 0;
    if (kv == 8) {
      koz_puts(*pb, HOI_SEC, HOI_SEC_SIZE, "");
      servCall(pb, 0x3005, 0x400);
    }
  }
  return -1;
}

std::string wcu_tolow(const char *text) {
  std::string s = text != nullptr ? text : "";
  for (char &c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}
