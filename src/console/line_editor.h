// The two line editors. Results: the length typed (Enter, or the console cannot be read);
// 1 with the single character 27 for Esc; -1 with the upper-cased second code of an
// extended key when mode is -1 (editLine only). Control characters that no editing rule
// uses are refused with the bell: no answer ever holds a line end or a tab.
#pragma once
#include <string>

#include "console/console.h"

constexpr int EditorEndsOnExtendedKey = -1;
constexpr int EditorIgnoresExtendedKeys = 0;

// At most size - 1 characters; upper-cases every key; returns at once when full.
int editLine(Console& c, std::string& buffer, int size, int mode);
// Edits `buffer` in place (at most maxLength characters), cursor keys with mode -1.
int editPath(Console& c, std::string& buffer, int maxLength, int mode);

inline bool isEscResult(const std::string& buffer) { return buffer.size() == 1 && buffer[0] == 27; }
