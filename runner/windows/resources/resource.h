#pragma once

// The application icon (one 256 x 256 image in 32-bit colour).
#define IDI_APP_ICON 101
