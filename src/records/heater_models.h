// The heater models the calculator knows, with their fuel consumption.
#pragma once

constexpr int HeaterModelNameCapacity = 15;
constexpr double LitresPerUsGallon = 3.785413;

struct HeaterModel {
    char name[HeaterModelNameCapacity + 1];
    double usGallonsPerHour;  // the table ends at the first entry that is not above 0
};

inline constexpr HeaterModel heaterModels[] = {
    {"K60", 0.32}, {"RM250", 0.27}, {"RM3100", 0.48}, {"TESSA40", 0.71}, {"", 0.0},
};

// The models in use: the entries before the end marker.
constexpr int heaterModelCount() {
    int n = 0;
    while (n < static_cast<int>(sizeof heaterModels / sizeof heaterModels[0]) && heaterModels[n].usGallonsPerHour > 0.0)
        ++n;
    return n;
}

// What the model at `index` burns an hour, in litres for the currency answer C and in US
// gallons otherwise; an index outside the table counts as the first model.
inline double heaterFuelPerHourOf(int index, char currency) {
    if (index < 0 || index >= heaterModelCount()) index = 0;
    return heaterModels[index].usGallonsPerHour * (currency == 'C' ? LitresPerUsGallon : 1.0);
}
