// Help sections, least form (veq/hth.h).
#include "veq/hth.h"

#include <string>

namespace {
std::string g_section;
int g_count = 0;
}  // namespace

extern "C" {

int hth_ddsec(HOI_DD *, const char *section, const char *, uint8_t *keyType, uint8_t *keyValue) {
  g_section = section != nullptr ? section : "";
  ++g_count;
  if (keyType != nullptr) *keyType = 8;
  if (keyValue != nullptr) *keyValue = 5;
  return 0;
}

const char *hth_lastSection(void) { return g_section.c_str(); }
int hth_ddsecCount(void) { return g_count; }

}  // extern "C"
