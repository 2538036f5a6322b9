// One run of the program without a window: the start-up, the document it creates, and the end
// (the document's close check, the settings engine closed, the single-instance claim released)
// in that order, also when a front end leaves early or a question goes unanswered.
#pragma once

#include "app/PrinterDoc.h"
#include "app/SettingsApp.h"
#include "app/UserInterface.h"

namespace nalo::app {

// Used from one thread.
class AppSession {
  public:
    explicit AppSession(UserInterface& ui) : app_(ui) {}
    // Ends the run without asking anything when Close() did not run.
    ~AppSession();
    AppSession(const AppSession&) = delete;
    AppSession& operator=(const AppSession&) = delete;

    // InitInstance. True: Doc() is valid.
    bool Start() { return app_.InitInstance(); }

    CSettingsApp& App() { return app_; }
    CPrinterDoc& Doc() { return *app_.Document(); }

    // The close check (which may ask to apply pending changes), then the end of the run. When
    // the close check throws, the run still ends before the exception goes on.
    void Close();

  private:
    void End();

    CSettingsApp app_;
    bool ended_ = false;
};

}  // namespace nalo::app
