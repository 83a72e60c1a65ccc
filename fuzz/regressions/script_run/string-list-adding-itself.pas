var L: TStringList; i: Integer;
begin L := TStringList.Create; L.Add('a'); for i := 1 to 40 do L.AddStrings(L); end.
