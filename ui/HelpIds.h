// The context-help ids of the driver's pages, panels and dialogs: the topics of the help file
// that a control's context help opens.
#pragma once

// The dialogs' Cancel and OK.
inline constexpr int IDH_CANCEL = 244;
inline constexpr int IDH_OK = 245;

// The media database.
inline constexpr int IDH_MEDIA_QUALITY = 185;
inline constexpr int IDH_MEDIA_TYPE = 187;
inline constexpr int IDH_MEDIA_WIDTH = 188;
inline constexpr int IDH_MEDIA_LENGTH = 181;
inline constexpr int IDH_MEDIA_GAP = 179;
inline constexpr int IDH_MEDIA_DIRECT_THERMAL = 177;
inline constexpr int IDH_MEDIA_THERMAL_TRANSFER = 186;
inline constexpr int IDH_MEDIA_FILTER = 178;
inline constexpr int IDH_MEDIA_LIST = 182;
inline constexpr int IDH_MEDIA_ADD = 174;
inline constexpr int IDH_MEDIA_NEW_QUALITY = 184;
inline constexpr int IDH_MEDIA_MODIFY = 183;
inline constexpr int IDH_MEDIA_DELETE = 176;

// The custom-code dialog.
inline constexpr int IDH_CUSTOM_TREE = 256;
inline constexpr int IDH_CUSTOM_OPTION = 258;
inline constexpr int IDH_CUSTOM_TEXT_FORM = 249;
inline constexpr int IDH_CUSTOM_FILE_FORM = 251;
inline constexpr int IDH_CUSTOM_TEXT = 254;
inline constexpr int IDH_CUSTOM_FILE = 252;
inline constexpr int IDH_CUSTOM_BROWSE = 250;
inline constexpr int IDH_CUSTOM_CLEAR = 255;

// The pages: their buttons, settings and panels.
inline constexpr int IDH_FONT_MAPPING = 152;
inline constexpr int IDH_BARCODE_FONTS = 285;
inline constexpr int IDH_ABOUT = 100;
inline constexpr int IDH_PAPER_SUPPORT = 324;
inline constexpr int IDH_LABEL_SIZE = 211;
inline constexpr int IDH_ORIENTATION = 198;
inline constexpr int IDH_COPIES = 129;
inline constexpr int IDH_PRINTER_SETUP = 325;
inline constexpr int IDH_HALFTONE_PREVIEW = 160;
inline constexpr int IDH_HALFTONE = 164;
inline constexpr int IDH_BRIGHTNESS = 128;
inline constexpr int IDH_TRUETYPE = 238;
inline constexpr int IDH_LENGTH_UNIT = 240;
inline constexpr int IDH_OPTIMIZE_GRAPHICS = 197;
inline constexpr int IDH_TRUETYPE_AS_GRAPHICS = 326;
inline constexpr int IDH_TRUETYPE_DOWNLOAD = 327;
inline constexpr int IDH_DELETE_DOWNLOADED_FONTS = 328;
inline constexpr int IDH_MULTI_FORMAT_MODE = 195;

// The demo's sample page.
inline constexpr int IDH_SELECT_LABEL = 212;
inline constexpr int IDH_SELECT_LABEL_SIZE = 216;
inline constexpr int IDH_CORRECTION = 130;

// The halftone and TrueType panels.
inline constexpr int IDH_HALFTONE_PATTERN = 163;
inline constexpr int IDH_TRUETYPE_GRAPHICS = 235;
inline constexpr int IDH_TRUETYPE_MAPPED = 237;
inline constexpr int IDH_TRUETYPE_DOWNLOAD_REST = 236;

// The label choice, the label size and the correction.
inline constexpr int IDH_LABEL_TYPE = 213;
inline constexpr int IDH_LABEL_MEDIUM = 214;
inline constexpr int IDH_LABEL_WIDTH = 217;
inline constexpr int IDH_LABEL_LENGTH = 193;
inline constexpr int IDH_LABEL_GAP = 215;
inline constexpr int IDH_PAGE_LABEL_SIZE = 218;
inline constexpr int IDH_PAGE_LABEL_WIDTH = 220;
inline constexpr int IDH_PAGE_LABEL_LENGTH = 219;
inline constexpr int IDH_OFFSET_X = 133;
inline constexpr int IDH_OFFSET_Y = 134;

