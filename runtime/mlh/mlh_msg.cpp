// Message line texts, least form (veq/mlh_msg.h).
#include "veq/mlh_msg.h"

#include <string>

#include "veq/mlh.h"
#include "veq/ssm_rec.h"

namespace {
std::string g_text;
std::string g_guid;
int g_count = 0;
}  // namespace

extern "C" {

int mlh_write(const char *text, uint32_t, int) {
  g_text = text != nullptr ? text : "";
  ++g_count;
  return 1;
}

const char *mlh_text(void) { return g_text.c_str(); }
int mlh_writeCount(void) { return g_count; }

int mlh_umera(void) {
  g_text.clear();
  return mlh_erase();
}

int mlh_guid(const char *text) {
  g_guid = text != nullptr ? text : "";
  return 1;
}

const char *mlh_guidText(void) { return g_guid.c_str(); }

int mlh_ack(SSM_SD *sd, int row, int col, int32_t tableLength, const uint8_t *table, uint8_t *type,
            uint8_t *value) {
  ssm_kack(sd, row, col, -225, static_cast<uint16_t>(tableLength), table, type, value);
  return 0;
}

}  // extern "C"
