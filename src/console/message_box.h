// A boxed message with a caption and an OK key (Enter or Esc) over the screen; the screen
// is restored afterwards. Used for failures of the serial device.
#pragma once
#include <string>

#include "console/console.h"

void showMessageBox(Console& c, const std::string& caption, const std::string& text);
