#pragma once

#include "platform/FormDescription.h"

// frmMain's stored description: its properties, its holders PicImg 0,
// PicImg 1 and PicBlack, their pictures and the window's icon.
extern const Platform::FormDescription frmMainDescription;
