#!/usr/bin/env python3
# Writes the shipped model description files (cfg/*.ini) from one table per printer family, and
# refuses to write a file that breaks the rules the program relies on. Run from anywhere:
#     scripts/gen-model-files.py            (writes cfg/corvane_q380.ini and cfg/arvo_33xx.ini)
#
# How [NPA WRITE VALUES] is laid out, and why (the same text heads every generated file):
#
# Every line is upper-cased before it is parsed, so value texts are matched without regard to
# case; the value texts in the setting sections are written in upper case as well, because the
# forms look for them, case-sensitively, in the choices text the printer reports, whose texts
# come from these lines.
#
# List and two-state settings: one line NAME:VALUE=HEX per value text, one byte each, distinct
# within the setting. "*" marks the US default (recorded for both regions); where the other
# regions differ, "**" marks their default on a later line of the same setting, or a trailing
# "***" line records it without registering the line again.
#
# Number settings: once a line whose value text holds ".." has been read, the setting is numeric
# and every later line of it is keyed by NAME alone; the value bytes reported by the printer are
# looked up by hex text, the last line with that hex winning. Hence, for the settings that also
# take fixed value texts (the OFF value of the four timers, the NONE and OFF choices of the five
# tray assignments, the AUTO choice of the two buffers):
#   1. the fixed-value lines come BEFORE the range line, so each is keyed NAME:FIXED and writing
#      the fixed value sends that line's own bytes;
#   2. the fixed values have bytes of the same width as the numbers, standing for numbers outside
#      the range, so a printer that reports a fixed value is shown the fixed text and no number in
#      the range ever decodes to it;
#   3. the range line MIN..DEFAULT..MAX carries a placeholder that is no real value (outside the
#      range and different from the fixed values); its bytes only give the width (1, 2 or 4) of
#      the numbers written, so its text never shadows a real number when a value is read back.
# Rule 3 holds for the plain number settings too.
#
# Toner darkness: the forms show the printer's value plus one and store the shown value minus
# one, so the form's range (MinVal/MaxVal 1..10) is the printer's range (0..9 here) shifted by
# one; the default recorded here is in the printer's terms.
import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# Display texts of the string table that a model file may pick for its values.
DISPLAY_IDS = set(
    [61198, 61200, 61201, 61216, 61221, 61227, 61228, 61229, 61230, 61231, 61232, 61233, 61234,
     61235, 61236, 61237, 61239, 61240, 61241, 61246, 61247, 61248, 61250, 61251, 61252, 61253,
     61254, 61255, 61256, 61257, 61258, 61259, 61260, 61261, 61262, 61264, 61265, 61266, 61267]
    + list(range(61268, 61287)) + [61293] + list(range(61308, 61333))
    + list(range(61334, 61353)) + [61355] + list(range(61412, 61438))
    + [1423, 1425, 1426, 1427, 1440, 1441, 1442, 1443])

# --- value sets: (VALUE, display id, hex) -----------------------------------------------------

SOURCES = [("TRAY1", 61216, "01"), ("TRAY2", 61227, "04"), ("MPFEEDER", 61228, "05"),
           ("MANUALPAPER", 61229, "02"), ("MANUALENV", 61230, "03")]
PAPER_TYPES = [("PLAIN", 61308, "01"), ("CARDSTOCK", 61257, "02"), ("TRANSPARENCY", 61258, "03"),
               ("LABELS", 61259, "04"), ("BOND", 61309, "05"), ("LETTERHEAD", 61310, "06"),
               ("PREPRINTED", 61311, "07"), ("COLORED", 61312, "08"), ("LIGHT", 1425, "09"),
               ("HEAVY", 1426, "0A"), ("ROUGH", 1427, "0B"), ("CUSTOM1", 61313, "11"),
               ("CUSTOM2", 61314, "12"), ("CUSTOM3", 61315, "13"), ("CUSTOM4", 61316, "14"),
               ("CUSTOM5", 61317, "15"), ("CUSTOM6", 61318, "16")]
