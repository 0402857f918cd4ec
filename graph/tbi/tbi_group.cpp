// CKTbiFlap and CKTbiGroup: a tab's label, disabled marker and mnemonic,
// and a row's tabs in the order of their ids.
#include <new>

#include "tbi_int.h"

CKTbiFlap::CKTbiFlap(CKTbiAdm *owner, CKTbiGroup *row, uint16_t flapId, const char *text, void *pointer)
    : id(flapId), adm(owner), group(row), user(pointer) {
  SetLable(text);
}

void CKTbiFlap::SetLable(const char *given) {
  std::string l = given ? given : "";
  // A tab without a label, or one whose label begins with '_', is disabled.
  disabled = !given || (!l.empty() && l[0] == '_');
  if (!l.empty() && l[0] == '_') l.erase(0, 1);
  label = l;
  mnemonic = 0;
  mnemonicAt = std::string::npos;
  const size_t tilde = l.find('~');
  if (tilde != std::string::npos && tilde + 1 < l.size()) {
    mnemonic = l[tilde + 1];
    mnemonicAt = tilde;
    l.erase(tilde, 1);
  }
  text = l;
  bold = normal = TbiTextMetrics{};
}

CKTbiGroup::~CKTbiGroup() {
  while (!flaps.IsEmpty()) delete static_cast<CKTbiFlap *>(flaps.RemoveHead());
}

CKTbiFlap *CKTbiGroup::Flap(uint16_t flapId) const {
  for (POSITION p = flaps.GetHeadPosition(); p;) {
    auto *f = static_cast<CKTbiFlap *>(flaps.GetNext(p));
    if (f->id == flapId) return f;
  }
  return nullptr;
}

CKTbiFlap *CKTbiGroup::FlapAt(int32_t index) const {
  POSITION p = flaps.FindIndex(index);
  return p ? static_cast<CKTbiFlap *>(flaps.GetAt(p)) : nullptr;
}

void CKTbiGroup::AddFlap(CKTbiFlap *flap) {
  // Disabled placeholders without label for the missing lower ids (an id
  // already there is not made twice).
  for (uint16_t gap = 0; gap < flap->id; ++gap) {
    if (Flap(gap)) continue;
    auto *placeholder = new (std::nothrow) CKTbiFlap(adm, this, gap, nullptr, nullptr);
    if (!placeholder) break;
    POSITION at = nullptr;
    for (POSITION p = flaps.GetHeadPosition(); p;) {
      POSITION here = p;
      auto *f = static_cast<CKTbiFlap *>(flaps.GetNext(p));
      if (f->id > gap) {
        at = here;
        break;
      }
    }
    if (at)
      flaps.AddAt(at, placeholder);
    else
      flaps.AddTail(placeholder);
  }
  POSITION same = nullptr, after = nullptr;
  for (POSITION p = flaps.GetHeadPosition(); p;) {
    POSITION here = p;
    auto *f = static_cast<CKTbiFlap *>(flaps.GetNext(p));
    if (f->id == flap->id) {
      same = here;
      break;
    }
    if (!after && f->id > flap->id) after = here;
  }
  if (same) {
    // Replaced in its place.
    flaps.AddAt(same, flap);
    POSITION old = nullptr;
    for (POSITION p = flaps.GetHeadPosition(); p;) {
      POSITION here = p;
      auto *f = static_cast<CKTbiFlap *>(flaps.GetNext(p));
      if (f != flap && f->id == flap->id) old = here;
    }
    if (old) delete static_cast<CKTbiFlap *>(flaps.RemoveAt(old));
  } else if (after) {
    flaps.AddAt(after, flap);
  } else {
    flaps.AddTail(flap);
    nextFlapId = flap->id;
  }
  if (!flap->disabled) activeFlapId = flap->id;
}

bool CKTbiGroup::DeleteFlap(uint16_t flapId) {
  int32_t index = 0;
  POSITION at = nullptr;
  for (POSITION p = flaps.GetHeadPosition(); p; ++index) {
    POSITION here = p;
    auto *f = static_cast<CKTbiFlap *>(flaps.GetNext(p));
    if (f->id == flapId) {
      at = here;
      break;
    }
  }
  if (!at) return false;
  delete static_cast<CKTbiFlap *>(flaps.RemoveAt(at));
  if (activeFlapId == flapId) {
    // The next enabled tab, else the previous one: selection never locks up.
    activeFlapId = 0xFFFF;
    for (int32_t i = index; i < Count() && activeFlapId == 0xFFFF; ++i)
      if (!FlapAt(i)->disabled) activeFlapId = FlapAt(i)->id;
    for (int32_t i = index - 1; i >= 0 && activeFlapId == 0xFFFF; --i)
      if (!FlapAt(i)->disabled) activeFlapId = FlapAt(i)->id;
  }
  return true;
}
