// The main frame's document commands without the window: Apply, Factory defaults, Save as
// command file, Undo and the two regional commands. The desktop frame and naloctl both call
// these, so the messages, status texts and registry writes are the same in both.
#pragma once

#include <optional>
#include <string>

#include "app/UserInterface.h"

namespace nalo::app {

class CPrinterDoc;

class FrameCommands {
  public:
    FrameCommands(CPrinterDoc& doc, UserInterface& ui) : doc_(doc), ui_(ui) {}

    // 32776. The result of ApplyChanges, or nothing when there was nothing to send (values not
    // read back and no pending change). Shows the memory or apply-failure message.
    std::optional<int> Apply();
    // 32777. False when the user declined the warning.
    bool FactoryDefaults();
    // 32778. The result of SaveCommandFile, or nothing when the command ended before writing
    // (save folder unreadable, dialog cancelled). path receives the chosen file.
    std::optional<int> SaveAsCommandFile(std::string* path = nullptr);
    // 32779.
    void Undo();
    // 32786 (nonUs false) and 32787 (nonUs true).
    void Region(bool nonUs);

  private:
    CPrinterDoc& doc_;
    UserInterface& ui_;
};

}  // namespace nalo::app
