// LINKDROP (liblinkdrop.so): LinkDrop brings down every active logical link
// of the workstation's SNA node: DISPLAY for the link information, then
// DEACTIVATE_LOGICAL_LINK for each link listed. What happens is printed on
// standard output.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "veq/sna.h"

namespace {

constexpr uint32_t kBuffer = 65530;

void put16(uint8_t *p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void put32(uint8_t *p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
uint32_t get32(const uint8_t *p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }
uint16_t get16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// The return codes as the verb carries them, most significant byte first.
void codes(const uint8_t *v, unsigned &prim, unsigned long &sec) {
  prim = (v[4] << 8) | v[5];
  sec = (static_cast<unsigned long>(v[6]) << 24) | (v[7] << 16) | (v[8] << 8) | v[9];
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int LinkDrop(void) {
  std::vector<uint8_t> buffer;
  try {
    buffer.assign(kBuffer, 0);
  } catch (const std::bad_alloc &) {
    std::printf("Error alocando buffer.  rc de OS/2 = %d\n", 8);
    std::fflush(stdout);
    std::exit(8);
  }
  uint8_t display[sna_display_size] = {};
  put16(display, SNA_VERB_DISPLAY);
  put32(display + 10, 44);
  put32(display + 14, kBuffer);
  uint8_t *addr = buffer.data();
  std::memcpy(display + 18, &addr, sizeof addr);
  put32(display + 26, 9);
  display[34 + 5] = 1;
  APPC(display);
  unsigned prim;
  unsigned long sec;
  codes(display, prim, sec);
  std::printf("%s %04X, %08lX\n", "DISPLAY:", prim, sec);
  uint8_t *section = nullptr;
  if (prim == 0x0002 && sec == 0x000001B4) {
    std::printf("  Los resultados de  DISPLAY exceden del almacenamiento disponible \n\n ");
    std::memcpy(&section, display + 44 + 5 * 8, sizeof section);
  } else if (prim != 0) {
    std::printf("Código de error inesperado.\n");
  } else {
    std::memcpy(&section, display + 44 + 5 * 8, sizeof section);
  }
  if (!section) {
    std::printf("DISPLAY found no active links.\n");
    std::fflush(stdout);
    return 0;
  }
  // Entries must lie inside the buffer.
  const uint8_t *end = buffer.data() + buffer.size();
  const uint32_t first = get32(section);
  const uint16_t count = get16(section + 4);
  const uint8_t *entry = section + first;
  for (uint16_t i = 0; i < count; ++i) {
    if (entry + 16 > end || entry < section) break;
    const uint32_t len = get32(entry);
    uint8_t deact[sna_deact_size] = {};
    put16(deact, SNA_VERB_DEACTIVATE_LL);
    std::memcpy(deact + 18, entry + 4, 12);
    APPC(deact);
    codes(deact, prim, sec);
    std::printf("%s %04X, %08lX\n", "DEACTIVATE_LOGICAL_LINK:", prim, sec);
    if (prim == 0) std::printf("Enlace desactivado, modo ABNORMAL\n");
    else if (prim == 0x0001 && sec == 0x0000050F) std::printf("Enlace ya desactivado.\n");
    else if (prim == 0x0002 && sec == 0x0000050D) std::printf("Desactivación ya en progreso.\n");
    else std::printf("Código de error inesperado.\n");
    if (len < 16) break;
    entry += len;
  }
  std::fflush(stdout);
  return 0;
}
