// What the frame's tests share: a virtual machine in a temporary folder on a fake clock, the
// start-up run through the real dialogs (answered by object name as they appear), and the frame.
#pragma once

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>

#include "app/AppRegistry.h"
#include "app/AppSession.h"
#include "app/PrinterDoc.h"
#include "app/SettingsApp.h"
#include "exchange/Exchange.h"
#include "link/Slc.h"
#include "model/IniFile.h"
#include "platform/Platform.h"
#include "sim/VirtualMachine.h"
#include "ui/MainFrame.h"
#include "ui/MessageBoxes.h"
#include "ui/QtUserInterface.h"

namespace nalo::ui::testing {

inline std::string SourcePath(const std::string& relative) {
    return std::string(NALO_SOURCE_DIR) + "/" + relative;
}

// Writes a PNG of widget to <build>/screenshots/<name>.png.
inline void Screenshot(QWidget* widget, const QString& name) {
    const QString dir = QStringLiteral(NALO_BUILD_DIR "/screenshots");
    QDir().mkpath(dir);
    QApplication::processEvents();  // pending layouts first
    widget->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// Answers the modal dialogs that open while the start-up or a command runs: each by its object
// name, after a screenshot of it. A dialog without an answer fails the test when checked.
class DialogAnswers : public QObject {
  public:
    DialogAnswers() {
        timer_.setInterval(5);
        connect(&timer_, &QTimer::timeout, this, [this] { Poll(); });
        timer_.start();
    }
    void On(const QString& name, std::function<void(QDialog*)> answer) {
        answers_[name] = std::move(answer);
    }
    const std::vector<QString>& Seen() const { return seen_; }
    const std::set<QString>& Unanswered() const { return unanswered_; }

  private:
    void Poll() {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr || dialog == last_ || !dialog->isVisible())
            return;
        const QString name = dialog->objectName();
        const auto it = answers_.find(name);
        if (it == answers_.end()) {
            unanswered_.insert(name);
            return;
        }
        last_ = dialog;
        seen_.push_back(name);
        Screenshot(dialog, name);
        it->second(dialog);
    }

    QTimer timer_;
    std::map<QString, std::function<void(QDialog*)>> answers_;
    std::vector<QString> seen_;
    std::set<QString> unanswered_;
    QPointer<QDialog> last_;
};

// Clicks the button with object name c<id> of dialog.
inline void Click(QDialog* dialog, int id) {
    auto* button = dialog->findChild<QAbstractButton*>(QStringLiteral("c%1").arg(id));
    QVERIFY2(button != nullptr, qPrintable(QStringLiteral("no button c%1").arg(id)));
    button->click();
}

enum class Connection { ReadBack, NotReadBack, NoPrinter };

class FrameFixture {
  public:
    FrameFixture() {
        root_ = QDir::tempPath().toStdString() + "/nalo-ui-" +
                std::to_string(QCoreApplication::applicationPid()) + "-" +
                std::to_string(counter_++);
        std::filesystem::remove_all(root_);
        dir_ = root_ + "/machine";
        link::SlcResetForTests();
        exchange::ResetExchangeForTests();
        model::IniFile::ClearCache();
        MessageBoxes::ClearSeams();
    }
    ~FrameFixture() {
        frame_.reset();
        run_.reset();
        ui_.reset();
        link::SlcResetForTests();
        exchange::ResetExchangeForTests();
        model::IniFile::ClearCache();
        scope_.reset();
        vm_.reset();
        MessageBoxes::ClearSeams();
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }

    // Creates the machine of the connection mode (model: the shipped maker's model unless given)
    // and installs it. printerSettings: the text of printer-settings.ini, if any.
    bool Boot(Connection connection, const std::string& modelFile = "",
              const std::string& printerSettings = "") {
        const std::string model =
            modelFile.empty() ? SourcePath("cfg/corvane_q380.ini") : modelFile;
        sim::VirtualMachineDescription machine;
        if (connection == Connection::NotReadBack) {
            sim::ParallelPortDescription lpt;
            lpt.modelFile = model;
            machine.parallel.push_back(lpt);
        } else {
            sim::UsbPrinterDescription usb;
            usb.modelFile = model;
            usb.serial = "SN1";
            if (connection == Connection::NoPrinter)
                usb.behaviour.modelCode = '?';  // not a printer the link recognises
            machine.usb.push_back(usb);
        }
        std::string error;
        if (!sim::CreateVirtualMachine(dir_, machine, &error)) {
            qWarning("%s", error.c_str());
            return false;
        }
        if (!printerSettings.empty()) {
            std::ofstream(dir_ + "/printer-settings.ini") << printerSettings;
        }
        vm_ = sim::VirtualMachine::Open(dir_, &clock_, &error);
        if (!vm_)
            return false;
        platform::Platform context = vm_->Context();
        context.modelDir = modelDir_.empty() ? SourcePath("cfg") : modelDir_;
        context.helpDir = SourcePath("help");
        scope_ = std::make_unique<platform::PlatformScope>(context);
        return true;
    }

    // Runs the start-up (its dialogs answered by answers_) and shows the frame.
    bool Start() {
        ui_ = std::make_unique<QtUserInterface>();
        run_ = std::make_unique<app::AppSession>(*ui_);
        if (!run_->Start())
            return false;
        return OpenFrame();
    }
    bool OpenFrame() {
        frame_ = std::make_unique<CMainFrame>(*run_, *ui_);
        frame_->show();
        return QTest::qWaitForWindowExposed(frame_.get());
    }

    QAction* Action(int id) const {
        return frame_->findChild<QAction*>(QStringLiteral("cmd%1").arg(id));
    }
    // Triggers the command as the menu would; false when it is missing or grayed.
    bool Trigger(int id) {
        QAction* action = Action(id);
        if (action == nullptr || !action->isEnabled())
            return false;
        action->trigger();
        return true;
    }

    app::CPrinterDoc& Doc() { return run_->Doc(); }
    app::CSettingsApp& App() { return run_->App(); }
    std::string RegString(const std::string& name) {
        std::string value;
        if (vm_->MachineRegistry().ReadString(app::kAppKey, name, value) != platform::RegStatus::Ok)
            return "<missing>";
        return value;
    }

    static inline int counter_ = 0;
    platform::FakeClock clock_;
    std::string root_;
    std::string dir_;
    std::string modelDir_;
    std::unique_ptr<sim::VirtualMachine> vm_;
    std::unique_ptr<platform::PlatformScope> scope_;
    DialogAnswers answers_;
    std::unique_ptr<QtUserInterface> ui_;
    std::unique_ptr<app::AppSession> run_;
    std::unique_ptr<CMainFrame> frame_;
};

}  // namespace nalo::ui::testing
