// Category tree reading and the section table of each category form.
#include "app/CategorySettings.h"

#include <algorithm>
#include <map>

#include "exchange/Exchange.h"
#include "model/IniFile.h"
#include "model/StringTable.h"

namespace nalo::app {

namespace {

constexpr const char* kParallelCaption = "平行埠";
constexpr const char* kUsbCaption = "USB";
// Children lists were read into 255-byte buffers and hold at most 10 names.
constexpr size_t kChildrenBuffer = 255;
constexpr size_t kMaxChildren = 10;

const std::map<int, std::vector<FormRow>>& Forms() {
    static const std::map<int, std::vector<FormRow>> forms = {
        {1,  // paper
         {{"PaperSrc", 0, 1028},
          {"SubSize", 0, 1030},
          {"ConfigMP", 0, 1032},
          {"Tray1PapSize", 1326, 1328},
          {"Tray1PapType", 1326, 1329},
          {"Tray2PapSize", 1327, 1330},
          {"Tray2PapType", 1327, 1331},
          {"MPFeederPapSize", 1340, 1346},
          {"MPFeederPapType", 1340, 1358},
          {"ManPapSize", 1369, 1348},
          {"ManPapType", 1369, 1359},
          {"ManEnvSize", 1343, 1350},
          {"ManEnvType", 1343, 1361}}},
        {2,  // custom types
         {{"Cust1Name", 1174, 1168},
          {"Cust1Type", 1174, 1154},
          {"Cust2Name", 1175, 1169},
          {"Cust2Type", 1175, 1155},
          {"Cust3Name", 1176, 1170},
          {"Cust3Type", 1176, 1156},
          {"Cust4Name", 1177, 1171},
          {"Cust4Type", 1177, 1157},
          {"Cust5Name", 1178, 1172},
          {"Cust5Type", 1178, 1158},
          {"Cust6Name", 1179, 1173},
          {"Cust6Type", 1179, 1159}}},
        {3,  // paper texture
         {{"PlainTxt", 0, 1097},
          {"CardStkTxt", 0, 1099},
          {"TrnsprncyTxt", 0, 1100},
          {"LabelTxt", 0, 1101},
          {"BondTxt", 0, 1102},
          {"EnvTxt", 0, 1103},
          {"LtrHdTxt", 0, 1104},
          {"PreprntTxt", 0, 1105},
          {"ColorTxt", 0, 1106},
          {"LightTxt", 0, 1428},
          {"HeavyTxt", 0, 1430},
          {"RoughTxt", 0, 1432},
          {"Cust1Txt", 0, 1107},
          {"Cust2Txt", 0, 1113},
          {"Cust3Txt", 0, 1114},
          {"Cust4Txt", 0, 1115},
          {"Cust5Txt", 0, 1116},
          {"Cust6Txt", 0, 1117}}},
        {4,  // paper weight
         {{"PlainWgt", 0, 1133},
          {"CardStkWgt", 0, 1134},
          {"TrnsprncyWgt", 0, 1135},
          {"LabelWgt", 0, 1136},
          {"BondWgt", 0, 1137},
          {"EnvWgt", 0, 1138},
          {"LtrHdWgt", 0, 1139},
          {"PreprntWgt", 0, 1140},
          {"ColorWgt", 0, 1141},
          {"LightWgt", 0, 1434},
          {"HeavyWgt", 0, 1436},
          {"RoughWgt", 0, 1438},
          {"Cust1Wgt", 0, 1142},
          {"Cust2Wgt", 0, 1143},
          {"Cust3Wgt", 0, 1144},
          {"Cust4Wgt", 0, 1145},
          {"Cust5Wgt", 0, 1146},
          {"Cust6Wgt", 0, 1147}}},
        {5,  // finishing
         {{"Duplex", 0, 1355},
          {"Collation", 0, 1357},
          {"DuplexBind", 0, 1057},
          {"BlankPages", 0, 1013},
          {"SepSheets", 0, 1016},
          {"SepSrc", 0, 1018},
          {"MultiPrint", 0, 1020},
          {"MultiOrder", 0, 1022},
          {"MultiView", 0, 1025},
          {"MultiBorder", 0, 1027},
          {"Copies", 0, 1344}}},
        {6,  // setup
         {{"Emulation", 0, 1252},
          {"JamRcvry", 0, 1256},
          {"Language", 0, 1258},
          {"PrtArea", 0, 1261},
          {"AlarmControl", 0, 1262},
          {"TonerAlarm", 0, 1263},
          {"DownloadTarget", 0, 1264},
          {"PwrSvr", 0, 1265},
          {"PrtTimeout", 0, 1272},
          {"AutoCont", 0, 1279},
          {"WaitTimeout", 0, 1287},
          {"ResRed", 0, 1284},
          {"ResSav", 0, 1289},
          {"ResetCtrl", 0, 1294},
          {"PrtBufCtrl", 0, 1299},
          {"PageProtect", 0, 1301},
          {"Ecomode", 0, 1253},
          {"Quietmode", 0, 1273}}},
        {7,  // PCL emulation
         {{"A4Width", 0, 1303},
          {"Orientation", 0, 1306},
          {"AutoCR", 0, 1307},
          {"AutoLF", 0, 1310},
          {"LinesPerPg", 0, 1311}}},
        {8,  // tray renumbering
         {{"AssignTray1", 1211, 0},
          {"AssignTray2", 1220, 0},
          {"AssignManPaper", 1228, 0},
          {"AssignManEnv", 1238, 0},
          {"AssignMPFeeder", 1240, 0}}},
        {9, {{"PrintPSError", 0, 1056}, {"FontPriority", 0, 1203}}},  // PostScript
        {10,                                                          // parallel port
         {{"ParPclSmrtSwtch", 0, 1072},
          {"ParPsSmrtSwtch", 0, 1073},
          {"AdvStatus", 0, 1070},
          {"HonorInit", 0, 1071},
          {"Protocol", 0, 1082},
          {"ParBuffer", 1394, 0}}},
        {11, {{"UsbPclSmrtSwtch", 0, 1061}, {"UsbPsSmrtSwtch", 0, 1062}, {"UsbBuffer", 1409, 0}}},
        {12,  // quality
         {{"PrintResolution", 0, 1336},
          {"TonerDarkness", 0, 1349},
          {"PictureGrade", 0, 1360},
          {"SmallFontEnhancer", 0, 1423}}},
        {13,  // paper loading
         {{"CardStkLoad", 0, 1370},
          {"LabelLoad", 0, 1371},
          {"BondLoad", 0, 1372},
          {"LtrHdLoad", 0, 1373},
          {"PreprntLoad", 0, 1374},
          {"ColorLoad", 0, 1375},
          {"Cust1Load", 0, 1382},
          {"Cust2Load", 0, 1384},
          {"Cust3Load", 0, 1386},
          {"Cust4Load", 0, 1388},
          {"Cust5Load", 0, 1390},
          {"Cust6Load", 0, 1392}}},
    };
    return forms;
}

std::string Trimmed(const char* text) {
    std::string s = text ? text : "";
    const size_t first = s.find_first_not_of(' ');
    if (first == std::string::npos)
        return std::string();
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// The first count names of a Children list (split at ",", no trimming, empty pieces dropped).
std::vector<std::string> ChildSections(const model::IniFile& ini, const std::string& section) {
    const int count = ini.GetInt(section, "NumChildren", 0);
    if (count <= 0)
        return {};
    std::vector<std::string> names =
        model::IniFile::SplitList(ini.GetString(section, "Children", "", kChildrenBuffer));
    // A file that promises more children than it names, or more than ten, is clipped.
    names.resize(std::min({names.size(), static_cast<size_t>(count), kMaxChildren}));
    return names;
}

CategoryNode MakeNode(const model::IniFile& ini, const std::string& section, int depth) {
    CategoryNode node;
    node.section = section;
    node.caption = model::LoadString(ini.GetInt(section, "StringId", 0));
    node.viewId = ini.GetInt(section, "ViewId", 0);
    node.depth = depth;
    return node;
}

}  // namespace

const std::vector<FormRow>& FormRows(int viewId) {
    static const std::vector<FormRow> none;
    const auto it = Forms().find(viewId);
    return it == Forms().end() ? none : it->second;
}

std::string RowCaption(const FormRow& row) {
    std::string caption;
    if (row.groupId != 0)
        caption = Trimmed(model::FindControlText(row.groupId));
    if (row.labelId != 0) {
        const std::string label = Trimmed(model::FindControlText(row.labelId));
        if (!caption.empty() && !label.empty())
            caption += " > ";
        caption += label;
    }
    return caption.empty() ? std::string(row.section) : caption;
}

std::vector<CategoryNode> ReadCategoryTree(const std::string& modelFile, bool allowParallel,
                                           bool allowUsb) {
    std::vector<CategoryNode> nodes;
    const auto ini = model::IniFile::Open(modelFile);
    for (const std::string& section : ChildSections(*ini, "TreeRoot")) {
        CategoryNode node = MakeNode(*ini, section, 1);
        if ((node.caption == kParallelCaption && !allowParallel) ||
            (node.caption == kUsbCaption && !allowUsb)) {
            continue;
        }
        nodes.push_back(node);
        for (const std::string& child : ChildSections(*ini, section)) {
            nodes.push_back(MakeNode(*ini, child, 2));
        }
    }
    return nodes;
}

void AllowedPortCategories(int readResult, const std::string& portName, bool& allowParallel,
                           bool& allowUsb) {
    allowParallel = true;
    allowUsb = true;
    if (readResult != 0)
        return;
    char ports[72] = {};
    exchange::QueryPrinterPorts(portName, ports, sizeof ports);
    const std::string text = ports;
    allowParallel = text.find("Parallel") != std::string::npos;
    allowUsb = text.find("USB") != std::string::npos;
}

}  // namespace nalo::app
