// Placeholder until this operation group is built.
#include "sim/sim_module.h"

int main() { return 2; }
