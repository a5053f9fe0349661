// The file layer SQLite opens the store through: the system's own, but for the store's journal,
// which it opens without asking for it to be made where it is there already. SQLite syncs the
// folder of a journal it may have made at the journal's first sync in each connection; the
// store's journal is made once and its name synced then (Store.cpp), so each process would sync
// the folder for nothing at its first checkpoint.
#pragma once

// The name of the file layer to open the store with (registered on first use); nullptr, SQLite's
// default, where it cannot be registered.
const char* QvStoreVfs();
