// The savings calculator's inputs, kept in the configuration file.
#pragma once

struct SavingsInputs {
    char currency = '?';  // 'C' Canadian (litres), 'U' US (US gallons), '?' none yet
    double fuelCost = 0.0;
    double engineFuelPerHour = 0.0;
    double maintenancePerHour = 0.0;
    int heaterModelIndex = 0;
    double heaterFuelPerHour = 0.0;  // derived, never stored
};
