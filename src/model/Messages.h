// The system's messages that are shown without a string-table id (message boxes of the start-up,
// the discovery, the document and the main frame), each exactly as the user sees it, together with
// the texts of the small dialogs and the menu bar.
#pragma once

namespace nalo::model::msg {

inline constexpr const char* kAppTitle = "Nalo";

// Buttons of the dialogs.
inline constexpr const char* kOkButton = "確定";
inline constexpr const char* kCancelButton = "取消";
inline constexpr const char* kHelpButton = "說明";
inline constexpr const char* kYesButton = "是";
inline constexpr const char* kNoButton = "否";

// Start-up: rights, single instance, model files (captions: the application title where none is
// given).
inline constexpr const char* kNeedAdminText = "您必須以「管理者」身份登入，才能使用此公用程式。";
inline constexpr const char* kNeedAdminCaption = kAppTitle;
inline constexpr const char* kAlreadyRunningText = "本程式已在執行中。";
inline constexpr const char* kAlreadyRunningCaption = kAppTitle;
inline constexpr const char* kNoModelFileText = "無法載入印表機配置檔。請重新安裝應用程式。";
inline constexpr const char* kNoModelFileCaption = "無法載入印表機配置檔。";

// Start-up: the two progress dialogs (caption: the application title).
inline constexpr const char* kSearchProgressText = "正在尋找本端印表機，請稍候 ... ";
inline constexpr const char* kQueryProgressText = "查詢印表機的設定，請稍候 ...";
inline constexpr const char* kProgressCaption = kAppTitle;

// Start-up: no printer answered (dialog with OK and Cancel).
inline constexpr const char* kNoPrinterCaption = "找不到印表機";
inline constexpr const char* kNoPrinterText =
    "沒有偵測到印表機。除了儲存為指令檔外，其他所有動作都會被關閉。若有本端連線的印表機，請確定印表"
    "機電源已打開，並且連線作用中。按下 \"確定\"  可在沒有印表機之下繼續作業，或是按 \"取消\" "
    "結束公用程式。";

// Start-up: printer selection and the first read.
inline constexpr const char* kNoLocalPrinterText =
    "找不到這種本端連線印表機類型。請檢查印表機的連線，並驗證是否已適當安裝驅動程式。";
inline constexpr const char* kNoLocalPrinterCaption = "找不到本端連線印表機";
inline constexpr const char* kPortNotFoundText =
    "找不到選定印表機的連接埠。請檢查印表機的連線，並驗證是否已適當安裝驅動程式。";
inline constexpr const char* kPortNotFoundCaption = "找不到印表機連接埠";
inline constexpr const char* kCommErrorText =
    "無法與印表機通信。請檢查印表機的連線，並驗證印表機是否已開啟電源，而且正在連線狀態。";
inline constexpr const char* kCommErrorCaption = "通訊錯誤";

// Printer discovery and the selection dialog.
inline constexpr const char* kSpoolerUnreadableText =
    "無法從系統登錄讀取必要的印表機資訊。請驗證是否已適當安裝印表機驅動程式。";
inline constexpr const char* kSpoolerUnreadableCaption = "找不到印表機資訊";
inline constexpr const char* kSelectPrinterCaption = "找到多台印表機物件";
inline constexpr const char* kSelectPrinterLabel = "請選取要配置的印表機：";

// Document and frame commands.
inline constexpr const char* kOutOfMemoryText =
    "可用的系統記憶體不足，無法寫入設定值。請關閉一些應用程式來釋放記憶體，然後再試一次。";
inline constexpr const char* kOutOfMemoryCaption = "可用的記憶體不足";
inline constexpr const char* kApplyFailedText =
    "無法將設定值套用到該印表機。請檢查印表機的連線，並驗證印表機是否已開啟電源，而且正在連線狀態"
    "。";
inline constexpr const char* kApplyFailedCaption = "套用設定值失敗";
// %s is the full path of the command file.
inline constexpr const char* kCommandFileFailedText = "無法將設定寫入指令檔 %s。";
inline constexpr const char* kCommandFileFailedCaption = "指令檔建立失敗";
inline constexpr const char* kApplyPendingQuestionText =
    "您已變更了印表機的設定值，但尚未套用這些設定值。您現在要套用這些設定值嗎？";
inline constexpr const char* kApplyPendingQuestionCaption = "要套用變更嗎？";

// Read-back notice (check box id 1365, buttons OK and Help).
inline constexpr const char* kNonBidiCaption = "雙向支援已關閉";
inline constexpr const char* kNonBidiText = "對於平行埠，所顯示的值可能與印表機上的實際設定不同。";
inline constexpr const char* kNonBidiCheckBox = "不要再顯示這個對話框";

// Factory-defaults confirmation (buttons Yes, id 6, and No, id 7).
inline constexpr const char* kFactoryDefaultsCaption = "警告";
inline constexpr const char* kFactoryDefaultsText = "此動作將回復印表機的出廠預設值。要繼續作業？";

// About box; the version that replaces %1 in the product line (string 61197).
inline constexpr const char* kAboutCaption = "關於Nalo";
inline constexpr const char* kVersionText = "10.3";

// Save as command file: the Save As dialog.
inline constexpr const char* kCommandFileFilter =
    "Printer Setup Command Files (*.npa)|*.npa|All Files (*.*)|*.*|";
inline constexpr const char* kCommandFileExtension = "npa";
inline constexpr const char* kDefaultCommandFileName = "settings.npa";

// Help pages opened by the shell.
inline constexpr const char* kUtilityHelpPage = "index.html";
inline constexpr const char* kTroubleshootingPage = "trbls.html";

// The framework's idle text; the settings status pane never shows it.
inline constexpr const char* kIdleText = "備妥";

// Menu bar.
inline constexpr const char* kMenuFile = "檔案(&F)";
inline constexpr const char* kMenuExit = "結束(&X)";
inline constexpr const char* kMenuActions = "動作(&A)";
inline constexpr const char* kMenuApply = "套用設定值(&S)";
inline constexpr const char* kMenuFactoryDefaults = "回復出廠預設值(&F)";
inline constexpr const char* kMenuSaveCommandFile = "儲存為指令檔(&C)";
inline constexpr const char* kMenuUndo = "復原變更(&U)";
inline constexpr const char* kMenuRegional = "國別設定(&R)";
inline constexpr const char* kMenuRegionalUs = "美國(&U)";
inline constexpr const char* kMenuRegionalNonUs = "非美國(&N)";
inline constexpr const char* kMenuHelp = "說明(&H)";
inline constexpr const char* kMenuActiveHelp = "啟動現用說明(&E)";
inline constexpr const char* kMenuUtilityHelp = "公用程式說明(&H)";
inline constexpr const char* kMenuAbout = "關於Nalo(&A)";

}  // namespace nalo::model::msg
