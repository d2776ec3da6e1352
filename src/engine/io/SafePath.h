#pragma once
// The one check of a relative path taken from outside (a file list, a path table, a script, a
// scene name): it must stay inside whatever root it is joined to.

#include <string_view>

namespace Vela::Engine {

enum class PathForm {
    // What lists written on any platform hold: "/" and "\" both separate parts.
    Lenient,
    // One spelling per file, for asset paths that also key caches: "/" separates, and no part is
    // empty or "." (so no "\", "a//b" or "./a").
    Canonical,
};

// True when `relative` is not empty, holds no NUL, is not absolute ("/x", "\x", "C:x") and has no
// ".." part, in the given form.
bool IsSafeRelativePath(std::string_view relative, PathForm form = PathForm::Lenient);

}  // namespace Vela::Engine
