// How the program reaches the world: the options of one run, set from the command line
// before start-up.
#pragma once
#include <string>

#include "frame/serial_device.h"
#include "sim/sim_module.h"

struct RunOptions {
    std::string com1Path = "/dev/ttyS0";
    std::string com2Path = "/dev/ttyS1";
    bool simulate = false;
    SimOptions simOptions;      // the module put on both ports by --simulate
    std::string startArgument;  // the download file named on the command line, if any
    bool hasStartArgument = false;
    std::string tracePath;        // --trace FILE: the run's exchanges are traced there
    std::string arguments;        // the command line as given, for the trace's header
    DeviceFolders deviceFolders;  // where the serial devices present are looked for
};
