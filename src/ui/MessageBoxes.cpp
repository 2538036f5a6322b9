// Message boxes and the Save As dialog.
#include "ui/MessageBoxes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <mutex>

#include "model/Messages.h"

namespace nalo::ui {

namespace {

// Touched on the user-interface thread only; the mutex keeps tests honest if one is not.
std::mutex seamMutex;
// Preset answers, taken front first by both Show and AskYesNo through TakeAnswer. A preset answer
// therefore also swallows an OK box, whatever its value.
std::deque<bool> nextAnswers;
// A preset Save As answer: the path, or cancelled when chosen is false.
struct PresetFile {
    bool chosen;
    QString path;
};
// Kept apart from nextAnswers, so a preset Save As path is never used up by a message box, and a
// preset answer never by the dialog.
std::deque<PresetFile> nextFileNames;
// Each Show and AskYesNo call appends here before it checks for a preset answer, so answered
// messages are recorded too. The list grows until TakeShown or ClearSeams empties it.
std::vector<ShownMessage> shown;
// Set on every SaveCommandFile call, even one answered by a preset.
QString lastSaveDefault;

QMessageBox::Icon ToQtIcon(app::MessageIcon icon) {
    switch (icon) {
        case app::MessageIcon::Error:
            return QMessageBox::Critical;
        case app::MessageIcon::Question:
            return QMessageBox::Question;
        case app::MessageIcon::Info:
            break;
    }
    // Info, and any value the switch does not name, fall through to the information icon.
    return QMessageBox::Information;
}

}  // namespace

// From the resources' "text|pattern|text|pattern|" list.
QString MessageBoxes::CommandFileFilters() {
    // Only the text entries are kept; the pattern entries are dropped. Qt therefore reads each
    // filter's patterns from the parentheses in its own text.
    const QStringList parts = QString::fromUtf8(model::msg::kCommandFileFilter).split('|');
    QStringList filters;
    // A trailing "|" leaves an empty last part. With "a|b|c|d|", parts has five entries, so i
    // takes 0 and 2 and stops at 4 because 5 < 5 fails. Any odd leftover is skipped the same way.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        if (!parts[i].isEmpty())
            filters << parts[i];
    }
    return filters.join(QStringLiteral(";;"));
}

namespace {

// A message that a command shows while it waits on the printer gets the normal pointer: the
// wait cursor is the main window's, not the question's.
class ArrowWhileShown {
  public:
    // The arrow is pushed only when some override cursor is already active. It goes on top of Qt's
    // override stack, and the destructor pops it, so the cursor under it comes back.
    ArrowWhileShown() : waiting_(QApplication::overrideCursor() != nullptr) {
        if (waiting_)
            QApplication::setOverrideCursor(Qt::ArrowCursor);
    }
    ~ArrowWhileShown() {
        if (waiting_)
            QApplication::restoreOverrideCursor();
    }
    ArrowWhileShown(const ArrowWhileShown&) = delete;
    ArrowWhileShown& operator=(const ArrowWhileShown&) = delete;

  private:
    bool waiting_;
};

std::optional<bool> TakeAnswer() {
    std::lock_guard lock(seamMutex);
    if (nextAnswers.empty())
        return std::nullopt;
    const bool answer = nextAnswers.front();
    nextAnswers.pop_front();
    return answer;
}

}  // namespace

void MessageBoxes::Show(QWidget* owner, const QString& text, const QString& caption,
                        app::MessageIcon icon) {
    {
        std::lock_guard lock(seamMutex);
        shown.push_back({text, caption, icon});
    }
    // The test is whether an answer was preset, not its value. A preset false skips the OK box
    // just as true does.
    if (TakeAnswer())
        return;
    ArrowWhileShown arrow;
    QMessageBox box(ToQtIcon(icon), caption, text, QMessageBox::Ok, owner);
    box.button(QMessageBox::Ok)->setText(QString::fromUtf8(model::msg::kOkButton));
    box.setObjectName(QStringLiteral("messageBox"));
    box.exec();
}

bool MessageBoxes::AskYesNo(QWidget* owner, const QString& text, const QString& caption) {
    {
        std::lock_guard lock(seamMutex);
        shown.push_back({text, caption, app::MessageIcon::Question});
    }
    // A preset answer skips the window, but the question was already recorded in shown.
    if (const auto answer = TakeAnswer())
        return *answer;
    ArrowWhileShown arrow;
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No,
                    owner);
    box.button(QMessageBox::Yes)
        ->setText(QString::fromUtf8(model::msg::kYesButton) + QStringLiteral("(&Y)"));
    box.button(QMessageBox::No)
        ->setText(QString::fromUtf8(model::msg::kNoButton) + QStringLiteral("(&N)"));
    box.setObjectName(QStringLiteral("questionBox"));
    // Any way of ending the box other than the Yes button counts as No.
    return box.exec() == QMessageBox::Yes;
}

std::optional<QString> MessageBoxes::SaveCommandFile(QWidget* owner, const QString& defaultPath) {
    {
        std::lock_guard lock(seamMutex);
        lastSaveDefault = defaultPath;
        if (!nextFileNames.empty()) {
            // The preset is popped before the dialog would open, and it is used whether chosen or
            // not.
            const PresetFile preset = nextFileNames.front();
            nextFileNames.pop_front();
            if (!preset.chosen)
                return std::nullopt;
            return preset.path;
        }
    }
    QFileDialog dialog(owner);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(QString::fromLatin1(model::msg::kCommandFileExtension));
    dialog.setNameFilters(CommandFileFilters().split(QStringLiteral(";;")));
    dialog.selectFile(defaultPath);
    // The folder must exist; overwriting is confirmed by the dialog itself.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
    // An accepted dialog with no selected file is treated as cancelled, like a rejected one.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().front();
}

void MessageBoxes::SetNextAnswer(bool yes) {
    std::lock_guard lock(seamMutex);
    nextAnswers.push_back(yes);
}

void MessageBoxes::SetNextFileName(std::optional<QString> path) {
    std::lock_guard lock(seamMutex);
    // A missing path is stored as not chosen with an empty path, which SaveCommandFile turns back
    // into nullopt.
    nextFileNames.push_back({path.has_value(), path.value_or(QString())});
}

std::vector<ShownMessage> MessageBoxes::TakeShown() {
    std::lock_guard lock(seamMutex);
    // The recorded list is handed back whole and left empty, so each call returns only the
    // messages shown since the previous call.
    return std::exchange(shown, {});
}

QString MessageBoxes::LastSaveDefaultPath() {
    std::lock_guard lock(seamMutex);
    return lastSaveDefault;
}

size_t MessageBoxes::PendingAnswers() {
    std::lock_guard lock(seamMutex);
    // Counts the preset answers and the preset file names together.
    return nextAnswers.size() + nextFileNames.size();
}

void MessageBoxes::ClearSeams() {
    std::lock_guard lock(seamMutex);
    nextAnswers.clear();
    nextFileNames.clear();
    // lastSaveDefault is left as it is.
    shown.clear();
}

}  // namespace nalo::ui
