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
