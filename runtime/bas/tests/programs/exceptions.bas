[main]
rem The routine declared in "curr" handles the exceptions its mask selects.
curr.EXCEPTSUB = "exceptions.handler"
curr.EXCEPTMASK = "x=100"
raise "x", error, 7, "handled"
seen1 = dial.last
rem With x=10 the error category shares no bit: no routine, the program goes on.
dial.last = ""
curr.EXCEPTMASK = "x=10"
raise "x", error, 8, "not handled"
seen2 = dial.last
rem An entry is matched whole: sys does not take the entry veqsys=1100.
curr.EXCEPTMASK = "veqsys=1100"
raise "sys", fatal, 9, "another name"
seen3 = dial.last
rem resume retry runs the failing statement again: the routine runs twice.
curr.EXCEPTMASK = "ups=1000,x=FFFF"
dial.tries = 0
dial.mode = "retry"
raise "x", warning, 10, "retried"
tries = dial.tries
rem resume return leaves the failing subroutine, its caller goes on.
dial.mode = "return"
gosub exceptions.fails
after = "back in main"
rem The routine's return codes reach "curr".
dial.mode = "next"
raise "x", info, 11, "codes"
retc = !retc
rem An exception raised inside the routine is not handled by it again.
dial.mode = "nested"
raise "x", error, 12, "outer"
nested = dial.nested
rem A reference that still starts with '%' names no routine.
curr.EXCEPTSUB = "%curr.NOWHERE"
dial.last = ""
raise "x", error, 13, "no routine"
seen4 = dial.last
rem resume stop ends the failing program.
curr.EXCEPTSUB = "exceptions.handler"
dial.mode = "stop"
raise "x", fatal, 14, "stop here"
notreached = "yes"
[handler]
dial.last = name & " " & category & " " & exceptno & " " & comment
if dial.mode = "retry" then dial.tries = dial.tries + 1
if dial.mode = "retry" and dial.tries < 2 then resume retry
if dial.mode = "return" then resume return, "value"
if dial.mode = "stop" then resume stop
retc = "-9"
if dial.mode = "nested" then raise "x", error, 99, "inner"
if dial.mode = "nested" then dial.nested = "inner raise passed by"
resume next
[fails]
raise "x", error, 15, "in a subroutine"
dial.skipped = "yes"
