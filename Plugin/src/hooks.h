#pragma once
// Rewrites the game's seven path-building calls so the game builds those
// paths from its install folder. Runs once per process; later calls change nothing.
void InstallHooks();
