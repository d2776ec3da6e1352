#pragma once
// The one check of a relative path taken from outside (a file list, a path table, a script, a
// scene name): it must stay inside whatever root it is joined to.

#include <string_view>

namespace Vela::Engine {

// True when `relative` is not empty, holds no NUL, is not absolute ("/x", "\x", "C:x") and has no
// ".." part ("/" and "\" both separate parts, as lists written on any platform use either).
bool IsSafeRelativePath(std::string_view relative);

}  // namespace Vela::Engine
