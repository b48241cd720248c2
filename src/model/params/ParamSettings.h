#pragma once
// What parameters read of the application settings: the free Bezier-handle setting, the decimal
// separator and the yes/no words. The settings layer may install its own source; until then the
// program's parameter table answers "FreeSplineControl" and the defaults below the rest.

#include <string>

class IParamSettings {
public:
    virtual ~IParamSettings() = default;
    // "FreeSplineControl": when 0, Bezier handles may not point outside their segment.
    virtual int GetFreeSplineControl() const = 0;
    virtual char GetDecimalSeparator() const = 0;
    virtual std::string GetYesWord() const = 0;
    virtual std::string GetNoWord() const = 0;
};

// A settings source holding plain values (the defaults: 0, '.', "Yes", "No").
class CParamSettingsValues : public IParamSettings {
public:
    int FreeSplineControl = 0;
    char DecimalSeparator = '.';
    std::string YesWord = "Yes";
    std::string NoWord = "No";

    int GetFreeSplineControl() const override { return FreeSplineControl; }
    char GetDecimalSeparator() const override { return DecimalSeparator; }
    std::string GetYesWord() const override { return YesWord; }
    std::string GetNoWord() const override { return NoWord; }
};

// The installed source (never null). The caller keeps the given object alive; null restores the
// defaults.
const IParamSettings& GetParamSettings();
void SetParamSettings(const IParamSettings* settings);
