// Every message box and Save As dialog of the program goes through here, so that the texts are
// shown the same way everywhere and tests can answer them ahead of time instead of clicking.
#pragma once

#include <QString>
#include <QWidget>
#include <deque>
#include <optional>
#include <vector>

#include "app/UserInterface.h"

namespace nalo::ui {

struct ShownMessage {
    QString text;
    QString caption;
    app::MessageIcon icon;
};

class MessageBoxes {
  public:
    // A message with an OK button. owner may be null (no owner window).
    static void Show(QWidget* owner, const QString& text, const QString& caption,
                     app::MessageIcon icon);
    // A Yes/No question with the question icon; true on Yes.
    static bool AskYesNo(QWidget* owner, const QString& text, const QString& caption);

    // The Save As dialog for a command file: the two filters, "npa" as default extension,
    // confirm before overwriting. The chosen path, or nothing when cancelled.
    static std::optional<QString> SaveCommandFile(QWidget* owner, const QString& defaultPath);

    // The Save As dialog's filters in Qt's form ("text (pattern);;text (pattern)").
    static QString CommandFileFilters();
    // The default path the last Save As dialog was (or, answered ahead, would have been) opened
    // on.
    static QString LastSaveDefaultPath();

    // Test seams: the next questions are answered (true = Yes/OK) without a window, the next Save
    // As dialogs return the given path (nothing = Cancel). Messages are always recorded.
    static void SetNextAnswer(bool yes);
    static void SetNextFileName(std::optional<QString> path);
    static std::vector<ShownMessage> TakeShown();
    // Preset answers and file names not yet taken.
    static size_t PendingAnswers();
    static void ClearSeams();
};

}  // namespace nalo::ui
