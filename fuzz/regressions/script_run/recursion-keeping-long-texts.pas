function R(s: string): Integer; var t: string; begin t := s + 'x'; Result := R(t); end;
begin R(StringOfChar('x', 16000000)); end.