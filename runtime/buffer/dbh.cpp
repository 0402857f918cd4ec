// Dialogue buffer handler: row 1 of the handler table. Each dialogue has a
// named buffer "dial" (buffer type 4114, buffer number = the dialogue's
// number): a dialogue of kind 1 in the interactive main opens its own, every
// other dialogue shares the root record's current one through an alias.
// Receive and send are the text buffer handler's on "dial". Interface:
// veq/bh.h.
#include <cstring>

#include "bh_int.h"
#include "veq/bind_tbid.h"
#include "veq/bind_tlv.h"
#include "veq/hoi_dd.h"

namespace {

const HOI_HROW kRow{{dbh_init, dbh_kill, dbh_open, dbh_close, dbh_receiv, dbh_send}};

TLV_ADM *newDial() { return tlv_open(nullptr, DBH_SIZE, 0, "dial", 0, nullptr); }

void mark(TLV_ADM *dial, const HOI_DD *dd) {
  tlv_admSetBufType(dial, DBH_TYPE);
  tlv_admSetBufNum(dial, dd->dialNo);
}

// Closes dd's "dial" and forgets it as the root's current one.
void closeDial(HOI_DD *dd) {
  if (dd->dial == nullptr) return;
  HOI_ROOT *root = hoi_cddr();
  if (root != nullptr && root->dial == dd->dial) root->dial = nullptr;
  tlv_close(dd->dial);
  dd->dial = nullptr;
}

// Runs a text buffer operation with cf_id "dial"; the caller's cf_id is
// given back afterwards.
int onDial(HOI_DD *dd, int (*op)(HOI_DD *)) {
  if (dd == nullptr || dd->pb == nullptr) return 90;
  uint8_t *cf = dd->pb->bytes + HOI_CF_ID;
  uint8_t kept[HOI_CF_ID_SIZE];
  std::memcpy(kept, cf, sizeof kept);
  std::memset(cf, 0, HOI_CF_ID_SIZE);
  std::memcpy(cf, "dial", 4);
  const int rc = op(dd);
  std::memcpy(cf, kept, sizeof kept);
  return rc;
}

}  // namespace

extern "C" {

const HOI_HROW *dbh_otab(void) { return &kRow; }

int dbh_init(HOI_DD *dd) {
  HOI_ROOT *root = hoi_cddr();
  if (dd == nullptr || root == nullptr) return 90;
  if (dd->dial == nullptr) {
    dd->dial = newDial();
    if (dd->dial == nullptr) return 51;
    mark(dd->dial, dd);
  }
  root->dial = dd->dial;
  return 0;
}

int dbh_kill(HOI_DD *dd) {
  if (dd != nullptr) closeDial(dd);
  if (HOI_ROOT *root = hoi_cddr()) root->dial = nullptr;
  return 0;
}

int dbh_open(HOI_DD *dd) {
  HOI_ROOT *root = hoi_cddr();
  if (dd == nullptr || root == nullptr) return 90;
  if (dd->dial != nullptr) return 0;
  // The alias stands for the buffer itself, never for another alias.
  TLV_ADM *shared = root->dial != nullptr ? tlv_admAlias(root->dial) : nullptr;
  const bool own = dd->kind == HOI_DD_EXTERNAL && root->extLink == nullptr;
  if (own || shared == nullptr) {
    // Without a current "dial" to share the dialogue gets a buffer of its
    // own rather than an alias that stands for nothing.
    dd->dial = newDial();
    if (dd->dial == nullptr) return 51;
    root->dial = dd->dial;
  } else {
    dd->dial = tlv_openAlias("dial", shared);
    if (dd->dial == nullptr) return 51;
  }
  mark(dd->dial, dd);
  return 0;
}

int dbh_close(HOI_DD *dd) {
  if (dd != nullptr && dd->dialNo != 1) closeDial(dd);
  return 0;
}

int dbh_receiv(HOI_DD *dd) { return onDial(dd, tbh_receiv); }
int dbh_send(HOI_DD *dd) { return onDial(dd, tbh_send); }

}  // extern "C"
