// Section manager operations of the handler table and the dispatcher,
// least form (see veq/ssm.h).
#include "veq/hoi_pb.h"
#include "veq/ssm.h"

namespace {

constexpr int kNotFound = 20;      // no model or section object
constexpr int kModelExecute = 10;  // low byte of main_fun
constexpr int kEnded = 4;          // rc: the model left the dialogue
constexpr int kEndedExt = 3;       // ext_rc: the dialogue has ended

}  // namespace

extern "C" {

int ssm_init(HOI_DD *) { return 0; }
int ssm_kill(HOI_DD *) { return 0; }
int ssm_open(HOI_DD *) { return 0; }
int ssm_close(HOI_DD *) { return 0; }
int ssm_receiv(HOI_DD *) { return 0; }
int ssm_send(HOI_DD *) { return 0; }

int ssm_attach(HOI_DD *) { return kNotFound; }
int ssm_delete(HOI_DD *) { return 0; }
int ssm_print(HOI_DD *) { return 0; }

int ssm_dmi(HOI_DD *dd) {
  if (dd == nullptr || dd->pb == nullptr) return 97;
  const int code = hoi_pbu16(dd->pb, HOI_MAIN_FUN) & 0xFF;
  if (code == kModelExecute && dd->dmi == nullptr) {
    hoi_pbput32(dd->pb, HOI_EXT_RC, kEndedExt);
    return kEnded;
  }
  return 0;
}

}  // extern "C"
