// The string table, the control captions, the shared help texts, the form templates and the
// messages without an id: exact bytes where the user sees them.
#include "model/StringTable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "model/Messages.h"

namespace nalo::model {
namespace {

struct ExactText {
    int id;
    const char* bytes;  // the expected UTF-8 bytes, written out where lookalikes could hide
};

TEST(StringTable, ExactBytes) {
    const ExactText cases[] = {
        // "送紙匣 1": one ASCII blank before the digit.
        {61216, "\xE9\x80\x81\xE7\xB4\x99\xE5\x8C\xA3\x20\x31"},
        // "Nalo", a line break, one blank, the version placeholder.
        {61197, "Nalo\n %1"},
        // " 紙張  >  自訂       ": one blank, two before and after ">", seven at the end.
        {61292, " \xE7\xB4\x99\xE5\xBC\xB5  >  \xE8\x87\xAA\xE8\xA8\x82       "},
        // "紙張 > 紙張載入        ": eight blanks at the end.
        {61249,
         "\xE7\xB4\x99\xE5\xBC\xB5 > \xE7\xB4\x99\xE5\xBC\xB5\xE8\xBC\x89\xE5\x85\xA5"
         "        "},
        {61300, " PostScript        "},
        // Help example with full-width parentheses.
        {1253,
         "\xE8\xAB\x8B\xE6\x8C\x87\xE5\xAE\x9A Eco-Mode\xEF\xBC\x88\xE7\xB6\x93\xE6\xBF\x9F"
         "\xE7\x9C\x81\xE9\x9B\xBB\xE6\xA8\xA1\xE5\xBC\x8F\xEF\xBC\x89"},
        // Help example with full-width corner brackets and comma.
        {1018, "指定當「分隔頁」功能被啟動時，用於存放分隔頁的紙張來源。"},
        {1028, "指定預設紙張來源。"},
        {61439, "設定狀態 - 已驗證"},
        {61303, "新細明體"},
        {1423, "無法使用"},
        {61318, "自訂類型 6 - 粗製信封"},
    };
    for (const ExactText& c : cases) {
        const char* text = FindString(c.id);
        ASSERT_NE(text, nullptr) << c.id;
        EXPECT_EQ(std::string(text), std::string(c.bytes)) << c.id;
    }
}

TEST(StringTable, MissingIdsGiveNothing) {
    EXPECT_EQ(FindString(0), nullptr);
    EXPECT_EQ(FindString(61199), nullptr);
    EXPECT_EQ(LoadString(61199), "");
    EXPECT_EQ(LoadString(61233), "無");
}

TEST(StringTable, EveryHelpParagraphExists) {
    const int helpIds[] = {1013, 1016, 1018, 1020, 1022, 1025, 1027, 1028, 1030, 1032, 1054, 1056,
                           1057, 1061, 1062, 1070, 1071, 1072, 1073, 1082, 1097, 1133, 1154, 1168,
                           1203, 1204, 1252, 1253, 1256, 1258, 1261, 1262, 1263, 1264, 1265, 1272,
                           1273, 1279, 1284, 1287, 1289, 1294, 1299, 1301, 1303, 1306, 1307, 1310,
                           1311, 1328, 1329, 1336, 1344, 1349, 1355, 1357, 1360, 1370, 1403, 1407};
    std::set<std::string> texts;
    for (int id : helpIds) {
        const char* text = FindString(id);
        ASSERT_NE(text, nullptr) << id;
        EXPECT_GT(strlen(text), 6u) << id;
        texts.insert(text);
        // A help paragraph is never the control's own caption.
        const char* caption = FindControlText(id);
        if (caption != nullptr) {
            EXPECT_STRNE(caption, text) << id;
        }
    }
    EXPECT_EQ(texts.size(), 60u);  // no paragraph copied onto another id
}

TEST(StringTable, AboutNoticeCarriesAYear) {
    std::string notice = LoadString(kMakerNoticeId);
    EXPECT_NE(notice.find("20"), std::string::npos);
    EXPECT_NE(notice.find("Corvane"), std::string::npos);
}

TEST(ControlTexts, CaptionsAreSeparateFromStrings) {
    EXPECT_STREQ(FindControlText(1028), "紙張來源");
    EXPECT_STREQ(FindString(1028), "指定預設紙張來源。");
    EXPECT_STREQ(FindControlText(1423), "小型字加強器");
    EXPECT_STREQ(FindControlText(1253), "經濟省電模式");
    EXPECT_STREQ(FindControlText(1272), "列印逾時 ");  // the trailing blank is the caption's
    EXPECT_STREQ(FindControlText(1117), "自訂 6 材質質地");
    EXPECT_STREQ(FindControlText(1147), "自訂 6 重量");
    EXPECT_STREQ(FindControlText(1392), "自訂 6 載入");
    EXPECT_STREQ(FindControlText(1179), "自訂 6");
    EXPECT_STREQ(FindControlText(1247), "無");
    EXPECT_STREQ(FindControlText(1246), "關");
    EXPECT_STREQ(FindControlText(1419), "K");
    EXPECT_STREQ(FindControlText(1409), "USB 緩衝區");
    EXPECT_STREQ(FindControlText(1072), "PCL RuduzAvuzar");
    EXPECT_EQ(FindControlText(1029), nullptr);  // a drop-down list has no caption
    EXPECT_EQ(FindControlText(1206), nullptr);  // untitled number radio
}

TEST(ControlTexts, SharedHelpTexts) {
    struct Case {
        int control;
        int help;
    };
    const Case cases[] = {
        {1371, 1370}, {1392, 1370}, {1370, 1370}, {1099, 1097}, {1107, 1097}, {1432, 1097},
        {1134, 1133}, {1147, 1133}, {1438, 1133}, {1155, 1154}, {1173, 1168}, {1205, 1204},
        {1223, 1204}, {1235, 1204}, {1237, 1204}, {1242, 1204}, {1247, 1204}, {1330, 1328},
        {1350, 1328}, {1331, 1329}, {1361, 1329}, {1397, 1403}, {1412, 1403}, {1399, 1407},
        {1417, 1407}, {1028, 1028}, {1236, 1236}, {1429, 1429}, {1108, 1108}, {1360, 1360},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HelpTextIdForControl(c.control), c.help) << c.control;
    }
}

TEST(FormTemplates, ThirteenFormsWithTheirCaptions) {
    const auto& forms = FormTemplates();
    ASSERT_EQ(forms.size(), 13u);
    std::set<int> views;
    for (const FormTemplate& f : forms) {
        views.insert(f.viewId);
        EXPECT_NE(FindString(f.captionId), nullptr) << f.formClass;
        EXPECT_EQ(FindFormTemplate(f.viewId), &f);
    }
    EXPECT_EQ(views, (std::set<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}));
    const FormTemplate* renumber = FindFormTemplate(8);
    EXPECT_STREQ(renumber->formClass, "CRenumberView");
    EXPECT_EQ(renumber->templateId, 147);
    EXPECT_EQ(renumber->width, 328);
    EXPECT_EQ(renumber->headerControlId, 1325);
    EXPECT_EQ(LoadString(renumber->captionId), " PCL 模擬模式  >  紙匣重新編號       ");
    EXPECT_EQ(FindFormTemplate(0), nullptr);
    EXPECT_EQ(FindFormTemplate(14), nullptr);
}