ENVELOPE_TYPE = ("ENVELOPE", 61260, "0C")
# Paper and envelope sizes keep the size codes of the printer's page description language.
PAPER_SIZES = [("LETTER", 61319, "02"), ("A4", 61320, "1A"), ("LEGAL", 61321, "03"),
               ("A5", 61322, "19"), ("JISB5", 61323, "2D"), ("EXECUTIVE", 61324, "01"),
               ("FOLIO", 61414, "0A"), ("STATEMENT", 61415, "0F"), ("UNIVERSAL", 61325, "65")]
ENV_SIZES = [("ENV734", 61326, "50"), ("ENV9", 61327, "59"), ("ENV10", 61328, "51"),
             ("ENVDL", 61329, "5A"), ("ENVC5", 61330, "5B"), ("ENVB5", 61331, "63"),
             ("ENVOTHER", 61332, "64")]
CUSTOM_KINDS = [("PAPER", 61308, "00"), ("CARDSTOCK", 61257, "01"), ("TRANSPARENCY", 61258, "02"),
                ("LABELS", 61259, "03"), ("ENVELOPE", 61260, "04")]
TEXTURES = [("SMOOTH", 61252, "00"), ("NORMAL", 61253, "01"), ("ROUGH", 61254, "02")]
WEIGHTS = [("LIGHT", 61255, "00"), ("NORMAL", 61253, "01"), ("HEAVY", 61256, "02")]
LOADING = [("OFF", 61246, "00"), ("DUPLEX", 61417, "01")]
OFF_ON = ["OFF", "ON"]

LANGUAGES = [("ENGLISH", 61268), ("FRENCH", 61269), ("GERMAN", 61270), ("ITALIAN", 61271),
             ("SPANISH", 61272), ("DANISH", 61273), ("NORWEGIAN", 61274), ("DUTCH", 61275),
             ("SWEDISH", 61276), ("PORTUGUESE", 61277), ("FINNISH", 61278), ("JAPANESE", 61279),
             ("RUSSIAN", 61431), ("POLISH", 61432), ("HUNGARIAN", 61433), ("TURKISH", 61434),
             ("CZECH", 61435), ("KOREAN", 1441), ("SCHINESE", 1442), ("TCHINESE", 1443)]


def numbered(items, first=0):
    return [(v, i, "%02X" % (first + n)) for n, (v, i) in enumerate(items)]


# --- the families -------------------------------------------------------------------------------

