// The distributor as its users bind it: REQDIST loaded by module name and
// its eight entry points taken by name. An entry point that is missing, or
// all of them when the library cannot be loaded, is a routine that writes
// "Llamada a función no soportada\n" through the user's log routine and
// answers 0, so the user carries on without a distributor.
#pragma once

#include <cstdint>
#include <string>

#include "veq/kernel/module.h"
#include "veq/reqdist.h"

namespace reqdist_bind {

// The user's log routine for the unsupported-call line.
inline void (*unsupported_log)(const char *text) = nullptr;

template <class... A>
int32_t unsupported(A...) {
  if (unsupported_log) unsupported_log("Llamada a función no soportada\n");
  return 0;
}

struct binding {
  decltype(&APLICACION_crear) aplicacion_crear = unsupported;
  decltype(&APLICACION_consultar) aplicacion_consultar = unsupported;
  decltype(&APLICACION_borrar) aplicacion_borrar = unsupported;
  decltype(&PETICION_crear) peticion_crear = unsupported;
  decltype(&PETICION_consultar) peticion_consultar = unsupported;
  decltype(&PETICION_modificar) peticion_modificar = unsupported;
  decltype(&PETICION_borrar) peticion_borrar = unsupported;
  decltype(&MGP_consultar) mgp_consultar = unsupported;
  veq::kernel::module mod;
};

enum class load_result { ok, not_loaded, missing };

// Loads "REQDIST" into b (once; a later call keeps what is bound).
// not_loaded: the library cannot be loaded (err tells why); missing: one
// or more entry points were not found.
inline load_result load(binding &b, veq::kernel::err &err) {
  err = veq::kernel::err::ok;
  if (!b.mod.loaded()) {
    err = veq::kernel::module::load("REQDIST", b.mod);
    if (err != veq::kernel::err::ok) return load_result::not_loaded;
  }
  bool all = true;
  auto take = [&](auto &slot, const char *name) {
    if (void *f = b.mod.symbol(name))
      slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(f);
    else
      all = false;
  };
  take(b.aplicacion_crear, "APLICACION_crear");
  take(b.aplicacion_consultar, "APLICACION_consultar");
  take(b.aplicacion_borrar, "APLICACION_borrar");
  take(b.peticion_crear, "PETICION_crear");
  take(b.peticion_consultar, "PETICION_consultar");
  take(b.peticion_modificar, "PETICION_modificar");
  take(b.peticion_borrar, "PETICION_borrar");
  take(b.mgp_consultar, "MGP_consultar");
  return all ? load_result::ok : load_result::missing;
}

}  // namespace reqdist_bind
