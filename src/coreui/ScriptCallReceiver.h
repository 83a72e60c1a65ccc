#pragma once

class QObject;
class TField;

// A window whose script hears the windows it owns (the list windows): their events and script calls
// through one hook.
class ScriptCallReceiver {
public:
    // Sender is a TStringList of the routine and its argument, or the data source whose Field changed.
    virtual void DataSourceMasterDataChange(QObject *Sender, TField *Field) = 0;

protected:
    ~ScriptCallReceiver() = default;
};