def family_settings(arvo):
    """Every catalogue section in catalogue order: (section, kind, desc)."""
    s = []

    def lst(section, npa, values, us, nonus=None, nonus_mark="**"):
        s.append((section, "list", dict(npa=npa, values=values, us=us, nonus=nonus or us,
                                        nonus_mark=nonus_mark)))

    def tog(section, npa, us, values=OFF_ON, hexes=("00", "01")):
        s.append((section, "toggle", dict(npa=npa, values=list(zip(values, hexes)), us=us,
                                          nonus=us)))

    def num(section, kind, npa, lo, hi, width, placeholder, us, nonus=None, fixed=(),
            form=None, extra=None):
        desc = dict(npa=npa, lo=lo, hi=hi, width=width, placeholder=placeholder, fixed=list(fixed),
                    us=us, nonus=us if nonus is None else nonus, form=form or (lo, hi))
        desc.update(extra or {})
        s.append((section, kind, desc))

    types = PAPER_TYPES
    # 1. Paper sources, sizes and types.
    lst("PaperSrc", "PAPER.SOURCE", SOURCES, "TRAY1")
    lst("SubSize", "PAPER.SUBSTITUTESIZE",
        [("OFF", 61246, "00"), ("STATEMENTA5", 61237, "01"), ("LETTERA4", 61239, "02"),
         ("ALLLISTED", 61241, "03")], "ALLLISTED")
    lst("ConfigMP", "PAPER.CONFIGUREMP",
        [("CASSETTE", 61334, "00"), ("MANUAL", 61335, "01"), ("FIRST", 61336, "02")], "CASSETTE")
    lst("Tray1PapType", "PAPER.TRAY1TYPE", types, "PLAIN")
    lst("Tray1PapSize", "PAPER.TRAY1SIZE", PAPER_SIZES, "LETTER", "A4")
    lst("Tray2PapType", "PAPER.TRAY2TYPE", types, "PLAIN")
    lst("Tray2PapSize", "PAPER.TRAY2SIZE",
        [p for p in PAPER_SIZES if p[0] not in ("STATEMENT", "UNIVERSAL")], "LETTER", "A4")
    lst("MPFeederPapType", "PAPER.MPFEEDERTYPE", types + [ENVELOPE_TYPE], "PLAIN")
    lst("MPFeederPapSize", "PAPER.MPFEEDERSIZE", PAPER_SIZES + ENV_SIZES, "LETTER", "A4")
    lst("ManPapType", "PAPER.MANUALPAPERTYPE", types, "PLAIN")
    lst("ManPapSize", "PAPER.MANUALPAPERSIZE", PAPER_SIZES, "LETTER", "A4")
    lst("ManEnvType", "PAPER.MANUALENVTYPE", [ENVELOPE_TYPE, ("CUSTOM6", 61318, "16")],
        "ENVELOPE")
    lst("ManEnvSize", "PAPER.MANUALENVSIZE", ENV_SIZES, "ENV10", "ENVDL")
    for n in range(1, 7):
        lst("Cust%dType" % n, "PAPER.CUSTOM%dTYPE" % n, CUSTOM_KINDS,
            "ENVELOPE" if n == 6 else "PAPER")
    # 2. Custom type names.
    for n in range(1, 7):
        s.append(("Cust%dName" % n, "text", dict(npa="PAPER.CUSTOM%dNAME" % n, maxlen=16)))
    # 3. Paper texture, 4. paper weight.
    media = [("Plain", "PLAIN"), ("CardStk", "CARDSTOCK"), ("Trnsprncy", "TRANSPARENCY"),
             ("Label", "LABELS"), ("Bond", "BOND"), ("Env", "ENVELOPE"), ("LtrHd", "LETTERHEAD"),
             ("Preprnt", "PREPRINTED"), ("Light", "LIGHT"), ("Heavy", "HEAVY"),
             ("Rough", "ROUGH"), ("Color", "COLORED")]
    tex_default = {"CardStk": "SMOOTH", "Trnsprncy": "SMOOTH", "Bond": "ROUGH", "Rough": "ROUGH"}
    for short, long_ in media:
        lst(short + "Txt", "TEXTURE." + long_, TEXTURES, tex_default.get(short, "NORMAL"))
    for n in range(1, 7):
        lst("Cust%dTxt" % n, "TEXTURE.CUSTOM%d" % n, TEXTURES, "NORMAL")
    weight_order = ["Plain", "CardStk", "Trnsprncy", "Label", "Bond", "Env", "LtrHd", "Preprnt",
                    "Color", "Light", "Heavy", "Rough"]
    names = dict(media)
    wgt_default = {"Light": "LIGHT", "Heavy": "HEAVY", "CardStk": "HEAVY"}
    for short in weight_order:
        lst(short + "Wgt", "WEIGHT." + names[short], WEIGHTS, wgt_default.get(short, "NORMAL"))
    for n in range(1, 7):
        lst("Cust%dWgt" % n, "WEIGHT.CUSTOM%d" % n, WEIGHTS, "NORMAL")
    # 5. Paper loading.
    for short in ["CardStk", "Label", "Bond", "LtrHd", "Preprnt", "Color"]:
        lst(short + "Load", "LOADING." + names[short], LOADING, "OFF")
    for n in range(1, 7):
        lst("Cust%dLoad" % n, "LOADING.CUSTOM%d" % n, LOADING, "OFF")
    # 6. Finishing.
    tog("Duplex", "Finish.Duplex", "OFF")
    lst("DuplexBind", "Finish.DuplexBind", [("LONGEDGE", 61337, "00"), ("SHORTEDGE", 61338, "01")],
        "LONGEDGE")
    lst("BlankPages", "FINISH.BLANKPAGES", [("SKIP", 61231, "00"), ("PRINT", 61232, "01")], "SKIP")
    tog("Collation", "FINISH.COLLATION", "OFF")
    lst("SepSheets", "FINISH.SEPARATORSHEETS",
        [("NONE", 61233, "00"), ("BETWEENCOPIES", 61234, "01"), ("BETWEENJOBS", 61235, "02"),
         ("BETWEENPAGES", 61236, "03")], "NONE")
    lst("SepSrc", "FINISH.SEPARATORSOURCE", [p for p in SOURCES if p[0] != "MANUALPAPER"
                                             and p[0] != "MANUALENV"], "TRAY1")
    lst("MultiPrint", "FINISH.MULTIPAGEPRINT",
        [("OFF", 61246, "00")] + [("UP%d" % n, i, "%02X" % n) for n, i in
                                  [(2, 61339), (3, 61340), (4, 61341), (6, 61342), (9, 61343),
                                   (12, 61344), (16, 61345)]], "OFF")
    lst("MultiOrder", "FINISH.MULTIPAGEORDER",
        [("HORIZONTAL", 61346, "00"), ("VERTICAL", 61347, "01"), ("HREVERSE", 61348, "02"),
         ("VREVERSE", 61349, "03")], "HORIZONTAL")
    lst("MultiView", "FINISH.MULTIPAGEVIEW",
        [("AUTO", 61267, "00"), ("LONGEDGE", 61337, "01"), ("SHORTEDGE", 61338, "02")], "AUTO")
    lst("MultiBorder", "FINISH.MULTIPAGEBORDER", [("NONE", 61233, "00"), ("SOLID", 61350, "01")],
        "NONE")
    num("Copies", "range", "FINISH.COPIES", 1, 999, 2, "0000", "1")
    # 7. Quality.
    res = [("300DPI", 61285, "01"), ("600DPI", 61286, "02"), ("1200IQ", 61293, "03"),
           ("1200DPI", 61240, "04"), ("2400IQ", 61355, "05")]
    if arvo:
        res = res[:3]
    lst("PrintResolution", "QUALITY.RESOLUTION", res, "600DPI")
    # The printer counts darkness from 0; the form shows it from 1.
    num("TonerDarkness", "range", "QUALITY.TONERDARKNESS", 0, 9, 1, "FF", "7", form=(1, 10))
    tog("PictureGrade", "QUALITY.PICTUREGRADE", "OFF")
    tog("PQET", "QUALITY.PQET", "ON")
    lst("SmallFontEnhancer", "QUALITY.SMALLFONTENHANCER", [("OFF", 61246, "00"),
                                                           ("ON", 61266, "01")], "OFF")
    # 8. Setup.
    emul = [("AUTO", 61267, "00"), ("PCL", 61221, "01"), ("PS", 61264, "02"),
            ("PPDS", 61265, "03")]
    if arvo:
        emul = emul[:3]
    lst("Emulation", "SETUP.EMULATION", emul, "AUTO")
    lst("Ecomode", "SETUP.ECOMODE",
        [("OFF", 61246, "00"), ("ENERGYONLY", 61200, "01"), ("ENERGYPAPER", 61201, "02")], "OFF")
    lst("Quietmode", "SETUP.QUIETMODE", [("OFF", 61246, "00"), ("ON", 61266, "01")], "OFF")
    lst("JamRcvry", "SETUP.JAMRECOVERY",
        [("AUTO", 61267, "00"), ("ON", 61266, "01"), ("OFF", 61246, "02")], "AUTO")
    lst("Language", "SETUP.DISPLAYLANGUAGE", numbered(LANGUAGES), "ENGLISH")
    lst("PrtArea", "SETUP.PRINTAREA",
        [("NORMAL", 61253, "00"), ("FITTOPAGE", 61418, "01"), ("WHOLEPAGE", 61280, "02")],
        "NORMAL")
    alarms = [("OFF", 61246, "00"), ("SINGLE", 61247, "01"), ("CONTINUOUS", 61248, "02")]
    lst("AlarmControl", "SETUP.ALARMCONTROL", alarms, "SINGLE")
    lst("TonerAlarm", "SETUP.TONERALARM", alarms, "OFF")
    lst("DownloadTarget", "SETUP.DOWNLOADTARGET", [("RAM", 61351, "00"), ("FLASH", 61352, "01")],
        "RAM")
    num("PwrSvr", "rangevalue", "SETUP.POWERSAVER", 1, 240, 2, "FFFF", "30" if not arvo else "20",
        "15", fixed=[("OFF", "0000")])
    num("PrtTimeout", "rangevalue", "SETUP.PRINTTIMEOUT", 1, 255, 2, "FFFF", "90",
        fixed=[("OFF", "0000")])
    num("AutoCont", "rangevalue", "SETUP.AUTOCONTINUE", 5, 255, 1, "01", "OFF",
        fixed=[("OFF", "00")])
    num("WaitTimeout", "rangevalue", "SETUP.WAITTIMEOUT", 15, 65535, 4, "FFFFFFFF", "40",
        fixed=[("OFF", "00000000")])
    tog("ResRed", "SETUP.RESOLUTIONREDUCTION", "OFF", ["OFF", "AUTO"])
    tog("ResSav", "SETUP.RESOURCESAVE", "OFF")
    tog("ResetCtrl", "SETUP.RESETCONTROL", "OFF")
    tog("PrtBufCtrl", "SETUP.PRINTBUFFER", "OFF", ["OFF", "AUTO"])
    tog("PageProtect", "SETUP.PAGEPROTECT", "OFF")
    # The first value is the one under which the power saver may be set.
    tog("EnergyConserve", "SETUP.ENERGYCONSERVE", "ON", ["ON", "OFF"], ("01", "00"))
    # 9. PCL emulation.
    lst("A4Width", "PCL.A4WIDTH", [("198MM", 61283, "00"), ("203MM", 61284, "01")], "198MM")
    lst("Orientation", "PCL.ORIENTATION", [("PORTRAIT", 61436, "00"), ("LANDSCAPE", 61437, "01")],
        "PORTRAIT")
    tog("AutoCR", "PCL.AUTOCR", "OFF")
    tog("AutoLF", "PCL.AUTOLF", "OFF")
    num("LinesPerPg", "range", "PCL.LINESPERPAGE", 1, 255, 1, "00", "60", "64")
    for section, npa in [("AssignTray1", "PCL.ASSIGNTRAY1"), ("AssignTray2", "PCL.ASSIGNTRAY2"),
                         ("AssignManPaper", "PCL.ASSIGNMANUALPAPER"),
                         ("AssignManEnv", "PCL.ASSIGNMANUALENV"),
                         ("AssignMPFeeder", "PCL.ASSIGNMPFEEDER")]:
        num(section, "rangechoice", npa, 0, 199, 2, "8000", "OFF",
            fixed=[("NONE", "FFFE"), ("OFF", "FFFF")])
    # 10. PostScript.
    tog("PrintPSError", "PS.PRINTERROR", "OFF")
    lst("FontPriority", "PS.FONTPRIORITY", [("RESIDENT", 61261, "00"), ("FLASHDISK", 61262, "01")],
        "RESIDENT")
    # 11. Parallel port.
    tog("Mode1", "PARALLEL.MODE1", "OFF")
    tog("Mode2", "PARALLEL.MODE2", "ON")
    tog("AdvStatus", "Parallel.AdvancedStatus", "ON")
    tog("HonorInit", "PARALLEL.HONORINIT", "OFF")
    tog("ParPclSmrtSwtch", "PARALLEL.PCLSMARTSWITCH", "ON")
    tog("ParPsSmrtSwtch", "PARALLEL.PSSMARTSWITCH", "ON")
    lst("Protocol", "PARALLEL.PROTOCOL", [("STANDARD", 61250, "00"), ("FASTBYTES", 61251, "01")],
        "FASTBYTES")
    num("ParBuffer", "rangechoice", "PARALLEL.BUFFER", 3, 1024, 2, "FFFF", "AUTO",
        fixed=[("AUTO", "0000")])
    # 12. USB port.
    tog("UsbPclSmrtSwtch", "USB.PCLSMARTSWITCH", "ON")
    tog("UsbPsSmrtSwtch", "USB.PSSMARTSWITCH", "ON")
    num("UsbBuffer", "rangechoice", "USB.BUFFER", 3, 1024, 2, "FFFF", "AUTO",
        fixed=[("AUTO", "0000")])
    return s


