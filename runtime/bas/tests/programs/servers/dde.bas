[main]
rem basrun has no window-system thread, so the client cannot make its
rem window: an initiate answers -4 and stores nothing, also when the
rem variable name is empty.
E = ""
C = "kept"
dde_op initiate, %E, "APP", "TOPIC"
empty = !basrc
dde_op initiate, C, "APP", "TOPIC"
initiate = !basrc
rem An empty application is a bad argument.
dde_op initiate, C, "", "TOPIC"
noapp = !basrc
rem Every other operation names a channel that is not there.
dde_op poke, "DDE_1", "ITEM", "text"
poke = !basrc
dde_op request, "DDE_1", "ITEM", T
request = !basrc
dde_op advise, "DDE_1", "ITEM", T
advise = !basrc
dde_op unadvise, "DDE_1", "ITEM"
unadvise = !basrc
dde_op execute, "DDE_1", "[cmd]"
execute = !basrc
dde_op terminate, "DDE_1"
terminate = !basrc
