// The services of PRNSRV's table: "init", "terminate", "Open", "Close",
// "LoadForm", "Print", "Read", "WriteMSF", "GetStatus", "Release" and
// "CheckPrinter". Each checks the addressed sub-device and its owner, then
// works through the selected printer module.
#include <cstring>

#include "pn_drv.h"
#include "pn_int.h"
#include "veq/upx.h"

namespace veq::prnsrv {

namespace {

// A sub-device check and the owner check; 0 when the caller may use it.
int subdevAndOwner(int argc, char **argv) {
  if (const int rc = ADM_GetSubdev(argc, argv); rc != 0) return rc;
  if (device().sub[call().subdev].owner != call().client) return 11;
  return 0;
}

// The end of a service that may have run NOWAIT: the result is kept for
// "GetStatus", or "rc" is packed.
int finish(int rc) {
  CallRecord &c = call();
  if (c.subdev >= 0 && (c.options & OPT_NOWAIT)) {
    device().sub[c.subdev].deferred = rc;
    return rc;
  }
  const int p = PAC_PackItem(c.subdev >= 0 ? device().sub[c.subdev].status.c_str() : "", "rc");
  return rc != 0 ? rc : p;
}

void clearTexts() {
  Subdev &s = device().sub[call().subdev];
  s.status.clear();
  s.data.clear();
}

struct SetRef {
  int slot;
  int kind;
  const char *list;
  const char *label;  // "invalid %s parameter name"
  const char *what;   // "%s for form %s not found in list %s"
};
const SetRef kFormSets[] = {
    {FR_DOC, PK_DOC, "DocList", "document", "docpars"},
    {FR_LAYOUT, PK_LAYOUT, "LayoutList", "layout", "layoutpars"},
    {FR_REND, PK_REND, "RendList", "rendition", "rendpars"},
    {FR_PRINT, PK_PRINT, "PrintList", "print", "printpars"},
    {FR_SPECIAL, PK_SPECIAL, "FixList", "SPECIAL", "SPECIAL pars"},
};

}  // namespace

int prnsrv_init(int, char **) {
  static const char *tag = "prnsrv_init";
  const Settings &s = settings();
  if (s.config.empty()) {
    LOG_Printf(LOG_ERROR, "%s: configuration file not specified", tag);
    FIL_QuickDirty();
    return 31;
  }
  if (s.printer.empty()) {
    LOG_Printf(LOG_ERROR, "%s: logical printer not specified", tag);
    FIL_QuickDirty();
    return 32;
  }
  // A second "init" reads everything afresh.
  LST_FreeLists();
  ADM_ClearForms();
  int rc = CNF_GetPrinterConf(s.config.c_str(), s.printer.c_str());
  if (rc == 0) {
    veq_schedule(0);
    rc = CNF_GetFormDescriptions(s.config.c_str());
  }
  FIL_QuickDirty();
  if (rc != 0) return rc;
  os2_io(printer().type, s.port);
  return 0;
}

int prnsrv_terminate(int, char **) {
  if (const PrinterModule *m = module()) m->close(-1);
  return 0;
}

int USR_OpenSubdev(int argc, char **argv) {
  static const char *tag = "USR_OpenSubdev";
  const PrinterModule *m = module();
  const PrinterRecord &p = printer();
  DeviceState &d = device();
  if (argc <= 2) {
    for (int pos = 0; pos < NPOS; ++pos)
      if (IO_PosName(pos) && p.pos[pos] >= 0 && d.sub[p.pos[pos]].owner != 0) {
        LOG_Printf(LOG_WARNING, "%s: some subdevice already opened", tag);
        return 2;
      }
    int opened = 0;
    for (int pos = 0; pos < NPOS; ++pos) {
      if (!IO_PosName(pos) || p.pos[pos] < 0) continue;
      if (!m) return 1;
      call().subdev = p.pos[pos];
      if (const int rc = m->open(p.pos[pos]); rc != 0) return rc;
      ++opened;
    }
    return opened ? 0 : 12;
  }
  if (const int rc = ADM_GetSubdev(argc, argv); rc != 0) return rc;
  if (d.sub[call().subdev].owner != 0) {
    LOG_Printf(LOG_WARNING, "%s: specified subdevice already opened", tag);
    return 2;
  }
  return m ? m->open(call().subdev) : 1;
}

int USR_CloseSubdev(int argc, char **argv) {
  static const char *tag = "USR_CloseSubdev";
  const PrinterModule *m = module();
  const PrinterRecord &p = printer();
  DeviceState &d = device();
  std::vector<int> which;
  if (argc <= 2) {
    for (int pos = 0; pos < NPOS; ++pos)
      if (IO_PosName(pos) && p.pos[pos] >= 0) which.push_back(p.pos[pos]);
  } else {
    if (const int rc = ADM_GetSubdev(argc, argv); rc != 0) return rc;
    which.push_back(call().subdev);
  }
  int first = 0, closed = 0;
  for (int sd : which) {
    if (d.sub[sd].owner != call().client) {
      LOG_Printf(LOG_WARNING, "%s: subdevice not opened (by current user)", tag);
      continue;
    }
    call().subdev = sd;
    const int rc = m ? m->close(sd) : 1;
    if (rc != 0 && first == 0) first = rc;
    ++closed;
  }
  if (first != 0) return first;
  return closed ? 0 : 11;
}

int prnsrv_form(int argc, char **argv) {
  static const char *tag = "prnsrv_form";
  if (const int rc = subdevAndOwner(argc, argv); rc != 0) return rc;
  CallRecord &c = call();
  if (ADM_GetPars(argc, argv) != 0 || !c.hasdata) {
    LOG_Printf(LOG_ERROR, "%s: no form name supplied, error = %d", tag, 3);
    return 3;
  }
  const PrinterModule *m = module();
  if (!m) return 1;
  const int sd = c.subdev;
  const std::string form = c.data;
  auto *f = static_cast<FormRecord *>(LST_GetObject("FormList", form.c_str()));
  if (!c.loaded[sd].empty() && c.loaded[sd] == form) {
    const int r = m->checkpaper();
    if (r != 0 && r != 21) c.loaded[sd].clear();
  }
  if (!c.loaded[sd].empty() && c.loaded[sd] == form) {
    LOG_Printf(LOG_INFO, "%s: form %s already loaded, do nothing", tag, form.c_str());
    if (!f) {
      LOG_Printf(LOG_ERROR, "%s: could not find form or parameters for form %s, error = %d", tag, form.c_str(), 13);
      return 13;
    }
    if (f->names[FR_SPECIAL][0]) {
      const void *set = LST_GetObject("FixList", f->names[FR_SPECIAL]);
      if (!set) {
        LOG_Printf(LOG_ERROR, "%s: SPECIAL pars for form %s not found in list %s", tag, form.c_str(), "FixList");
        return 13;
      }
      m->setparameters(sd, PK_SPECIAL, set);
    }
    return 0;
  }
  device().sub[sd].status.clear();
  LOG_Printf(LOG_INFO, "%s: requested form is %s", tag, form.c_str());
  if (!f) {
    LOG_Printf(LOG_ERROR, "%s: could not find form or parameters for form %s, error = %d", tag, form.c_str(), 13);
    return 13;
  }
  bool done = false;
  for (const SetRef &r : kFormSets) {
    const char *name = f->names[r.slot];
    if (!name[0]) continue;
    if (std::strcmp(name, "PRNSRV_ERRVAL") == 0) {
      LOG_Printf(LOG_ERROR, "%s: invalid %s parameter name for form %s", tag, r.label, form.c_str());
      return 13;
    }
    const void *set = LST_GetObject(r.list, name);
    if (!set) {
      LOG_Printf(LOG_ERROR, "%s: %s for form %s not found in list %s", tag, r.what, form.c_str(), r.list);
      return 13;
    }
    done = true;
    if (const int rc = m->setparameters(sd, r.kind, set); rc != 0) return rc;
  }
  if (sd == printer().pos[POS_DOC]) {
    if (f->names[FR_OCR][0]) {
      c.ocrset = f->names[FR_OCR];
      c.ocrdoc = f->names[FR_DOC];
      c.ocrlayout = f->names[FR_LAYOUT];
      c.ocrprint = f->names[FR_PRINT];
      LOG_Printf(LOG_INFO, "%s: save OCR parametername %s for form %s", tag, c.ocrset.c_str(), form.c_str());
      done = true;
    } else {
      c.ocrset.clear();
    }
    if (f->names[FR_MSF][0]) {
      c.msfset = f->names[FR_MSF];
      LOG_Printf(LOG_INFO, "%s: save MSF parametername %s for form %s", tag, c.msfset.c_str(), form.c_str());
      done = true;
    } else {
      c.msfset.clear();
    }
  }
  if (!done) {
    LOG_Printf(LOG_ERROR, "%s: could not find form or parameters for form %s, error = %d", tag, form.c_str(), 13);
    return 13;
  }
  int rc = m->getstatus();
  if (rc == 21) rc = 0;
  if (rc == 0) c.loaded[sd] = form;
  const int p = PAC_PackItem(device().sub[sd].status.c_str(), "rc");
  return rc != 0 ? rc : p;
}

int prnsrv_print(int argc, char **argv) {
  static const char *tag = "prnsrv_print";
  if (const int rc = subdevAndOwner(argc, argv); rc != 0) return rc;
  if (ADM_GetPars(argc, argv) != 0) return 3;
  CallRecord &c = call();
  if (c.options & ~(OPT_RELEASE | OPT_NOWAIT | OPT_RELPOS | OPT_SPOOL))
    LOG_Printf(LOG_WARNING, "%s: invalid call/parameter combination", tag);
  clearTexts();
  ADM_NowaitStep(c.options & OPT_SPOOL);
  int rc = module() ? PRI_Position() : 1;
  if (rc == 0 && c.hasdata) rc = PRI_Write(c.data.data(), c.data.size());
  if (rc == 0 && (c.options & OPT_RELEASE) && c.subdev == printer().pos[POS_DOC]) rc = USR_RelDoc();
  if (rc != 0) LOG_Printf(LOG_ERROR, "%s: PRINT failed, error = %d", tag, rc);
  return finish(rc);
}

int prnsrv_read(int argc, char **argv) {
  static const char *tag = "prnsrv_read";
  if (const int rc = subdevAndOwner(argc, argv); rc != 0) return rc;
  ADM_GetOpts(argc, argv, 3);
  const int o = call().options;
  if ((o & ~(OPT_RELEASE | OPT_NOWAIT | OPT_RELPOS | OPT_MSF)) || ((o & OPT_RELPOS) && (o & OPT_MSF)))
    LOG_Printf(LOG_WARNING, "%s: invalid call/parameter combination", tag);
  if (!module()) return 1;
  const int rc = USR_Read();
  if (rc != 0) LOG_Printf(LOG_ERROR, "%s: READ failed, error = %d", tag, rc);
  return rc;
}

int prnsrv_msf(int argc, char **argv) {
  static const char *tag = "prnsrv_msf";
  if (const int rc = subdevAndOwner(argc, argv); rc != 0) return rc;
  CallRecord &c = call();
  if (ADM_GetPars(argc, argv) != 0 || !c.hasdata) {
    LOG_Printf(LOG_ERROR, "%s: no message supplied, error = %d", tag, 3);
    return 3;
  }
  if (const int rc = ADM_CheckMsf(); rc != 0) return rc;
  if (c.options & ~(OPT_RELEASE | OPT_NOWAIT)) LOG_Printf(LOG_WARNING, "%s: invalid call/parameter combination", tag);
  if (!module()) return 1;
  clearTexts();
  ADM_NowaitStep(false);
  int rc = USR_MsfSetup();
  if (rc == 0) rc = MSF_Write(c.data);
  if (rc == 0 && (c.options & OPT_RELEASE)) rc = USR_RelDoc();
  if (rc != 0) LOG_Printf(LOG_ERROR, "%s: WRITE MSF failed, error = %d", tag, rc);
  return finish(rc);
}

int prnsrv_getstatus(int argc, char **argv) {
  if (const int rc = subdevAndOwner(argc, argv); rc != 0) return rc;
  Subdev &s = device().sub[call().subdev];
  if (s.nowait == 0) return 1;
  if (s.nowait == 2 && s.deferred == 0 && module()) s.deferred = module()->getstatus();
  s.nowait = 0;
  int rc = s.deferred;
  const std::string data = s.data;
  if (!s.data.empty() && PAC_PackItem(s.data.c_str(), "data") == 0) s.data.clear();
  // A cheque line read on the AP module's own thread is split now.
  if (APP_IsModule()) rc = APP_AfterStatus(rc, data);
  PAC_PackItem(s.status.c_str(), "rc");
  return rc;
}

int prnsrv_rel(int argc, char **argv) {
  if (const int rc = subdevAndOwner(argc, argv); rc != 0) return rc;
  ADM_GetOpts(argc, argv, 3);
  if (!module()) return 1;
  ADM_NowaitStep(false);
  device().sub[call().subdev].status.clear();
  return finish(USR_RelDoc());
}

int prnsrv_check(int, char **) {
  const PrinterRecord &p = printer();
  for (int pos = 0; pos < NPOS; ++pos) {
    if (!IO_PosName(pos) || p.pos[pos] < 0 || device().sub[p.pos[pos]].owner != call().client) continue;
    call().subdev = p.pos[pos];
    return module() ? module()->checkpaper() : 1;
  }
  return 11;
}

}  // namespace veq::prnsrv
