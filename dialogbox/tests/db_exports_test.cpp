// The libraries as other programs load them: each loads alone (with
// what it records as needed, in a fresh namespace) and exports its
// interface under the names callers look up, and nothing of its inside.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

namespace {

struct lib_case {
  const char *file;
  std::vector<const char *> exported, hidden;
};

TEST(DbExports, EachLibraryLoadsAloneWithItsInterface) {
  const lib_case cases[] = {
      {"libveqdbwp2.so",
       {"dbw_keyNew", "dbw_keyDelete", "dbw_keyType", "dbw_keyIsShiftPressed", "dbw_keyIsCtrlPressed",
        "dbw_keyIsAltPressed", "dbw_keyIsAltGraphics", "dbw_key_isExtendedKey", "dbw_keyIsKeyProcessed",
        "dbw_keyPerformAction", "dbw_key_keyTypeVEQ", "dbw_key_keyValueVEQ", "dbw_keyCommandKey",
        "dbw_keySetKeyType", "dbw_keySetShiftKeys", "dbw_key_setExtendedKey", "dbw_keySetIsKeyProcessed",
        "dbw_keySetCommandKey", "dbw_keyConvert", "dbw_keyProcessVEQKey", "dbw_keyComputeKeyType",
        "dbw_win_addProperty", "dbw_win_getProperty", "dbw_win_removeProperty", "dbw_enable_dbox",
        "dbw_apiGetChildHwnd", "dbw_win2pm", "dbw_win2pm_free"},
       {"comOpenDll", "com_mem"}},
      {"libveqdbrp2.so",
       {"dbr_init", "dbr_execute", "dbr_event", "dbr_exit", "dbr_validate", "dbr_continue", "dbr_enter", "dbr_help",
        "dbr_gname", "dbr_gbufdata", "dbr_tlv_update", "dbr_ext_dboxGetType", "dbr_ext_dboxGetHandle",
        "dbr_ext_dboxGetDmiDBoxData", "dbr_ext_dBoxDisable", "dbr_ext_dBoxEnable", "dbr_ext_dBoxActivate",
        "dbr_ext_getDialNo", "dbr_ext_getMainDialNo", "dbr_LinkPurpose", "VeqDllLinkPurpose"},
       {"dbr_unpack", "dbr_mqpost", "dbr_message_loop", "dbr_db_getDBox", "fet_ifd", "fet_dsep", "comOpenDll"}},
      {"libveqdbep2.so",
       {"ctlInit", "ctlExecute", "ctlEvent", "ctlPack", "ctlUnpack", "ctlCurrent", "ctlObjectType", "ctlError",
        "ctlExit", "First", "Header", "Last", "Next", "Previous", "_Name", "Import", "Export", "dbe_dbox_enumInit",
        "dbe_LinkPurpose", "veq_ident", "veq_module_init"},
       {"dbe_unpack", "dbe_pack", "dbe_post", "comOpenDll", "frmUnpack"}},
      {"libveqdbfp2.so",
       {"frmUnpack", "frmPack", "frmRemove", "frmExchange", "frmConsist", "frmCopy", "frmCreate", "Get", "Set",
        "GetAll", "SetAll", "GetHeader", "SetHeader", "RmAll", "veq_ident", "veq_module_init"},
       {"dbf_row", "dbf_putText", "comOpenDll", "ctlInit"}},
  };
  for (const lib_case &c : cases) {
    SCOPED_TRACE(c.file);
    std::string path = std::string(VEQ_STAGE_DIR) + "/lib/" + c.file;
#ifdef VEQ_SANITIZE
    // The sanitizer runtime must come first in every namespace: one namespace.
    void *h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
#else
    void *h = dlmopen(LM_ID_NEWLM, path.c_str(), RTLD_NOW | RTLD_LOCAL);
#endif
    ASSERT_NE(h, nullptr) << dlerror();
    for (const char *name : c.exported) EXPECT_NE(dlsym(h, name), nullptr) << name;
    for (const char *name : c.hidden) EXPECT_EQ(dlsym(h, name), nullptr) << name;
    dlclose(h);
  }
}

}  // namespace
