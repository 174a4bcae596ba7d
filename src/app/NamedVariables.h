// Named variables read from a variables file (a scene file of the layer above,
// which installs the reader). The application keeps one set of them.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace Lume {

class NamedVariables {
public:
    virtual ~NamedVariables() = default;
    // Answers whether the variable exists; out gets its value, or the default.
    virtual bool GetVarInt(const char* name, int& out, int defaultValue) const = 0;
};

// Reads a variables file into a new set, whatever the file holds.
using VariablesFileReader = std::function<std::shared_ptr<NamedVariables>(const std::string& fileName)>;
void SetVariablesFileReader(VariablesFileReader reader);

} // namespace Lume
