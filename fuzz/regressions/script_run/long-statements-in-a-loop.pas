var s, t: string; i: Integer;
begin s := StringOfChar('é', 16000000); for i := 1 to 40 do t := AnsiUpperCase(s); end.
