// Soft-key services of the key road, least form (veq/skh.h).
#include "veq/bind_rtb.h"
#include "veq/hoi_dd.h"
#include "veq/skh.h"

extern "C" {

int skh_scut(const char *) { return 0; }
int skh_kexit(void) { return 1; }
int skh_getkey(int, int, char *text, int32_t room, int *, int *) {
  if (text != nullptr && room > 0) text[0] = '\0';
  return -1;
}

int skh_model(int letter, const char *, int *keyType, int *keyValue) {
  if (keyType != nullptr) *keyType = letter >= 'A' && letter <= 'Z' ? 28 : 29;
  if (keyValue != nullptr) *keyValue = 0;
  return 0;
}

int skh_switch(void) { return 0; }
int skh_displ(void) { return 0; }
int skh_xddl(int32_t) { return -1; }

}  // extern "C"
