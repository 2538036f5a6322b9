// The two busy dialogs of the start-up: one centred line while a worker thread probes the
// printers or reads the settings. They end by themselves when the worker has finished, and only
// then: Cancel, Esc and the close box do nothing before that, Enter never does anything.
#pragma once

#include <QDialog>
#include <atomic>
#include <functional>
#include <thread>

class QLabel;

namespace nalo::ui {

class CProgressDialog : public QDialog {
    Q_OBJECT
  public:
    // job runs on a worker thread of its own from the moment the dialog opens.
    CProgressDialog(const QString& caption, const QString& text, std::function<void()> job,
                    QWidget* parent = nullptr);
    ~CProgressDialog() override;

    // Opens the dialog modally and returns once the job has ended and the dialog closed.
    void RunModal();
    bool Done() const { return done_.load(); }

  public slots:
    void reject() override;
    void accept() override;

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    // The worker's hand-back (the private message of the original dialogs): marks the dialog done
    // and closes it.
    void OnWorkerDone();

    std::function<void()> job_;
    std::thread worker_;
    std::atomic<bool> done_{false};
    bool started_ = false;
};

class CPrinterSearchDialog : public CProgressDialog {
    Q_OBJECT
  public:
    CPrinterSearchDialog(const QString& caption, const QString& text, std::function<void()> job,
                         QWidget* parent = nullptr)
        : CProgressDialog(caption, text, std::move(job), parent) {
        setObjectName(QStringLiteral("CPrinterSearchDialog"));
    }
};

class CSettingsQueryDialog : public CProgressDialog {
    Q_OBJECT
  public:
    CSettingsQueryDialog(const QString& caption, const QString& text, std::function<void()> job,
                         QWidget* parent = nullptr)
        : CProgressDialog(caption, text, std::move(job), parent) {
        setObjectName(QStringLiteral("CSettingsQueryDialog"));
    }
};

}  // namespace nalo::ui
