// Form services: single forms of the table shown, made, changed and taken
// out through the caller's buffer files. Every field travels as text: the
// integers in decimal, the doubles with six decimals; texts longer than
// their field are cut to it, and a field missing from the caller's buffer
// (other than comment and nombre) leaves the stored value.
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "pm_int.h"
#include "veq/buffile.h"
#include "veq/dllkit.h"

namespace prmedit {

namespace {

enum class kind { text, i16, u32, s32, dbl };

struct field_desc {
  const char *name;
  kind k;
  std::size_t off;   // in Pblock
  std::size_t size;  // of a text field, NUL included
};

#define PM_TEXT(f) {#f, kind::text, offsetof(Pblock, f), sizeof(Pblock::f)}
#define PM_NUM(f, k) {#f, k, offsetof(Pblock, f), 0}

// In the order SelectForm writes them.
const field_desc kFields[] = {
    PM_TEXT(comment),
    PM_TEXT(nombre),
    PM_NUM(tipo, kind::i16),
    PM_NUM(tof, kind::i16),
    PM_NUM(bot, kind::i16),
    PM_NUM(lm, kind::i16),
    PM_NUM(dl, kind::i16),
    PM_NUM(lomo, kind::i16),
    PM_NUM(ls, kind::i16),
    PM_NUM(nl, kind::i16),
    PM_NUM(pitch, kind::i16),
    PM_NUM(font, kind::i16),
    PM_NUM(posinic, kind::i16),
    PM_TEXT(mensaje_meter),
    PM_TEXT(mensaje_sacar),
    PM_NUM(ancho_doc_inch, kind::u32),
    PM_NUM(long_doc_inch, kind::u32),
    PM_NUM(ancho_centro, kind::u32),
    PM_NUM(pressure, kind::i16),
    PM_NUM(thickness, kind::i16),
    PM_NUM(hsp, kind::i16),
    PM_NUM(spf, kind::i16),
    PM_NUM(distancia_lomo, kind::i16),
    PM_NUM(ajuste_h_PR50, kind::s32),
    PM_NUM(ajuste_v_PR50, kind::s32),
    PM_NUM(ajuste_h_TEP, kind::s32),
    PM_NUM(ajuste_v_TEP, kind::s32),
    PM_NUM(ajuste_h_APP, kind::s32),
    PM_NUM(ajuste_v_APP, kind::s32),
    PM_NUM(ConLector, kind::i16),
    PM_NUM(f_ancho_doc_inch, kind::dbl),
    PM_NUM(f_long_doc_inch, kind::dbl),
    PM_NUM(f_ajuste_v_PR50, kind::dbl),
    PM_NUM(f_ajuste_h_PR50, kind::dbl),
    PM_NUM(f_ajuste_v_APP, kind::dbl),
    PM_NUM(f_ajuste_h_APP, kind::dbl),
    PM_NUM(f_ajuste_v_TEP, kind::dbl),
    PM_NUM(f_ajuste_h_TEP, kind::dbl),
    PM_NUM(f_tof, kind::dbl),
    PM_NUM(f_bot, kind::dbl),
    PM_NUM(f_lm, kind::dbl),
    PM_NUM(f_ancho_centro, kind::dbl),
};

#undef PM_TEXT
#undef PM_NUM

constexpr std::size_t kValueRoom = 84;  // a number's text: at most 83 characters

template <class T>
T &member(Pblock &b, const field_desc &f) {
  return *reinterpret_cast<T *>(reinterpret_cast<char *>(&b) + f.off);
}

std::string show(Pblock &b, const field_desc &f) {
  char buf[512];
  switch (f.k) {
    case kind::text: return std::string(&member<char>(b, f), strnlen(&member<char>(b, f), f.size));
    case kind::i16: std::snprintf(buf, sizeof buf, "%d", member<int16_t>(b, f)); break;
    case kind::u32: std::snprintf(buf, sizeof buf, "%lu", static_cast<unsigned long>(member<uint32_t>(b, f))); break;
    case kind::s32: std::snprintf(buf, sizeof buf, "%ld", static_cast<long>(member<int32_t>(b, f))); break;
    case kind::dbl: std::snprintf(buf, sizeof buf, "%f", member<double>(b, f)); break;
  }
  return buf;
}

// Reads field f of the first loaded buffer into b. 0, or 15 when missing.
int take(Pblock &b, const field_desc &f) {
  if (f.k == kind::text) return ContenidoEnCampo("#1", f.name, &member<char>(b, f), static_cast<int>(f.size));
  char v[kValueRoom];
  if (int rc = ContenidoEnCampo("#1", f.name, v, sizeof v); rc != 0) return rc;
  switch (f.k) {
    case kind::i16: member<int16_t>(b, f) = static_cast<int16_t>(decimal(v)); break;
    case kind::u32: member<uint32_t>(b, f) = static_cast<uint32_t>(decimal(v)); break;
    case kind::s32: member<int32_t>(b, f) = static_cast<int32_t>(decimal(v)); break;
    case kind::dbl: member<double>(b, f) = std::strtod(v, nullptr); break;
    case kind::text: break;
  }
  return 0;
}

// The fields from tipo on (the third of the table on).
void take_rest(Pblock &b) {
  for (std::size_t i = 2; i < std::size(kFields); ++i) take(b, kFields[i]);
}

Pblock *find(const char *name) {
  if (!name) return nullptr;
  for (Pblock &b : forms().forms)
    if (std::strncmp(b.nombre, name, sizeof b.nombre) == 0 && std::strlen(name) < sizeof b.nombre) return &b;
  return nullptr;
}

}  // namespace

}  // namespace prmedit