# Identifier high byte per group of the catalogue (the low byte counts within the group).
GROUPS = [("PAPER.CUSTOM", "NAME", 0x12), ("PAPER.", "", 0x11), ("TEXTURE.", "", 0x13),
          ("WEIGHT.", "", 0x14), ("LOADING.", "", 0x15), ("FINISH.", "", 0x21),
          ("QUALITY.", "", 0x22), ("SETUP.", "", 0x31), ("PCL.", "", 0x41), ("PS.", "", 0x42),
          ("PARALLEL.", "", 0x51), ("USB.", "", 0x52)]


def group_of(npa):
    up = npa.upper()
    for prefix, suffix, hi in GROUPS:
        if up.startswith(prefix) and up.endswith(suffix):
            return hi
    raise ValueError(npa)


TREE = [
    # (section, StringId, ViewId, children)
    ("Paper", 61214, 1, [("PaperLoading", 61238, 13), ("PaperTexture", 61218, 3),
                         ("PaperWeight", 61217, 4), ("CustomTypes", 61219, 2)]),
    ("Finishing", 61225, 5, []),
    ("Quality", 61226, 12, []),
    ("Setup", 61224, 6, []),
    ("PCL", 61221, 7, [("TrayRenumber", 61222, 8)]),
    ("PostScript", 61223, 9, []),
    ("Parallel", 61212, 10, []),
    ("USB", 61213, 11, []),
]

