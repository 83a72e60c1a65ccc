#pragma once

// What the record window is open for. The list window, its edit buffer and the record window keep it in
// their Tag, where scripts read it; None while no record action is under way.
enum class RecordMode : int { None = 0, Create = 1, Modify = 2, Delete = 3 };

// Whether mode is one of the record actions; a Tag set by a script to another number is none.
constexpr bool isRecordAction(RecordMode mode)
{
    return mode == RecordMode::Create || mode == RecordMode::Modify || mode == RecordMode::Delete;
}
