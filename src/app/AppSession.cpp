// The end of a windowless run, in the order the desktop program ends.
#include "app/AppSession.h"

#include "exchange/Exchange.h"

namespace nalo::app {

AppSession::~AppSession() {
    End();
}

void AppSession::Close() {
    if (ended_)
        return;
    if (CPrinterDoc* doc = app_.Document()) {
        try {
            doc->SaveModified();  // closes the settings engine itself
        } catch (...) {
            End();
            throw;
        }
        ended_ = true;
        app_.ExitInstance();
        return;
    }
    End();
}

void AppSession::End() {
    if (ended_)
        return;
    ended_ = true;
    // A start-up that stopped early may still have the link running from the probe.
    exchange::CloseSettingsEngine(app_.portName);
    app_.ExitInstance();
}

}  // namespace nalo::app
