// The settings exchange's operations: read all settings in one request, write changed settings
// (to a printer or into a command file), probe ports, and the small operations (offline mode,
// ports query, factory defaults, bidi alerts, closing the engine). Only one operation runs at a
// time; results are integers, never messages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "exchange/Templates.h"

namespace nalo::exchange {

// 0 answered (tables updated), 1 no read-back (regional defaults copied), -1 port, -2 exchange.
int ReadPrinterSettings(const std::string& port, TextTable& currentValues,
                        TextTable& supportedValues, int nonUs);

// items: NAME:VALUE texts, upper-cased in place. toFile = 1: port is the command file's path.
// 0 handled, -1 port cannot be opened, -3 offline failed or a text/numeric setting has no command.
int WritePrinterSettings(const std::string& port, std::vector<std::string>& items, int toFile);

// ports: printer key -> port name. models receives port name -> model text. True when models
// is not empty afterwards.
bool ProbePrinters(const TextTable& ports, TextTable& models);

void SetOfflineMode(int flag);

// out receives "Ports:" and the interface names, cut to fit outSize bytes (NUL included).
bool QueryPrinterPorts(const std::string& port, char* out, size_t outSize);

int RestorePrinterDefaults(const std::string& port);
int OnBidiAlert(uint32_t param);
int CloseSettingsEngine(const std::string& port);

// Bidirectional-communication library binding.
bool EnsureBidiLoaded();
bool LoadBidiLibrary();
uint16_t FindBidiPrinter(const std::string& port);
void BidiSetOffline(const std::string& port, bool on);

// The end of a session: the link ended (link::SlcEnd), the library unloaded, the library's host
// table forgotten, and the exchange (templates included) back at its start state, so that the
// next session starts afresh on its own machine.
void EndSettingsEngine();

// Unloads the library and returns the exchange (templates included) to its start state (tests).
void ResetExchangeForTests();

}  // namespace nalo::exchange
