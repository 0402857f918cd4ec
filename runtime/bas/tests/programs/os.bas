os_op fontlist, F
A = !retc
os_op fontsize, "Courier", G
os_op hourglass
os_op reset_pointer
os_op signal, 999999, 7
S = !basrc
os_op system, "printf %s hello", OUT
os_op sleep, 0
