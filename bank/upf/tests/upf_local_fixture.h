// In-process tests of the framework's functions: the test program's own
// service table (the engine's services, the shared service modules,
// "leecfg" and "probe", which runs the test's code inside a request),
// requests made by calling upf_dispatch with a parameter vector of texts
// and TLV images, and the reply kept in memory. The table and the version
// are weak definitions: the test files of the folder that include this
// header are built into one program, which keeps one copy.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "upf_image.h"
#include "veq/upf.h"
#include "veq/upf_local.h"
#include "veq/upf_svc.h"
#include "veq/upf_trn.h"

namespace upflocal {

inline std::function<int16_t(int, char **)> &probe() {
  static std::function<int16_t(int, char **)> f;
  return f;
}

class Local : public ::testing::Test {
 protected:
  void SetUp() override {
    comOpenDll();
    veq::upf::set_reply_sink(&reply);
    veq::upf::upf_trn_reset();
    veq::upf::upf_svc_reset();
    upf_trace_level = 0;
  }
  void TearDown() override {
    veq::upf::set_reply_sink(nullptr);
    veq::upf::upf_set_clock(nullptr);
    probe() = nullptr;
  }
  // Runs f inside a request with the given parameters (2 and up).
  int16_t inside(std::vector<std::string> params, std::function<int16_t(int, char **)> f) {
    probe() = std::move(f);
    params.insert(params.begin(), "probe");
    return static_cast<int16_t>(call(params));
  }
  std::string get(const std::string &buffer, const std::string &item) const {
    const auto v = reply.get(buffer, item);
    return v ? *v : "<none>";
  }

  veq::upf::memory_reply reply;
};

inline int16_t runProbe(int argc, char **argv, int, char **) { return probe() ? probe()(argc, argv) : 0; }

inline int16_t leecfgService(int argc, char **, int, char **) {
  const char *path = argc == 4 ? upf_get_string(2) : nullptr;
  const char *key = argc == 4 ? upf_get_string(3) : nullptr;
  return path && key ? static_cast<int16_t>(lee_cfg(path, key, nullptr)) : 4;
}

}  // namespace upflocal

[[gnu::weak]] upf_service upf_services[] = {
    {"", "cargadeftrn", cargadeftrn},
    {"", "inittrnpool", inittrnpool},
    {"", "descarga_transacciones", descarga_transacciones},
    {"", "formatea", formatea},
    {"", "desformatea", desformatea},
    {"", "desformatea_siguiente", desformatea_siguiente},
    {"", "leecfg", upflocal::leecfgService},
    {"", "vercal", vercal},
    {"", "cargadic", cargadic},
    {"", "traduce", traduce},
    {"", "traduce_con_info", traduce},
    {"", "traduce_con_denom", traduce},
    {"", "traduce_para_listado", traduce},
    {"", "compbuf_init", compbuf_init},
    {"", "compbuf", compbuf},
    {"", "carga_ini", carga_ini},
    {"", "cif_digito_control", cif_digito_control},
    {"", "check_nif", check_nif},
    {"", "formatea_importe", formatea_importe},
    {"", "tae", tae},
    {"", "hexa", hexa},
    {"", "mayus", mayus},
    {"", "veq_a_cp850", veq_a_cp850},
    {"", "cp850_a_veq", cp850_a_veq},
    {"", "desglosa_lista", desglosa_lista},
    {"", "seleccion_unica", seleccion_unica},
    {"", "asigna", asigna},
    {"", "dif_fechas", dif_fechas},
    {"", "dif_fechas_aaaa", dif_fechas_aaaa},
    {"", "agenda", agenda},
    {"", "initlog", initlog},
    {"", "log", log_diario},
    {"", "diario", log_diario},
    {"", "actualiza_log", actualiza_log},
    {"", "infofich", infofich},
    {"", "nmpipe", nmpipe},
    {"", "probe", upflocal::runProbe},
    {nullptr, nullptr, nullptr},
};

[[gnu::weak]] const char *ups_version(void) { return "local test"; }
