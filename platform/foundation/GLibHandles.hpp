#pragma once

// Owning handles for what GLib hands out (objects, errors, strings), so that nothing leaks on
// an early return. Each is a std::unique_ptr with the library's release function. The handles
// of the drawing and text libraries (Pango, Cairo, fontconfig) are in
// platform/graphics/GraphicsHandles.hpp.

#include <glib-object.h>
#include <glib.h>

#include <memory>

namespace platform {

struct GObjectUnref {
    void operator()(gpointer object) const {
        if (object)
            g_object_unref(object);
    }
};
// Any GObject (PangoContext, PangoLayout, PangoFontMap, GdkPixbuf, RsvgHandle, GFile, ...).
template <typename T> using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

struct GErrorFree {
    void operator()(GError* e) const { g_error_free(e); }
};
using GErrorPtr = std::unique_ptr<GError, GErrorFree>;

struct GFree {
    void operator()(void* memory) const { g_free(memory); }
};
// A string (or any block) GLib allocated for the caller to free with g_free.
using GCharPtr = std::unique_ptr<gchar, GFree>;

} // namespace platform
