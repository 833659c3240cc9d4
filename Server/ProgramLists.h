#pragma once
// Rules that keep the program lists, the value lists and the employees'
// coded columns consistent, whoever deletes: they live in the database
// (triggers and a function the triggers call), so every path that deletes a
// row (a provider's change list, DeleteRecord, Exec, DeleteVlaueLists) meets
// them inside the delete itself, and any error there refuses the delete.
class TSqliteDb;

// Registers hv_value_list_check on a connection; every connection needs it
// before it may delete a value list.
void InstallListFunctions(TSqliteDb &Db);
// Creates what is missing of the rules (on every start, so older data folders
// get them too).
void EnsureListRules(TSqliteDb &Db);
