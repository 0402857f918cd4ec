// Reading the printer configuration: the printer's entry in "PRINTER-LIST"
// and its section (type and positions), the forms of "FORM-LIST" with the
// parameter set names of their definition for this printer type, and then
// the parameter sets themselves through the module's reader.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "pn_int.h"
#include "veq/upx.h"

namespace veq::prnsrv {

namespace {

struct ParKey {
  int slot;  // in the form record
  int kind;  // parameter kind
  const char *key;
  const char *list;
  const char *what;  // for the log texts
};
const ParKey kParKeys[] = {
    {FR_DOC, PK_DOC, "DocumentPar", "DocList", "DocumentPar"},
    {FR_LAYOUT, PK_LAYOUT, "LayoutPar", "LayoutList", "LayoutPar"},
    {FR_REND, PK_REND, "RenditionPar", "RendList", "RenditionPar"},
    {FR_PRINT, PK_PRINT, "PrintPar", "PrintList", "PrintPar"},
    {FR_SPECIAL, PK_SPECIAL, "KWEPar", "FixList", "KWEPar"},
    {FR_OCR, PK_OCR, "OcrPar", "OcrList", "OcrPar"},
    {FR_MSF, PK_MSF, "MsfPar", "MsfList", "MsfPar"},
};

void setName(char *slot, const char *v) { std::snprintf(slot, NAME_LEN, "%s", v); }

// Reads one form definition section into the form record.
int readDefinition(const char *form, FormRecord *rec) {
  static const char *tag = "CNF_GetFormDescriptions";
  const int kind = printer().kind;
  for (const ParKey &pk : kParKeys) {
    if (!IO_HasParKind(kind, pk.kind)) continue;
    const char *v = FIL_ReadItem(pk.key);
    if (!v || std::strcmp(v, "NO") == 0) {
      LOG_Printf(LOG_WARNING, "%s: %s not defined for %s", tag, pk.what, form);
      continue;
    }
    if (std::strlen(v) > 20) {
      setName(rec->names[pk.slot], "PRNSRV_ERRVAL");
      LOG_Printf(LOG_ERROR, "%s: invalid %s name defined for %s", tag, pk.what, form);
      continue;
    }
    setName(rec->names[pk.slot], v);
    if (!LST_GetObject(pk.list, v) && !LST_CreateObject(pk.list, v, SET_SIZE)) {
      LOG_Printf(LOG_ERROR, "%s: Create %s object failed, error = %d", tag, pk.what, 33);
      return 33;
    }
  }
  const char *u = FIL_ReadItem("UseTextAttr");
  if (!u) {
    LOG_Printf(LOG_WARNING, "%s: UseTextAttr not defined for %s\n", tag, form);
  } else if (std::strlen(u) > 20) {
    setName(rec->names[FR_TEXTATTR], "PRNSRV_ERRVAL");
    LOG_Printf(LOG_ERROR, "%s: invalid UseTextAttr value for %s\n", tag, form);
  } else {
    setName(rec->names[FR_TEXTATTR], u);
  }
  return 0;
}

}  // namespace

int CNF_GetPrinterConf(const char *file, const char *name) {
  static const char *tag = "CNF_GetPrinterConf";
  PrinterRecord &p = printer();
  p = PrinterRecord{};
  if (FIL_OpenSublist(file, "PRINTER-LIST") != 0) {
    LOG_Printf(LOG_ERROR, "%s: PRINTER-LIST not found in file %s", tag, file ? file : "");
    return 32;
  }
  bool match = false;
  for (int i = 1; i < 100 && name; ++i) {
    char key[16];
    std::snprintf(key, sizeof key, "Printer%02d", i);
    const char *v = FIL_ReadItem(key);
    if (!v) break;
    if (std::strcmp(v, name) == 0) {
      match = true;
      break;
    }
  }
  if (!match || FIL_OpenSublist(file, name) != 0) {
    LOG_Printf(LOG_ERROR, "%s: Entry %s not found in file %s", tag, name ? name : "", file);
    return 32;
  }
  const char *t = FIL_ReadItem("Type");
  const int type = t ? std::atoi(t) : 0;
  if (type == 0) {
    LOG_Printf(LOG_ERROR, "%s: Printer type not found", tag);
    return 32;
  }
  const int kind = IO_KindOfType(type);
  if (kind < 0) {
    LOG_Printf(LOG_ERROR, "%s: Invalid printer type: %d", tag, type);
    return 32;
  }
  p.type = type;
  p.kind = kind;
  LOG_Printf(LOG_INIT, "%s: Type is %s", tag, t);
  int next = 0;
  for (int pos = 0; pos < NPOS; ++pos) {
    const char *keys = IO_PosKey(kind, pos);
    if (!keys) continue;
    std::string all = keys;
    for (std::size_t at = 0; at <= all.size();) {
      std::size_t bar = all.find('|', at);
      if (bar == std::string::npos) bar = all.size();
      const std::string key = all.substr(at, bar - at);
      const char *v = FIL_ReadItem(key.c_str());
      if (v && std::strcmp(v, "YES") == 0) {
        LOG_Printf(LOG_INIT, "%s: %s is defined", tag, key.c_str());
        p.pos[pos] = next++;
        break;
      }
      at = bar + 1;
    }
  }
  if (next == 0) {
    LOG_Printf(LOG_ERROR, "%s: no (valid) subdevices defined!!!", tag);
    return 32;
  }
  return 0;
}

int CNF_GetFormDescriptions(const char *file) {
  static const char *tag = "CNF_GetFormDescriptions";
  int rc = FIL_OpenSublist(file, "FORM-LIST");
  if (rc != 0) {
    LOG_Printf(LOG_ERROR, "%s: error in form configuration, error = %d", tag, rc);
    return rc;
  }
  int forms = 0;
  for (int i = 1; i < 1000; ++i) {
    char key[16];
    std::snprintf(key, sizeof key, "Form%02d", i);
    const char *v = FIL_ReadItem(key);
    if (!v) break;
    if (std::strcmp(v, "NO") == 0) continue;
    if (!LST_CreateObject("FormList", v, sizeof(FormRecord))) {
      LOG_Printf(LOG_ERROR, "%s: Create FORM object failed, error = %d", tag, 33);
      return 33;
    }
    ++forms;
  }
  LOG_Printf(LOG_INIT, "%s: %d formdefinitions found", tag, forms);
  char defkey[16];
  std::snprintf(defkey, sizeof defkey, "TP%02dFormDef", printer().type);
  for (void *o = LST_GetFirstObject("FormList"); o; o = LST_GetNextObject("FormList")) {
    const std::string form = LST_GetObjectName("FormList");
    LOG_Printf(LOG_INIT, "%s: Get definitions for form <%s>", tag, form.c_str());
    if ((rc = FIL_OpenSublist(file, form.c_str())) != 0) {
      LOG_Printf(LOG_ERROR, "%s: error in form configuration, error = %d", tag, rc);
      return rc;
    }
    const char *def = FIL_ReadItem(defkey);
    if (!def || std::strcmp(def, "NO") == 0) {
      LOG_Printf(LOG_WARNING, "%s: %s not found for form %s", tag, defkey, form.c_str());
      continue;
    }
    const std::string defsec = def;
    if ((rc = FIL_OpenSublist(file, defsec.c_str())) != 0) {
      LOG_Printf(LOG_ERROR, "%s: error in form configuration, error = %d", tag, rc);
      return rc;
    }
    if ((rc = readDefinition(form.c_str(), static_cast<FormRecord *>(o))) != 0) return rc;
  }
  veq_schedule(0);
  return PAR_GetConfigParams(file, printer().type);
}

int PAR_GetConfigParams(const char *file, int type) {
  switch (type) {
    case 2:
    case 50: return PA_Pr2OS2Pars(file);
    case 27:
    case 18: return AP_Tp27OS2Pars(file);
    case 31:
    case 32:
    case 33: return TE_Tp32DosPars(file);
  }
  LOG_Printf(LOG_ERROR, "PAR_GetConfigParams: illegal printer type %d\n", type);
  return -1;
}

}  // namespace veq::prnsrv
