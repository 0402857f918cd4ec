// Text section editor: typing, deleting and the format keys.
#include "veq/tse.h"
#include "veq/vth_key.h"

namespace veq::tse {

void data_char() { vth_bekb(0); }
void bspace() { vth_bekb(0); }
void delchar() { vth_bekb(0); }
void frmt_key() { vth_bekb(0); }

}  // namespace veq::tse
