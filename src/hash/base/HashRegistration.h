#pragma once

// Inside the library only: how the registry is filled on first use.
#include "Hash.h"

#include <string>

// Adds or replaces an entry without triggering the first-use fill.
void AddHashEntry(THashClass Class, const std::string& Description, const std::string& Kind);

// Registers the library's classes in the order callers see them listed.
void RegisterLibraryHashes();
