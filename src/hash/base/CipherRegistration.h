#pragma once

// Inside the library only: how the cipher registry is filled on first use.
#include "Cipher.h"

#include <string>

// Adds or replaces an entry without triggering the first-use fill.
void AddCipherEntry(TCipherClass Class, const std::string& Description, const std::string& Comment);

// Registers the library's cipher classes in the order callers see them listed.
void RegisterLibraryCiphers();
