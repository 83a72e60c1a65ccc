var L: TStringList;
begin L := TStringList.Create; L.Text := StringOfChar(#10, 14000000); WriteLn(Length(L.Text)); L.AddStrings(L); end.