FAMILIES = {
    "corvane_q380.ini": dict(
        title="Corvane Q380 family (the maker's own models)", oem="", arvo=False,
        drivers=["Corvane Q380", "Corvane Q380n", "Corvane Q380dn", "Corvane Q380dtn",
                 "Corvane Q380 PS", "Corvane Q380n PS", "Corvane Q380dn PS"]),
    "arvo_33xx.ini": dict(
        title="Arvo Laser Printer 33xx family (OEM edition)", oem="Arvo", arvo=True,
        drivers=["Arvo Laser Printer 3320", "Arvo Laser Printer 3320 PS3",
                 "Arvo Laser Printer 3320dn", "Arvo Laser Printer 3320dn PS3",
                 "Arvo Laser Printer 3310", "Arvo Laser Printer 3310 PS3",
                 "Arvo Laser Printer 3310n", "Arvo Laser Printer 3310n PS3",
                 "Arvo Laser Printer 3310 XL", "Arvo Laser Printer 3310 PS",
                 "Arvo Laser Printer 3310n XL", "Arvo Laser Printer 3310n PS"]),
}


class Problem(Exception):
    pass


def need(cond, message):
    if not cond:
        raise Problem(message)


def value_text_ok(v):
    return v and "," not in v and ":" not in v and v == v.upper()


