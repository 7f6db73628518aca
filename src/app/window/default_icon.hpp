#pragma once
// The windows' default icon: the program's boat, 32 × 32 RGBA, built in.
#include <gdk-pixbuf/gdk-pixbuf.h>

namespace mrv::app {

// A new reference; the caller unrefs it.
GdkPixbuf* default_icon();

}  // namespace mrv::app
