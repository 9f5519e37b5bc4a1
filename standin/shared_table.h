#pragma once
// What the stand-in sees of the plugin's shared table and its lock.

// Holds a handle of the process's own to the lock, taken before the plugin
// loads, so that a lock the plugin closes without releasing outlives its
// handle and shows as still held (or abandoned) rather than gone.
void hold_shared_table_lock();

// Notes whether the lock is free, held or abandoned, and whether the table
// mapping exists, for the game version in Starfield.rc on this platform. The
// lock is tried from a thread of its own, which never owns it already.
void note_shared_table(const char* label);
