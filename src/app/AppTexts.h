// The messages, captions and dialog texts of the start-up, the discovery, the document and the
// frame commands that carry no string-table id, each exactly as the user sees it.
#pragma once

namespace nalo::app::text {

// Each constant is shown to the user verbatim, so any edit changes what is displayed. This one
// says the utility can only be used when logged in as administrator.
inline constexpr const char* kNeedAdminText = "您必須以「管理者」身份登入，才能使用此公用程式。";
inline constexpr const char* kAlreadyRunningText = "本程式已在執行中。";
inline constexpr const char* kNoModelFileText = "無法載入印表機配置檔。請重新安裝應用程式。";
inline constexpr const char* kNoModelFileCaption = "無法載入印表機配置檔。";
// Asks the user to check the driver installation after the registry's printer information could
// not be read.
inline constexpr const char* kSpoolerUnreadableText =
    "無法從系統登錄讀取必要的印表機資訊。請驗證是否已適當安裝印表機驅動程式。";
inline constexpr const char* kSpoolerUnreadableCaption = "找不到印表機資訊";
inline constexpr const char* kNoLocalPrinterText =
    "找不到這種本端連線印表機類型。請檢查印表機的連線，並驗證是否已適當安裝驅動程式。";
inline constexpr const char* kNoLocalPrinterCaption = "找不到本端連線印表機";
inline constexpr const char* kPortNotFoundText =
    "找不到選定印表機的連接埠。請檢查印表機的連線，並驗證是否已適當安裝驅動程式。";
inline constexpr const char* kPortNotFoundCaption = "找不到印表機連接埠";
// Asks the user to check the connection, the power and that the printer is online.
inline constexpr const char* kCommErrorText =
    "無法與印表機通信。請檢查印表機的連線，並驗證印表機是否已開啟電源，而且正在連線狀態。";
inline constexpr const char* kCommErrorCaption = "通訊錯誤";
// Both progress texts end in an ellipsis; the trailing space on the search text is part of the
// displayed string.
inline constexpr const char* kSearchProgressText = "正在尋找本端印表機，請稍候 ... ";
inline constexpr const char* kQueryProgressText = "查詢印表機的設定，請稍候 ...";
inline constexpr const char* kNoPrinterCaption = "找不到印表機";
// The text names the OK and Cancel buttons, so it must be shown with both. OK continues without a
// printer, where only saving a command file stays available; Cancel ends the utility.
inline constexpr const char* kNoPrinterText =
    "沒有偵測到印表機。除了儲存為指令檔外，其他所有動作都會被關閉。若有本端連線的印表機，請確定印表"
    "機電源已打開，並且連線作用中。按下 \"確定\"  可在沒有印表機之下繼續作業，或是按 \"取消\" "
    "結束公用程式。";
inline constexpr const char* kOutOfMemoryText =
    "可用的系統記憶體不足，無法寫入設定值。請關閉一些應用程式來釋放記憶體，然後再試一次。";
inline constexpr const char* kOutOfMemoryCaption = "可用的記憶體不足";
inline constexpr const char* kApplyFailedText =
    "無法將設定值套用到該印表機。請檢查印表機的連線，並驗證印表機是否已開啟電源，而且正在連線狀態"
    "。";
inline constexpr const char* kApplyFailedCaption = "套用設定值失敗";
// Worded as a yes/no question about applying the pending changes now.
inline constexpr const char* kApplyPendingQuestionText =
    "您已變更了印表機的設定值，但尚未套用這些設定值。您現在要套用這些設定值嗎？";
inline constexpr const char* kApplyPendingQuestionCaption = "要套用變更嗎？";
// Holds exactly one %s, which takes the command file's path; whoever formats it must supply one
// string.
inline constexpr const char* kCommandFileFailedText = "無法將設定寫入指令檔 %s。";
inline constexpr const char* kCommandFileFailedCaption = "指令檔建立失敗";
inline constexpr const char* kNonBidiCaption = "雙向支援已關閉";
inline constexpr const char* kNonBidiText = "對於平行埠，所顯示的值可能與印表機上的實際設定不同。";
// Label of a check box shown with the non-bidirectional notice; the text offers not to show the
// dialog again.
inline constexpr const char* kNonBidiCheckBox = "不要再顯示這個對話框";
inline constexpr const char* kFactoryDefaultsCaption = "警告";
// Ends with a question to continue, so the caller needs a confirm or decline answer.
inline constexpr const char* kFactoryDefaultsText = "此動作將回復印表機的出廠預設值。要繼續作業？";

}  // namespace nalo::app::text
