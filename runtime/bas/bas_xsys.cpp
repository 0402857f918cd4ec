// System operators of the evaluator: sys (28) reads the runtime's state,
// veqdir (53) and veqfile (54) ask the object-file handler whether an
// object directory or an object exists.
//
//   sys(1)  key value of the current dialogue     -1 without a dialogue
//   sys(2)  its key type without bit 7            -1 without a dialogue
//   sys(3)  the section manager's state letter: E 1, V 2, C 3, U 4, D 5,
//           any other 0
//   sys(4)  the status line's guidance indicator (index 1), 1 on, 0 off
//   sys(5)  its automatic indicator (index 0)
//   other   -1
//
// Directory names are handed on whole: a name the handler cannot take
// names no directory and gives "+0", never a shortened name.
#include <cstdio>
#include <cstring>
#include <string>

#include "bas_int.h"
#include "bas_oper.h"
#include "veq/bind_fih.h"
#include "veq/hoi_dd.h"
#include "veq/hoi_pb.h"
#include "veq/slh.h"
#include "veq/ssm.h"

namespace {

constexpr const char *kDirEnding = ".koz";

int pushInt(int v) {
  char text[16];
  const int len = std::snprintf(text, sizeof text, "%+d", v);
  return basx::pushCopy(BAS_VT_NUMBER, text, static_cast<size_t>(len));
}

// Key value (1) or key type (2) of the current dialogue: the call block's
// system-field hook when it is set, else the dialogue's parameter block.
int keyField(int code) {
  if (auto hook = basx::hookAs<BAS_SYSFIELD>(basx::xc().cur->sysField)) {
    const int v = hook(code);
    return code == 2 ? v & 0x7F : v;
  }
  HOI_ROOT *root = hoi_cddr();
  HOI_DD *dd = root != nullptr ? root->cur : nullptr;
  if (dd == nullptr || dd->pb == nullptr) return -1;
  const uint8_t *pb = dd->pb->bytes;
  return code == 2 ? pb[HOI_KEY_TYPE] & 0x7F : pb[HOI_KEY_VAL];
}

int stateNumber(int letter) {
  static constexpr char kStates[] = "EVCUD";
  const char *at = letter != 0 ? std::strchr(kStates, letter) : nullptr;
  return at != nullptr ? static_cast<int>(at - kStates) + 1 : 0;
}

// The directory name with its ending.
std::string directory(const BAS_VALUE &v) {
  std::string dir(v.text, basx::textLength(v));
  if (dir.find(kDirEnding) == std::string::npos) dir += kDirEnding;
  return dir;
}

}  // namespace

int bo_sys(const uint8_t **cursor, BAS_VALUE *, int, int, const uint8_t *) {
  ++*cursor;
  basx::Whole k;
  if (!basx::popWhole(basx::xc().left, &k)) return -1;
  const uint64_t code = k.negative ? 0 : k.magnitude;
  switch (code) {
    case 1:
    case 2: return pushInt(keyField(static_cast<int>(code)));
    case 3: return pushInt(stateNumber(ssm_state()));
    case 4: return pushInt(slh_switch(SLH_QUERY, 1));
    case 5: return pushInt(slh_switch(SLH_QUERY, 0));
    default: return basx::pushText(BAS_VT_NUMBER, basx::kMinusOne, 2);
  }
}

int bo_veqdir(const uint8_t **cursor, BAS_VALUE *, int, int, const uint8_t *) {
  ++*cursor;
  BAS_XCTX &x = basx::xc();
  basx::popOperand(x.left);
  const std::string dir = directory(*x.left);
  int32_t *status = nullptr;
  return basx::pushTruth(fih_TestDirectory(&status, dir.c_str(), nullptr) == 0);
}

int bo_veqfile(const uint8_t **cursor, BAS_VALUE *, int, int, const uint8_t *) {
  ++*cursor;
  BAS_XCTX &x = basx::xc();
  basx::popOperand(x.third);
  basx::popOperand(x.right);
  basx::popOperand(x.left);
  // A two-letter file type (DS, DM, ...) gives its type letter; anything
  // else is a type letter itself.
  const BAS_VALUE &kind = *x.third;
  int letter = basx::textLength(kind) == 2 ? fih_cftyp(kind.text) : 0;
  if (letter == 0) letter = static_cast<uint8_t>(kind.text[0]);
  const std::string dir = directory(*x.left);
  const std::string name(x.right->text, basx::textLength(*x.right));
  int32_t *status = nullptr;
  return basx::pushTruth(letter != 0 && fih_TestObject(&status, letter, name.c_str(), dir.c_str()) == 0);
}
