// Where the maker can be reached: shown over the scene and in the About
// dialog, and opened from it. Kept here alone so that the places agree.
#pragma once

#define VELMORA_MAKER_DOMAIN "quorvane.org"

// The site as the scene shows it, without a scheme.
inline constexpr char MAKER_WEB_SITE[] = "velmora." VELMORA_MAKER_DOMAIN;
// The same site as a browser is asked to open it.
inline constexpr char MAKER_WEB_ADDRESS[] = "http://velmora." VELMORA_MAKER_DOMAIN;
inline constexpr char MAKER_MAIL_ADDRESS[] = "velmora@" VELMORA_MAKER_DOMAIN;
