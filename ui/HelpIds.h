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