TEST(Messages, ExactBytesWhereBlanksMatter) {
    EXPECT_STREQ(msg::kAppTitle, "Nalo");
    // The search text ends in one blank after the three dots; the query text does not.
    EXPECT_STREQ(msg::kSearchProgressText,
                 "\xE6\xAD\xA3\xE5\x9C\xA8\xE5\xB0\x8B\xE6\x89\xBE\xE6\x9C\xAC\xE7\xAB\xAF\xE5"
                 "\x8D\xB0\xE8\xA1\xA8\xE6\xA9\x9F\xEF\xBC\x8C\xE8\xAB\x8B\xE7\xA8\x8D\xE5\x80"
                 "\x99 ... ");
    EXPECT_STREQ(msg::kQueryProgressText, "查詢印表機的設定，請稍候 ...");
    // ASCII quotation marks around the button names, two blanks after the first one.
    EXPECT_NE(std::string(msg::kNoPrinterText).find("按下 \"確定\"  可在沒有印表機之下繼續作業，"),
              std::string::npos);
    EXPECT_NE(std::string(msg::kNoPrinterText).find("或是按 \"取消\" 結束公用程式。"),
              std::string::npos);
    EXPECT_STREQ(msg::kCommandFileFailedText, "無法將設定寫入指令檔 %s。");
    EXPECT_STREQ(msg::kNeedAdminText, "您必須以「管理者」身份登入，才能使用此公用程式。");
    EXPECT_STREQ(msg::kNeedAdminCaption, msg::kAppTitle);
    EXPECT_STREQ(msg::kNoModelFileCaption, "無法載入印表機配置檔。");
    EXPECT_STREQ(msg::kSelectPrinterLabel, "請選取要配置的印表機：");
}

}  // namespace
}  // namespace nalo::model
