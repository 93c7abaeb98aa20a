// For tests only: puts the configuration's process-wide state back to what a new process has
// (empty environment table, no project tree, static buffers cleared), freeing what was loaded.
#pragma once

void CfgResetForTesting();

#include <string>
#include <utility>
#include <vector>

struct ConfigFile;

// For tests only: the symbols of a parsed parameter file as {name, value} pairs in file order.
std::vector<std::pair<std::string, std::string>> ConfigSymbolsForTesting(const ConfigFile *file);
