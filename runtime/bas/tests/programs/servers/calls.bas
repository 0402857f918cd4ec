[main]
rem call ups passes the server name, the texts and the buffer: echosrv
rem answers with the argument count and gives every argument back in retd.
buf_op create, common, buf_ref(b)
b.k1 = "v1"
b.k2 = "v2"
call ups("echosrv", "echo", "F1", buf_ref(b))
echo_retc = !retc
echo_basrc = !basrc
echo_n = retd.n
echo_a1 = retd.a1
echo_k2 = retd.k2
rem A named reply buffer reaches the runtime buffer of that name, the
rem buffer is made when there is none.
call ups("echosrv", "named", "mine", "x", "42", "y", "text")
named_x = mine.x
named_y = mine.y
rem A positive return code is published, raises nothing.
curr.EXCEPTSUB = "calls.handler"
curr.EXCEPTMASK = "ups=FFFF,veqsys=FFFF"
dial.last = "none"
call ups("echosrv", "sr", "3")
three_retc = !retc
three_basrc = !basrc
three_raised = dial.last
rem call tups writes only !tretc.
call tups("echosrv", "sr", "5")
test_tretc = !tretc
test_retc = !retc
test_basrc = !basrc
rem A server that no capability names: the return code of the client, and the
rem exception the routine sees.
call ups("nosuch", "x")
none_retc = !retc
none_basrc = !basrc
none_raised = dial.last
rem Without a routine the program goes on and reads the codes.
curr.EXCEPTSUB = ""
call ups("nosuch", "x")
bare_retc = !retc
[handler]
dial.last = name & " " & category & " " & exceptno & " " & retc
resume next
