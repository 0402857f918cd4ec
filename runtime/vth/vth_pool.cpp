// Object pool reads and the signal query of the window handler, least form
// (veq/vth_pool.h).
#include "veq/vth_pool.h"

#include "veq/bind_pool.h"
#include "veq/hoi_dd.h"

extern "C" {

int vth_pool_readObject(int command, COM_POOLRQ *request) { return com_pool(command, request); }

int16_t vth_gsig(void) {
  const HOI_ROOT *root = hoi_cddr();
  return root != nullptr ? root->signal : 0;
}

}  // extern "C"