using prmedit::kFields;

extern "C" {

VEQ_API int32_t BuscaForm(const char *name, int32_t *found) {
  dll_trace trace("BuscaForm");
  if (found) *found = prmedit::find(name) ? 1 : 0;
  return 0;
}

VEQ_API int32_t SelectForm(const char *name, char *refs) {
  dll_trace trace("SelectForm");
  prmedit::Pblock *b = prmedit::find(name);
  if (!b) {
    dll_diag("SelectForm", "There was an attempt to fetch data from the form '%s', which does not exist",
             name ? name : "");
    return 50;
  }
  BufOpClear(0);
  BufOpLoad(refs, nullptr);
  dll_diag_clear();
  const char *out = refs ? refs : "";
  for (const prmedit::field_desc &f : kFields) WriteInBuffer(out, f.name, prmedit::show(*b, f).c_str(), 0);
  BufOpSave();
  return 0;
}

VEQ_API int32_t InsertForm(const char *name, char *refs) {
  dll_trace trace("InsertForm");
  if (prmedit::find(name)) {
    dll_diag("InsertForm", "There was an attempt to create the form '%s', which already exists\n", name);
    return 51;
  }
  prmedit::Pblock *b = prmedit::new_block();
  if (!b) return 11;
  BufOpClear(0);
  int rc = BufOpLoad(refs, nullptr);
  if (rc == 0) rc = prmedit::take(*b, kFields[0]);  // comment
  if (rc == 0) rc = prmedit::take(*b, kFields[1]);  // nombre
  if (rc != 0) {
    prmedit::forms().forms.pop_back();
    return rc;
  }
  prmedit::take_rest(*b);
  prmedit::forms().changed = true;
  return 0;
}

VEQ_API int32_t UpdateForm(const char *name, char *refs) {
  dll_trace trace("UpdateForm");
  prmedit::Pblock *b = prmedit::find(name);
  if (!b) {
    dll_diag("UpdateForm", "There was an attempt to update the form '%s', which does not exist", name ? name : "");
    return 50;
  }
  BufOpClear(0);
  if (int rc = BufOpLoad(refs, nullptr); rc != 0) return rc;
  prmedit::Pblock changed = *b;
  if (int rc = prmedit::take(changed, kFields[1]); rc != 0) return rc;
  if (std::strcmp(changed.nombre, b->nombre) != 0) {
    dll_diag("UpdateForm", "There was an attempt to change the form name in the UpdateForm function");
    return 50;
  }
  if (int rc = prmedit::take(changed, kFields[0]); rc != 0) return rc;
  prmedit::take_rest(changed);
  *b = changed;
  prmedit::forms().changed = true;
  return 0;
}

VEQ_API int32_t DeleteForm(const char *name) {
  dll_trace trace("DeleteForm");
  prmedit::Pblock *b = prmedit::find(name);
  if (!b) {
    dll_diag("DeleteForm", "There was an attempt to delete the form '%s', which does not exist\n", name ? name : "");
    return 50;
  }
  auto &t = prmedit::forms().forms;
  t.erase(t.begin() + (b - t.data()));
  prmedit::forms().changed = true;
  return 0;
}

VEQ_API int32_t ListOfForms(char *list, int32_t comments, const char *leave_out) {
  dll_trace trace("ListOfForms");
  constexpr std::size_t kRoom = 4096;  // whole entries; the caller's room holds one more byte
  std::string text;
  for (const prmedit::Pblock &b : prmedit::forms().forms) {
    const std::string nombre(b.nombre, strnlen(b.nombre, sizeof b.nombre));
    if (leave_out && *leave_out && nombre == leave_out) continue;
    std::string entry = "<li> " + nombre;
    if (comments) {
      if (entry.size() < 15) entry.append(15 - entry.size(), ' ');
      entry.append(b.comment, strnlen(b.comment, sizeof b.comment));
    }
    if (text.size() + entry.size() > kRoom) break;
    if (dll_verbose() >= 5) {
      LogHeader("ListOfForms");
      LogLine("Le\xA1" "do : %s", nombre.c_str());
    }
    text += entry;
  }
  int rc = 0;
  if (text.empty()) {
    text = "<li> (There are no forms)";
    dll_diag("ListOfForms", "There are no forms in the list");
    rc = 50;
  }
  if (list) std::memcpy(list, text.c_str(), text.size() + 1);
  return rc;
}

}  // extern "C"
