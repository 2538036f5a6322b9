// The exchange's side of the bidirectional-communication library's host attachment: the host
// table handed to a library that exports BceAttachHost.
#pragma once

#include "bidi/BidiApi.h"

namespace nalo::exchange {

// The host table LoadBidiLibrary hands to a library that exports BceAttachHost. Set by whoever
// installs a virtual machine (the session, tests) before the library is loaded; nullptr (the
// default) for none. The table must outlive the loaded library.
void SetBidiHost(const NaloBidiHost* host);
const NaloBidiHost* GetBidiHost();

}  // namespace nalo::exchange
