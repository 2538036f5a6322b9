// The print spooler's printer objects, raw, as the printer discovery walks them.
#pragma once

#include <string>
#include <vector>

namespace nalo::platform {

struct SpoolerObject {
    std::string subkey;    // object (queue) name as enumerated
    bool openable = true;  // false: the object exists but cannot be opened for reading
    bool hasDriver = false;
    std::string driver;  // "Printer Driver"
    bool hasPort = false;
    std::string port;  // "Port"
    bool hasName = false;
    std::string name;  // "Name"
};

class Spooler {
  public:
    virtual ~Spooler() = default;
    // Fills objects in enumeration order. False when the printer list cannot be read at all.
    virtual bool ListPrinters(std::vector<SpoolerObject>& objects) = 0;
};

}  // namespace nalo::platform
