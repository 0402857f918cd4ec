// Each module holds its own context: the program, a shared library that
// links the binding library, and veqcomp2 itself.
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>

#include "veq/bind.h"

extern "C" {
COM_DLL *probe_open(void);
COM_DLL *probe_handle(void);
void *probe_mem(size_t size);
void probe_free(void *ptr);
void probe_close(void);
}

namespace {

int cycleLength(COM_LINK *rec) {
  int n = 1;
  for (COM_LINK *p = rec->next; p != rec; p = p->next) ++n;
  return n;
}

TEST(BindCtx, ProgramLibraryAndVeqcomp2HoldThreeContexts) {
  EXPECT_EQ(comGetDllHandle(), nullptr);
  EXPECT_EQ(probe_handle(), nullptr);
  COM_DLL *prog = comOpenDll();
  ASSERT_NE(prog, nullptr);
  EXPECT_EQ(comOpenDll(), prog) << "made once";
  EXPECT_EQ(comGetDllHandle(), prog);
  EXPECT_EQ(probe_handle(), nullptr) << "the library's handle is its own";

  COM_DLL *lib = probe_open();
  ASSERT_NE(lib, nullptr);
  EXPECT_NE(lib, prog);
  EXPECT_EQ(probe_handle(), lib);
  EXPECT_EQ(comGetDllHandle(), prog);

  // The list: head, lib, prog, veqcomp2's own context (opened first).
  EXPECT_EQ(cycleLength(&prog->link), 4);
  EXPECT_EQ(lib->link.next, &prog->link);
  auto *own = reinterpret_cast<COM_DLL *>(prog->link.next);
  EXPECT_NE(own, prog);
  EXPECT_NE(own, lib);
  EXPECT_NE(own->slot[COM_SLOT_COM], nullptr);
  EXPECT_EQ(own->pid, getpid());
  for (COM_DLL *c : {prog, lib}) {
    EXPECT_NE(c->slot[COM_SLOT_COM], nullptr);
    EXPECT_NE(c->slot[COM_SLOT_FIH], nullptr);
  }

  probe_close();
  EXPECT_EQ(probe_handle(), nullptr);
  comCloseDll();
  EXPECT_EQ(comGetDllHandle(), nullptr);
  EXPECT_EQ(cycleLength(&own->link), 2) << "only veqcomp2's own context is left";
}

TEST(BindCtx, MemoryGoesBackToItsOwnModule) {
  comOpenDll();
  probe_open();
  auto *mine = static_cast<char *>(com_mem(40));
  auto *theirs = static_cast<char *>(probe_mem(40));
  ASSERT_NE(mine, nullptr);
  ASSERT_NE(theirs, nullptr);
  std::memset(mine, 'm', 40);
  std::memset(theirs, 't', 40);
  probe_free(mine);  // not the library's block: ignored
  com_free(theirs);
  auto *again = static_cast<char *>(com_mem(40));
  EXPECT_NE(again, mine);
  EXPECT_EQ(mine[39], 'm');
  EXPECT_EQ(theirs[39], 't');
  com_free(mine);
  probe_free(theirs);
  probe_close();
  comCloseDll();
}

TEST(BindCtx, HandleAndStackRecordCanBeSet) {
  COM_DLL *ctx = comOpenDll();
  comSetDllHandle(nullptr);
  EXPECT_EQ(comGetDllHandle(), nullptr);
  comSetDllHandle(ctx);
  EXPECT_EQ(comGetDllHandle(), ctx);
  int rec = 0;
  EXPECT_EQ(comGetVeqStack(), nullptr);
  comSetVeqStack(&rec);
  EXPECT_EQ(comGetVeqStack(), &rec);
  comSetVeqStack(nullptr);
  comCloseDll();
  comCloseDll();  // without a context: nothing to do
}

TEST(BindCtx, ForwardersReachTheModulesContext) {
  unsetenv("VEQ_OPT");
  COM_DLL *ctx = comOpenDll();
  EXPECT_EQ(com_tstamp(), 1);
  EXPECT_EQ(com_tstamp(), 2);
  EXPECT_EQ(comtstamp(ctx), 3);
  setenv("VEQ_OPT", "x1", 1);
  EXPECT_EQ(com_fwopt("1"), 1) << "the process environment";
  unsetenv("VEQ_OPT");
  EXPECT_EQ(com_fwopt("1"), 1) << "cached";
  EXPECT_EQ(com_fwopt(nullptr), 0);
  EXPECT_EQ(com_fwopt("1"), 0);
  EXPECT_EQ(com_proc(0, nullptr), 0);
  EXPECT_EQ(com_mcheck(nullptr), ctx);

  auto *p = static_cast<unsigned char *>(com_imem(10, 0x41));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p[9], 0x41);
  p = static_cast<unsigned char *>(com_remem(p, 100));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p[9], 0x41);
  com_free(p);
  EXPECT_EQ(com_mem(COM_MEM_MAX + 1), nullptr);

  COM_FBPOOL *pool = com_fbin(2, 2, 16);
  ASSERT_NE(pool, nullptr);
  EXPECT_NE(com_fbal(pool, 1), nullptr);
  com_fbki();

  testing::internal::CaptureStdout();
  com_fault("bind", 1, "text");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "\a");
  comCloseDll();
}

TEST(BindCtx, PipeCommandHookIsSetAtCreation) {
  COM_DLL *ctx = comOpenDll();
  EXPECT_NE(ctx->pipcmd_hook, nullptr);
  comCloseDll();
}

}  // namespace
