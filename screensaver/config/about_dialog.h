// The About dialog (template 102), opened from the configuration dialog:
// the product, the maker, and buttons that open the maker's web site and a
// new mail message to the maker.
#pragma once

#include "platform/dialogs/dialog.h"

inline constexpr int ABOUT_MAKER_LINE = 1025;
inline constexpr int ABOUT_DOWNLOAD_LINE = 1026;
inline constexpr int ABOUT_WEB_BUTTON = 1023;
inline constexpr int ABOUT_MAIL_BUTTON = 1024;

DialogHandler AboutDialogHandler();
