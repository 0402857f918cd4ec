[main]
curr.EXCEPTSUB = "upsop.handler"
curr.EXCEPTMASK = "ups=FFFF,veqsys=FFFF,veqdata=FFFF"
dial.last = "none"
rem Server and capability management through the ambassador.
ups_op preload, "echosrv"
preload = !basrc
ups_op test, "echosrv"
test = !basrc
ups_op listcap, "test", L
listcap = !basrc
buf_op create, common, buf_ref(cap)
ups_op getcap, "", "echosrv", buf_ref(cap)
getcap = !basrc
ups_op disconnect, "echosrv"
disconnect = !basrc
rem No buffer of that name: veqdata 1502 with basrc 3.
ups_op getcap, "", "echosrv", buf_ref(nobuf)
nobuf = !basrc
nobuf_raised = dial.last
rem A capability the ambassador does not know.
dial.last = "none"
ups_op getcap, "", "nosuch", buf_ref(cap)
nosuch = !basrc
nosuch_raised = dial.last
[handler]
dial.last = name & " " & category & " " & exceptno & " " & basrc
resume next
