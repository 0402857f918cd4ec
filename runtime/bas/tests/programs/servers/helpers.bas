[main]
rem Subroutines that the graph programs of this folder call as functions.
helpers = "loaded"
[twice]
##res = ##n + ##n
##seen = ##tag
return ##n + ##n
[fails]
A = 1 / 0
[handler]
dial.seen = dial.seen & name & " " & exceptno & " " & comment & "|"
resume next
