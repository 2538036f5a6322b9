// The desktop program's run: the session (the real machine, or a virtual machine folder with
// --virtual DIR), the start-up with its windows, then the main window.
#include "ui/NaloProgram.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QTimer>
#include <QTranslator>
#include <cstdio>
#include <string>
#include <vector>

#include "app/AppSession.h"
#include "app/Session.h"
#include "model/Messages.h"
#include "platform/Platform.h"
#include "platform/linux/LinuxPlatform.h"
#include "ui/AboutDialog.h"
#include "ui/MainFrame.h"
#include "ui/QtUserInterface.h"
#include "ui/UiFont.h"

namespace {

constexpr int kUsageError = 64;

void PrintUsage() {
    std::printf(
        "Usage: nalo [--virtual DIR] [--model-dir DIR] [--state-dir DIR]\n"
        "Reads and changes the menu settings of a locally attached laser printer.\n"
        "  --virtual DIR    use the virtual machine in DIR (see 'naloctl virtual create')\n"
        "                   instead of the printers of this computer ($NALO_VIRTUAL_DIR)\n"
        "  --model-dir DIR  the folder of the model description files (*.ini)\n"
        "  --state-dir DIR  the folder of the settings store, log and lock file\n"
        "                   (default /var/lib/nalo, or $NALO_STATE_DIR)\n");
}

// Takes "--name VALUE" or "--name=VALUE". False with error when the value is missing or the
// option is given twice.
bool ParseOptions(const QStringList& arguments, nalo::app::SessionOptions& options,
                  std::string& error) {
    struct Option {
        const char* name;
        std::string* value;
        bool seen;
    };
    std::vector<Option> known = {{"--virtual", &options.virtualDir, false},
                                 {"--model-dir", &options.modelDir, false},
                                 {"--state-dir", &options.stateDir, false}};
    for (int i = 1; i < arguments.size(); ++i) {
        const std::string arg = arguments[i].toStdString();
        bool matched = false;
        for (Option& option : known) {
            const std::string name = option.name;
            std::string value;
            if (arg == name) {
                if (i + 1 >= arguments.size()) {
                    error = name + " needs a folder";
                    return false;
                }
                value = arguments[++i].toStdString();
            } else if (arg.rfind(name + "=", 0) == 0) {
                value = arg.substr(name.size() + 1);
            } else {
                continue;
            }
            if (option.seen) {
                error = name + " given twice";
                return false;
            }
            option.seen = true;
            *option.value = value;
            matched = true;
            break;
        }
        if (!matched) {
            error = "unknown argument '" + arg + "'";
            return false;
        }
    }
    if (options.virtualDir.empty()) {
        if (const char* fromEnv = std::getenv("NALO_VIRTUAL_DIR"))
            options.virtualDir = fromEnv;
    }
    return true;
}

}  // namespace

namespace nalo::ui {

void PrepareApplication() {
    QApplication::setApplicationName(QStringLiteral("nalo"));
    // No display name: on X11 Qt would add it to every window title ("警告 — Nalo"), and each
    // dialog and message box carries its own caption alone.
    QApplication::setWindowIcon(nalo::ui::ProgramIcon());
    nalo::ui::InstallDialogFont();
    // The program speaks Traditional Chinese; Qt's own dialogs (the file dialog, standard buttons)
    // follow when Qt's translations are installed.
    static QTranslator qtTranslator;
    if (qtTranslator.load(QLocale(QLocale::Chinese, QLocale::TraditionalHanScript, QLocale::Taiwan),
                          QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QApplication::installTranslator(&qtTranslator);
    }
}

int RunNalo(int argc, char** argv, const app::MachineOpener& openVirtual,
            const std::function<void()>& whenShown) {
    QApplication application(argc, argv);
    PrepareApplication();

    const QStringList arguments = QApplication::arguments();
    if (arguments.contains(QStringLiteral("--help")) || arguments.contains(QStringLiteral("-h"))) {
        PrintUsage();
        return 0;
    }
    nalo::app::SessionOptions options;
    std::string error;
    if (!ParseOptions(arguments, options, error)) {
        std::fprintf(stderr, "nalo: %s\n(run 'nalo --help' for usage)\n", error.c_str());
        return kUsageError;
    }

    // The real machine's backends, unless --virtual chose a virtual machine folder.
    nalo::platform::PlatformScope platform(nalo::platform::linuxbackend::DefaultPlatform());
    auto session = nalo::app::Session::Open(options, openVirtual, error);
    if (!session) {
        std::fprintf(stderr, "nalo: %s\n", error.c_str());
        QMessageBox::critical(nullptr, QString::fromUtf8(nalo::model::msg::kAppTitle),
                              QString::fromStdString(error));
        return 1;
    }

    nalo::ui::QtUserInterface ui;
    nalo::app::AppSession run(ui);
    if (!run.Start())
        return 1;
    nalo::ui::CMainFrame frame(run, ui);
    frame.show();
    frame.raise();
    frame.activateWindow();
    if (whenShown)
        QTimer::singleShot(0, &frame, whenShown);
    return QApplication::exec();
}

}  // namespace nalo::ui
