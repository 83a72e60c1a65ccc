Option Explicit
Dim total, a(3), i
Sub Inc1(n)
  n = n + 1
End Sub
Function Doble(ByVal n)
  Doble = n * 2
End Function
total = 0
For i = 0 To 3
  a(i) = i * 10
  total = total + a(i)
Next
Inc1 total
Call Inc1(total)
Inc1 (total)
Select Case total
  Case 1, 2
    Print "poco"
  Case Is > 50
    Print "mucho " & Doble(total)
  Case Else
    Print Len(Null) & Mid("abcdef", 2, 3)
End Select
On Error Resume Next
Err.Raise 1001, "Fuzz", "propio"
Print Err.Number & " " & Err.Source & " " & Err.Description
Do While total > 0
  total = total \ 2
Loop
With TStringList.Create
  .Add "uno"
  Print .Count
End With