def write_lines(kind, desc):
    """[NPA WRITE VALUES] lines of one setting."""
    npa = desc["npa"]
    out = []
    if kind == "text":
        return ["*%s:=" % npa]
    if kind in ("list", "toggle"):
        values = [(v[0], v[-1]) for v in desc["values"]]
        us, nonus = desc["us"], desc["nonus"]
        hexes = dict(values)
        need(us in hexes and nonus in hexes, npa + ": default not among the values")
        need(len(set(hexes.values())) == len(values), npa + ": two values share their bytes")
        us_seen = False
        trailing = []
        for v, h in values:
            mark = ""
            if v == us:
                mark, us_seen = "*", True
            elif v == nonus and nonus != us:
                # "**" only where the US line has come first; otherwise record it at the end.
                if us_seen and desc.get("nonus_mark") == "**":
                    mark = "**"
                else:
                    trailing.append("***%s:%s=%s" % (npa, v, h))
            out.append("%s%s:%s=%s" % (mark, npa, v, h))
        return out + trailing
    # Numbers, with or without fixed values.
    lo, hi, width, ph = desc["lo"], desc["hi"], desc["width"], desc["placeholder"]
    need(width in (1, 2, 4), npa + ": width")
    limit = 1 << (8 * width)

    def signed(hexs):
        v = int(hexs, 16)
        return v - limit if v >= limit // 2 and width == 4 else v

    need(len(ph) == 2 * width and not lo <= signed(ph) <= hi, npa + ": placeholder in range")
    need(-(limit // 2) <= lo and hi < limit, npa + ": range does not fit the width")
    fixed = desc["fixed"]
    for v, h in fixed:
        need(len(h) == 2 * width, npa + ": fixed value of another width")
        need(not lo <= signed(h) <= hi, npa + ": fixed value inside the range")
        need(h != ph, npa + ": fixed value equals the placeholder")
    need(len(set(h for _, h in fixed)) == len(fixed), npa + ": fixed values share bytes")
    fixed_texts = [v for v, _ in fixed]

    def is_number(t):
        return t.lstrip("-").isdigit()

    us, nonus = desc["us"], desc["nonus"]
    for d in (us, nonus):
        need(d in fixed_texts or (is_number(d) and lo <= int(d) <= hi), npa + ": default " + d)
    for v, h in fixed:
        out.append("%s%s:%s=%s" % ("*" if v == us else "", npa, v, h))
    if is_number(us):
        out.append("*%s:%d..%s..%d=%s" % (npa, lo, us, hi, ph))
    else:
        out.append("%s:%d..%d=%s" % (npa, lo, hi, ph))
    if nonus != us:
        if is_number(nonus):
            out.append("***%s:%d..%s..%d=%s" % (npa, lo, nonus, hi, ph))
        else:
            out.append("***%s:%s=%s" % (npa, nonus, dict(fixed)[nonus]))
    return out


def section_lines(section, kind, desc):
    npa = desc["npa"]
    need(len(npa) <= 69, npa + ": NpaName longer than 69")
    lines = ["[%s]" % section, "NpaName=" + npa]
    if kind == "list":
        vals = desc["values"]
        need(1 <= len(vals) <= 20, section + ": 1 to 20 values")
        for v, i, _ in vals:
            need(value_text_ok(v), section + ": value text " + v)
            need(i in DISPLAY_IDS, section + ": display id %d" % i)
            for w, _, _ in vals:
                need(w == v or v not in w, section + ": %s is part of %s" % (v, w))
        values = ",".join(v for v, _, _ in vals)
        ids = ",".join(str(i) for _, i, _ in vals)
        need(len(values) <= 254 and len(ids) <= 254, section + ": list too long")
        lines += ["NumValues=%d" % len(vals), "Values=" + values, "ValueIds=" + ids]
    elif kind == "toggle":
        values = ",".join(v for v, _ in desc["values"])
        need(len(desc["values"]) == 2 and len(values) <= 24, section + ": toggle values")
        lines += ["NumValues=2", "Values=" + values]
    elif kind == "text":
        need(desc["maxlen"] <= 245, section + ": MaxLength")
        lines += ["MaxLength=%d" % desc["maxlen"]]
    else:
        lo, hi = desc["form"]
        lines += ["MinVal=%d" % lo, "MaxVal=%d" % hi]
        if kind == "rangevalue":
            need(len(desc["fixed"]) == 1, section + ": one fixed value")
            lines += ["Values=" + desc["fixed"][0][0]]
        elif kind == "rangechoice":
            values = ",".join(v for v, _ in desc["fixed"])
            need(len(values) <= 24, section + ": choices too long")
            lines += ["NumRadios=%d" % len(desc["fixed"]), "Values=" + values]
    return lines


def header_comment(title):
    text = ["; Nalo model description file: %s." % title,
            "; Written by scripts/gen-model-files.py; change the script, not this file.", ";"]
    src = open(os.path.abspath(__file__), encoding="utf-8").read().splitlines()
    start = src.index("# How [NPA WRITE VALUES] is laid out, and why (the same text heads every "
                      "generated file):")
    for line in src[start:]:
        if not line.startswith("#"):
            break
        text.append(";" + line[1:])
    return text


def build(name, fam):
    settings = family_settings(fam["arvo"])
    out = header_comment(fam["title"]) + [""]
    out += ["[DriverNames]"] + fam["drivers"] + [""]
    out += ["[OEM]", "OEMString=" + fam["oem"], ""]
    need(len(TREE) <= 10, "tree root has more than 10 children")
    out += ["[TreeRoot]", "NumChildren=%d" % len(TREE),
            "Children=" + ",".join(t[0] for t in TREE), ""]
    setting_names = set(s[0].upper() for s in settings)
    for section, sid, vid, children in TREE:
        need(section.upper() not in setting_names, section + " collides with a setting")
        out += ["[%s]" % section, "StringId=%d" % sid, "ViewId=%d" % vid]
        if children:
            out += ["NumChildren=%d" % len(children),
                    "Children=" + ",".join(c[0] for c in children)]
        out.append("")
        for child, csid, cvid in children:
            need(child.upper() not in setting_names, child + " collides with a setting")
            out += ["[%s]" % child, "StringId=%d" % csid, "ViewId=%d" % cvid, ""]
    for section, kind, desc in settings:
        out += section_lines(section, kind, desc) + [""]
    # Identifiers: high byte by group, low byte counting within the group.
    read, counters, seen = [], {}, set()
    for _, _, desc in settings:
        hi = group_of(desc["npa"])
        counters[hi] = counters.get(hi, 0) + 1
        ident = "%02X%02X" % (hi, counters[hi])
        need(ident not in seen and desc["npa"].upper() not in seen, desc["npa"] + ": duplicate")
        seen.update([ident, desc["npa"].upper()])
        read.append("%s=%s" % (desc["npa"], ident))
    need(len(read) <= 250, "more than 250 readable settings")
    write = []
    for _, kind, desc in settings:
        write += write_lines(kind, desc)
    for title, lines in [("NPA READ SETTING", read), ("NPA WRITE VALUES", write)]:
        size = sum(len(l) + 1 for l in lines) + 1
        need(size < 32767, "%s: %d bytes, over the section buffer" % (title, size))
        out += ["[%s]" % title] + lines + [""]
    return "\n".join(out)


def main():
    for name, fam in FAMILIES.items():
        try:
            text = build(name, fam)
        except Problem as p:
            sys.exit("%s: %s" % (name, p))
        path = os.path.join(ROOT, "cfg", name)
        with open(path, "w", encoding="utf-8", newline="\n") as f:
            f.write(text)
        print("wrote " + path)


if __name__ == "__main__":
    main()
