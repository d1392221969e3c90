#include "engine/key_names.h"

#include <iterator>

namespace eng {
namespace {

// Names as the window reports them (SDL's key names in lower case, and its gamepad names). A
// code is a position in this list, and stored bindings hold codes: add names at the end only.
// F11 and F12 belong to the window (fullscreen, screenshot) and are left out.
constexpr std::string_view kNames[] = {
    "a",          "b",        "c",          "d",           "e",         "f",
    "g",          "h",        "i",          "j",           "k",         "l",
    "m",          "n",        "o",          "p",           "q",         "r",
    "s",          "t",        "u",          "v",           "w",         "x",
    "y",          "z",        "0",          "1",           "2",         "3",
    "4",          "5",        "6",          "7",           "8",         "9",
    "return",     "escape",   "backspace",  "tab",         "space",     "-",
    "=",          "[",        "]",          "\\",          ";",         "'",
    "`",          ",",        ".",          "/",           "capslock",  "f1",
    "f2",         "f3",       "f4",         "f5",          "f6",        "f7",
    "f8",         "f9",       "f10",        "insert",      "home",      "pageup",
    "delete",     "end",      "pagedown",   "right",       "left",      "down",
    "up",         "keypad /", "keypad *",   "keypad -",    "keypad +",  "keypad enter",
    "keypad 1",   "keypad 2", "keypad 3",   "keypad 4",    "keypad 5",  "keypad 6",
    "keypad 7",   "keypad 8", "keypad 9",   "keypad 0",    "keypad .",  "left ctrl",
    "left shift", "left alt", "right ctrl", "right shift", "right alt", "pad a",
    "pad b",      "pad x",    "pad y",      "pad lb",      "pad rb",    "pad back",
    "pad start",  "pad up",   "pad down",   "pad left",    "pad right", "pad ls",
    "pad rs",
};

}  // namespace

int keyCode(std::string_view name) {
  for (std::size_t i = 0; i < std::size(kNames); ++i)
    if (kNames[i] == name) return static_cast<int>(i) + 1;
  return 0;
}

std::string_view keyName(int code) {
  if (code < 1 || code > static_cast<int>(std::size(kNames))) return {};
  return kNames[static_cast<std::size_t>(code) - 1];
}

}  // namespace eng
