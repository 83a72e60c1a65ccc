var L: TStringList;
begin L := TStringList.Create; L.CommaText := DupeString('a,', 8000000); WriteLn(Length(L.CommaText)); end.