// The multi-format mode.
inline constexpr int IDH_MULTI_MODE = 157;
inline constexpr int IDH_MULTI_NAME = 158;
inline constexpr int IDH_MULTI_LIST = 156;

// The soft-font dialog and its family picker.
inline constexpr int IDH_SOFT_LIST = 226;
inline constexpr int IDH_SOFT_ADD = 223;
inline constexpr int IDH_SOFT_DELETE = 224;
inline constexpr int IDH_SOFT_DELETE_ALL = 225;
inline constexpr int IDH_SOFT_SEND_NOW = 227;
inline constexpr int IDH_SOFT_FAMILIES = 196;

// The barcode fonts: the list and the record dialog (the font name's topic is every font dialog's).
inline constexpr int IDH_BARCODES_LIST = 309;
inline constexpr int IDH_BARCODES_ADD = 282;
inline constexpr int IDH_BARCODES_DELETE = 283;
inline constexpr int IDH_BARCODES_EDIT = 284;
inline constexpr int IDH_FONT_NAME = 286;
inline constexpr int IDH_BARCODE_TYPE = 287;
inline constexpr int IDH_BARCODE_NARROW = 288;
inline constexpr int IDH_BARCODE_RATIO = 289;
inline constexpr int IDH_BARCODE_HEIGHT = 290;
inline constexpr int IDH_BARCODE_HUMAN_READABLE = 292;
inline constexpr int IDH_QR_MODEL = 299;
inline constexpr int IDH_QR_MAGNIFICATION = 300;
inline constexpr int IDH_QR_CORRECTION = 304;
inline constexpr int IDH_PDF_COMPACTION = 305;
inline constexpr int IDH_PDF_SECURITY = 306;
inline constexpr int IDH_PDF_TRUNCATED = 307;
inline constexpr int IDH_PDF_COLUMNS = 301;
inline constexpr int IDH_PDF_ROWS = 302;
inline constexpr int IDH_PDF_ROW_HEIGHT = 303;

// The date fonts' list.
inline constexpr int IDH_DATES_LIST = 329;
inline constexpr int IDH_DATES_ADD = 330;
inline constexpr int IDH_DATES_DELETE = 331;
inline constexpr int IDH_DATES_EDIT = 332;

// The font cartridges and the font mapping.
inline constexpr int IDH_CARTRIDGES_LIST = 125;
inline constexpr int IDH_CARTRIDGE_FONTS = 127;
inline constexpr int IDH_CARTRIDGE_DESCRIPTION = 126;
inline constexpr int IDH_MAPPING_LIST = 145;
inline constexpr int IDH_MAPPING_FONT = 146;

// The stored pictures and formats.
inline constexpr int IDH_PICTURES_LIST = 203;
inline constexpr int IDH_PICTURES_DELETE = 201;
inline constexpr int IDH_PICTURES_DELETE_ALL = 202;
inline constexpr int IDH_PICTURES_APPLY = 204;
inline constexpr int IDH_FORMATS_LIST = 149;
inline constexpr int IDH_FORMATS_DELETE = 147;
inline constexpr int IDH_FORMATS_DELETE_ALL = 148;
inline constexpr int IDH_FORMATS_APPLY = 150;

// The print-time format prompts: the single prompt's modes and group, the multi prompt's modes, group,
// name and list.
inline constexpr int IDH_SINGLE_PROMPT_NONE = 115;
inline constexpr int IDH_SINGLE_PROMPT_RECALL = 119;
inline constexpr int IDH_SINGLE_PROMPT_STORE = 116;
inline constexpr int IDH_SINGLE_PROMPT_STATIC = 117;
inline constexpr int IDH_SINGLE_PROMPT_GROUP = 118;
inline constexpr int IDH_MULTI_PROMPT_NONE = 108;
inline constexpr int IDH_MULTI_PROMPT_RECALL = 114;
inline constexpr int IDH_MULTI_PROMPT_STORE = 109;
inline constexpr int IDH_MULTI_PROMPT_STATIC = 110;
inline constexpr int IDH_MULTI_PROMPT_GROUP = 112;
inline constexpr int IDH_MULTI_PROMPT_NAME = 113;
inline constexpr int IDH_MULTI_PROMPT_LIST = 111;

// The about boxes.
inline constexpr int IDH_ABOUT_BOX = 101;
